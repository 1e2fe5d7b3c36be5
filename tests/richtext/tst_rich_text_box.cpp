/*
 * Checks RichTextBox as the character sheet uses it: plain text with CR LF line ends, RTF that is
 * always one complete group and reloads unchanged, selection offsets counted over CR LF, selection
 * properties that read as no value when mixed, setters on a selection or on the caret, colours,
 * spell descriptions spliced into a sheet through sheet::composeRtf, symbol fonts, paragraph
 * spacing and tab stops, printing a selection, and the selChange and keyUp signals. designSheetBox
 * and buildSheet set the base font before content is loaded, as the main window does; the base
 * font shows up in the written RTF, so boxes compared with each other are set up the same way.
 */
#include "doc_dump.h"
#include "richtext/rich_text_box.h"
#include "sheet/sheet.h"

#include <QGlyphRun>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QtTest>

using namespace quorv;
using quorv::test::readFixture;

namespace
{

// Plain text "abcd\r\nefgh\r\nij": a–d at 0–3, CR LF at 4–5, e–h at 6–9, CR LF at 10–11, i and j
// at 12–13, 14 characters in all.
const QByteArray Desc =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
    "Arial;}{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 ab\\b cd\\b0\\par\r\n"
    "\\pard\\qc\\i\\f1\\fs17 ef\\cf1 gh\\cf0\\i0\\par\r\n"
    "\\pard\\qr\\ul\\f0\\fs20 ij\\ulnone\\par\r\n}\r\n";

// The sheet box as the main window designs it.
void designSheetBox(RichTextBox &box)
{
    box.setBaseFontName(QStringLiteral("Times New Roman"));
    // 8.25 points is 16.5 half points, which the written RTF shows as \fs17.
    box.setBaseFontSize(8.25);
    box.setBaseFontBold(false);
}

// What an optional reads as in a data table: "none" for no value.
template <typename T> QString shown(const std::optional<T> &v)
{
    // A selection property with no single value comes back empty and reads "none" in the expected
    // lists.
    if (!v)
        return QStringLiteral("none");
    if constexpr (std::is_same_v<T, QString>)
        return *v;
    else if constexpr (std::is_same_v<T, bool>)
        return *v ? QStringLiteral("true") : QStringLiteral("false");
    else
        return QString::number(*v);
}

// The sheet's construction, as the main window performs it.
void buildSheet(RichTextBox &box, const QString &game, const QString &character,
                const QList<std::pair<QString, QByteArray>> &spells)
{
    box.setBaseFontName(QString::fromLatin1(sheet::BaseFamily));
    // The base font is set before composeRtf runs, since composeRtf gets the document's default
    // font as built from it.
    box.setBaseFontBold(true);
    QList<SheetSpell> list;
    for (const auto &[name, description] : spells)
        list.append({name, QString::fromLatin1(description)});
    box.setTextRTF(sheet::composeRtf(box.document()->defaultFont(), game, character, list));
}

} // namespace

class TestRichTextBox : public QObject
{
    Q_OBJECT
private slots:
    void textUsesCrLf_data();
    void textUsesCrLf();
    void textRtfIsAlwaysComplete_data();
    void textRtfIsAlwaysComplete();
    void placeholderDescription();
    void selectionPositions_data();
    void selectionPositions();
    void selectionProperties_data();
    void selectionProperties();
    void settersApplyToSelection();
    void caretFormatAppliesToTyping();
    void colourAsWindowsValue();
    void sheetSplice();
    void sheetSpliceWithAccentedName();
    void textWithoutSizeIsTwelvePointsWhateverTheBaseFont();
    void symbolFontCharactersAreDrawn();
    void textTypedInASymbolRunIsWhatItShows_data();
    void textTypedInASymbolRunIsWhatItShows();
    void paragraphSpacingAndTabsSurviveASave();
    void selPrint();
    void selChangeAndKeyUpEvents();
};

void TestRichTextBox::textUsesCrLf_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << "abc"
                              << "abc";
    QTest::newRow("CR LF stays CR LF") << "a\r\nb"
                                       << "a\r\nb";
    QTest::newRow("LF alone becomes CR LF") << "a\nb"
                                            << "a\r\nb";
    QTest::newRow("CR alone becomes CR LF") << "a\rb"
                                            << "a\r\nb";
    QTest::newRow("final line break gives an empty last line") << "JEU - PERSO\r\n"
                                                               << "JEU - PERSO\r\n";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("vertical tab is a soft break") << "a\vb"
                                                  << "a\vb";
}

void TestRichTextBox::textUsesCrLf()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    RichTextBox box;
    // Loading other text first proves setText replaces the content rather than adding to it.
    box.setText(QStringLiteral("old content"));
    box.setText(input);
    QCOMPARE(box.Text(), text);
    // Selecting everything selects exactly the characters of Text().
    box.setSelStart(0);
    // Asking for ten characters too many is clipped, so SelLength counts exactly Text()'s
    // characters, each CR and LF included.
    box.setSelLength(int(text.size()) + 10);
    QCOMPARE(box.SelLength(), int(text.size()));
}

void TestRichTextBox::textRtfIsAlwaysComplete_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("new box") << "";
    QTest::newRow("after plain text") << "text";
    QTest::newRow("after empty plain text") << "empty";
    QTest::newRow("after RTF") << "rtf";
    QTest::newRow("after the empty RTF text") << "emptyrtf";
    QTest::newRow("after a spliced document") << "splice";
}

void TestRichTextBox::textRtfIsAlwaysComplete()
{
    QFETCH(QString, how);
    RichTextBox box;
    designSheetBox(box);
    // An empty how leaves the box as constructed; every other value loads content a different way
    // before the RTF is checked.
    if (how == "text")
        box.setText(QStringLiteral("ligne 1\r\nligne 2"));
    else if (how == "empty")
        box.setText(QString());
    else if (how == "rtf")
        box.setTextRTF(readFixture("desc-boule-de-feu.rtf"));
    else if (how == "emptyrtf")
        box.setTextRTF(QString());
    else if (how == "splice")
        buildSheet(box, "JEU", "PERSO", {{"A", readFixture("desc-soins.rtf")}});
    const QString rtf = box.TextRTF();
    QVERIFY2(rtf.startsWith(QStringLiteral("{\\rtf1")), qPrintable(rtf));
    QVERIFY2(rtf.endsWith(QStringLiteral("}\r\n")), qPrintable(rtf));
    // Equal counts of opening and closing braces, together with the start and end checks, show the
    // RTF is written as one whole group.
    QCOMPARE(rtf.count(u'{'), rtf.count(u'}'));
    // Loading it back changes nothing.
    RichTextBox other;
    designSheetBox(other);
    // other gets the same base font, since the base font is part of what TextRTF writes.
    other.setTextRTF(rtf);
    QCOMPARE(other.TextRTF(), rtf);
    QCOMPARE(other.Text(), box.Text());
}

void TestRichTextBox::placeholderDescription()
{
    RichTextBox box;
    designSheetBox(box);
    box.setText(QStringLiteral("<vide>"));
    // The base font becomes \f0 in the font table and 8.25 points becomes \fs17; a base font that
    // is not bold writes no \b.
    QCOMPARE(box.TextRTF(),
             QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil"
                            "\\fcharset0 Times New Roman;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 "
                            "<vide>\\par\r\n}\r\n"));
    // Once a sheet has been built the base font is bold Verdana.
    box.setBaseFontName(QStringLiteral("verdana"));
    // A bold base font adds \b before \f0 in the paragraph's opening words.
    box.setBaseFontBold(true);
    box.setText(QStringLiteral("<vide>"));
    QCOMPARE(box.TextRTF(),
             QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil"
                            "\\fcharset0 verdana;}}\r\n\\viewkind4\\uc1\\pard\\b\\f0\\fs17 "
                            "<vide>\\par\r\n}\r\n"));
    box.setText(QString());
    QCOMPARE(box.Text(), QString());
}

void TestRichTextBox::selectionPositions_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("selected"); // the document's selected text, U+2029 for breaks

    // Text: "ab" CR LF "cd" CR LF CR LF "ef" (12 characters)
    QTest::newRow("inside the first line") << 0 << 2 << 0 << 2 << "ab";
    // "ab" is 0–1, CR LF 2–3, "cd" 4–5, CR LF 6–7, CR LF 8–9, "ef" 10–11; offsets 1 to 4 take b,
    // CR, LF and c, and selectedText gives one U+2029 per paragraph break.
    QTest::newRow("over a line break counts CR LF as two") << 1 << 4 << 1 << 4 << "b\u2029c";
    QTest::newRow("second line starts after CR LF") << 4 << 2 << 4 << 2 << "cd";
    QTest::newRow("empty line between") << 6 << 4 << 6 << 4 << "\u2029\u2029";
    QTest::newRow("last line") << 10 << 2 << 10 << 2 << "ef";
    QTest::newRow("length past the end is cut") << 10 << 500 << 10 << 2 << "ef";
    QTest::newRow("start past the end goes to the end") << 99 << 5 << 12 << 0 << "";
    QTest::newRow("whole text") << 0 << 12 << 0 << 12 << "ab\u2029cd\u2029\u2029ef";
    // Start 3 lies between CR and LF and moves back to 2, as the next row shows; the negative
    // length then leaves nothing selected.
    QTest::newRow("negative length selects nothing") << 3 << -4 << 2 << 0 << "";
    // Moved back to 2, the three characters cover CR, LF and c.
    QTest::newRow("start between CR and LF stays at the line end") << 3 << 3 << 2 << 3 << "\u2029c";
}

void TestRichTextBox::selectionPositions()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, selected);
    RichTextBox box;
    box.setText(QStringLiteral("ab\r\ncd\r\n\r\nef"));
    QCOMPARE(box.Text().size(), 12);
    box.setSelStart(start);
    box.setSelLength(length);
    QCOMPARE(box.SelStart(), selStart);
    QCOMPARE(box.SelLength(), selLength);
    QCOMPARE(box.textCursor().selectedText(), selected);
}

void TestRichTextBox::selectionProperties_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("values"); // name, size, bold, italic, underline, alignment

    // Desc: "ab" (Arial 10) "cd" (bold) / "ef" "gh" (Courier New 8.5 italic, centred, gh red)
    //       / "ij" (Arial 10 underlined, right)
    QTest::newRow("caret in plain text")
        << 1 << 0 << QStringList{"Arial", "10", "false", "false", "false", "0"};
    // Alignment codes follow Desc: its left paragraph reads 0, the right one 1 and the centred one
    // 2.
    QTest::newRow("one run") << 0 << 2
                             << QStringList{"Arial", "10", "false", "false", "false", "0"};
    QTest::newRow("bold and not bold")
        << 1 << 2 << QStringList{"Arial", "10", "none", "false", "false", "0"};
    // Offsets 3 to 6 take d, CR, LF and e: two paragraphs, so font, size, alignment and the mixed
    // styles read "none", while underline is off throughout.
    QTest::newRow("two paragraphs, two fonts, two alignments")
        << 3 << 4 << QStringList{"none", "none", "none", "none", "false", "none"};
    // Offsets 6 to 9 are "efgh"; only the colour changes inside it, and colour is not among the
    // values compared.
    QTest::newRow("colour change alone keeps every value")
        << 6 << 4 << QStringList{"Courier New", "8.5", "false", "true", "false", "2"};
    // Start 14 is the end of the 14 characters, so the length is cut to 0 and the caret after "ij"
    // reads the underlined, right-aligned format.
    QTest::newRow("underlined paragraph")
        << 14 << 2 << QStringList{"Arial", "10", "false", "false", "true", "1"};
    // Offsets 8 to 13 take "gh", the break and "ij": bold is off everywhere, italic and underline
    // differ between the two runs.
    QTest::newRow("centre and right paragraphs")
        << 8 << 8 << QStringList{"none", "none", "false", "none", "none", "none"};
}

void TestRichTextBox::selectionProperties()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QStringList, values);
    RichTextBox box;
    box.setTextRTF(Desc);
    QCOMPARE(box.Text(), QStringLiteral("abcd\r\nefgh\r\nij"));
    box.setSelStart(start);
    box.setSelLength(length);
    const QStringList actual{shown(box.SelFontName()),  shown(box.SelFontSize()),
                             shown(box.SelBold()),      shown(box.SelItalic()),
                             shown(box.SelUnderline()), shown(box.SelAlignment())};
    QCOMPARE(actual, values);
}

void TestRichTextBox::settersApplyToSelection()
{
    RichTextBox box;
    box.setTextRTF(Desc);
    box.setSelStart(1);
    // b is not bold and c is, so the selection reads no single bold value.
    box.setSelLength(2); // "bc": mixed bold
    QCOMPARE(box.SelBold(), std::nullopt);
    box.setSelBold(true);
    QCOMPARE(box.SelBold(), std::optional<bool>(true));
    box.setSelItalic(true);
    box.setSelUnderline(true);
    box.setSelFontName(QStringLiteral("Tahoma"));
    box.setSelFontSize(8.5);
    box.setSelAlignment(1);
    QCOMPARE(box.SelItalic(), std::optional<bool>(true));
    QCOMPARE(box.SelUnderline(), std::optional<bool>(true));
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("Tahoma")));
    QCOMPARE(box.SelFontSize(), std::optional<double>(8.5));
    QCOMPARE(box.SelAlignment(), std::optional<int>(1));
    // Outside the selection nothing changed.
    box.setSelStart(0);
    box.setSelLength(1);
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("Arial")));
    box.setSelStart(3);
    box.setSelLength(1);
    QCOMPARE(box.SelItalic(), std::optional<bool>(false));
    // The RTF says the same.
    QVERIFY(
        box.TextRTF().contains(QStringLiteral("\\pard\\qr\\f0\\fs20 a\\b\\i\\ul\\f1\\fs17 bc")));
}

void TestRichTextBox::caretFormatAppliesToTyping()
{
    RichTextBox box;
    designSheetBox(box);
    // The box is shown and its window exposed before key events are sent to it.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(QStringLiteral("abc"));
    // With the caret at 3 and nothing selected, the setters change the format the next typed text
    // takes; "abc" keeps the base 8.25-point, not-bold format.
    box.setSelStart(3);
    box.setSelBold(true);
    box.setSelFontSize(12);
    QCOMPARE(box.SelBold(), std::optional<bool>(true));
    QTest::keyClicks(&box, QStringLiteral("de"));
    QCOMPARE(box.Text(), QStringLiteral("abcde"));
    box.setSelStart(3);
    box.setSelLength(2);
    QCOMPARE(box.SelBold(), std::optional<bool>(true));
    QCOMPARE(box.SelFontSize(), std::optional<double>(12));
    box.setSelStart(0);
    box.setSelLength(3);
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
    QCOMPARE(box.SelFontSize(), std::optional<double>(8.25));
}

void TestRichTextBox::colourAsWindowsValue()
{
    RichTextBox box;
    box.setText(QStringLiteral("rouge"));
    box.setSelStart(0);
    box.setSelLength(5);
    // The Windows value keeps red in its low byte, so 0x0000FF writes as \red255\green0\blue0; the
    // colour table then holds only that colour.
    box.setSelColorBgr(0x0000FF); // red in 0x00BBGGRR
    QVERIFY(box.TextRTF().contains(QStringLiteral("{\\colortbl ;\\red255\\green0\\blue0;}\r\n")));
    box.setSelColor(QColor(0, 0, 255));
    QVERIFY(box.TextRTF().contains(QStringLiteral("{\\colortbl ;\\red0\\green0\\blue255;}\r\n")));
}

// The four things the sheet needs of the box: CR LF in the plain text, RTF
// ending in "}" CR LF, spliced documents keeping their own fonts and
// colours, and the RTF of a spliced document ending as before.
void TestRichTextBox::sheetSplice()
{
    RichTextBox box;
    designSheetBox(box);
    buildSheet(box, "JEU", "PERSO",
               {{"BOULE DE FEU", readFixture("desc-boule-de-feu.rtf")},
                {"SOINS", readFixture("desc-soins.rtf")}});
    const QString text = box.Text();
    QCOMPARE(text, QStringLiteral("JEU - PERSO\r\n\r\n\r\nBOULE DE FEU \r\nBoule de feu\r\n"
                                  "Portée : 30 m\tDégâts : 6d6\r\nJet de réflexes pour la moitié."
                                  "\r\n\r\nSOINS \r\nSoins légers\r\n"
                                  "Rend 1d8 points de vie — “sans effort”."));
    QVERIFY(box.TextRTF().endsWith(QStringLiteral("}\r\n")));

    // formatAt selects the first occurrence of needle in Text(); with a case-sensitive search
    // "SOINS" finds the heading before "Soins légers".
    const auto formatAt = [&](const QString &needle) {
        box.setSelStart(int(text.indexOf(needle)));
        box.setSelLength(int(needle.size()));
        return QStringList{shown(box.SelFontName()),  shown(box.SelFontSize()),
                           shown(box.SelBold()),      shown(box.SelItalic()),
                           shown(box.SelUnderline()), shown(box.SelAlignment())};
    };
    // The title and spell names keep the base family as written, lower-case "verdana", while each
    // description keeps the fonts of its own table.
    QCOMPARE(formatAt("JEU - PERSO"),
             (QStringList{"verdana", "14", "true", "false", "false", "2"}));
    QCOMPARE(formatAt("BOULE DE FEU"),
             (QStringList{"verdana", "12", "true", "false", "false", "0"}));
    QCOMPARE(formatAt("Boule de feu"),
             (QStringList{"Verdana", "10", "true", "false", "false", "2"}));
    QCOMPARE(formatAt("Jet de réflexes"),
             (QStringList{"Courier New", "8.5", "false", "true", "false", "0"}));
    QCOMPARE(formatAt("SOINS"), (QStringList{"verdana", "12", "true", "false", "false", "0"}));
    QCOMPARE(formatAt("Soins légers"), (QStringList{"Arial", "12", "false", "false", "true", "1"}));
    QCOMPARE(formatAt("Rend 1d8"),
             (QStringList{"Times New Roman", "8.5", "false", "false", "false", "0"}));

    // Colour 1 is red in the first description and green in the second.
    const auto colourAt = [&](const QString &needle) {
        // find selects needle; a cursor placed at its end reports the format of the character just
        // before, the needle's last character.
        QTextCursor c(box.document());
        c.setPosition(
            box.document()->find(needle, 0, QTextDocument::FindCaseSensitively).selectionEnd());
        return c.charFormat().foreground().color().name();
    };
    // The same colour number resolves through the colour table of the description it came from,
    // not through one shared table.
    QCOMPARE(colourAt("Boule de feu"), QStringLiteral("#ff0000"));
    QCOMPARE(colourAt("Soins légers"), QStringLiteral("#008000"));
    QCOMPARE(colourAt("Jet de réflexes"), QStringLiteral("#0000ff"));
}

void TestRichTextBox::sheetSpliceWithAccentedName()
{
    RichTextBox box;
    designSheetBox(box);
    // Names with accents and in Cyrillic go into the RTF as text and must read back unchanged; the
    // Cyrillic spell's description gives no text, hence the empty last line.
    buildSheet(box, "JEU", "ÉLODIE",
               {{"Éclair", readFixture("placeholder-vide.rtf")},
                {"Ступор", readFixture("richedit-empty.rtf")}});
    QCOMPARE(box.Text(),
             QStringLiteral("JEU - ÉLODIE\r\n\r\n\r\nÉclair \r\n<vide>\r\n\r\nСтупор \r\n"));
    QVERIFY(box.TextRTF().endsWith(QStringLiteral("}\r\n")));
}

// The main window's sheet box has an 8.25-point base font: a description that
// gives no size, or resets it with \plain, still shows its text at 12 points,
// alone and spliced into the sheet.
void TestRichTextBox::textWithoutSizeIsTwelvePointsWhateverTheBaseFont()
{
    const QByteArray description = readFixture("richedit-plain-default-size.rtf");
    const auto sizesOf = [](RichTextBox &box, const QStringList &needles) {
        QStringList sizes;
        const QString text = box.Text();
        for (const QString &needle : needles) {
            box.setSelStart(int(text.indexOf(needle)));
            box.setSelLength(int(needle.size()));
            sizes << shown(box.SelFontSize());
        }
        return sizes;
    };
    const QStringList needles{"Lumière", "Durée", "Le sort éclaire une zone", "Note"};
    // Each size belongs to the needle in the same position: the sizeless text reads 12 even with
    // an 8.25-point base font, while runs that set a size keep it.
    const QStringList sizes{"12", "9", "12", "8"};

    RichTextBox alone;
    designSheetBox(alone);
    alone.setTextRTF(description);
    QCOMPARE(sizesOf(alone, needles), sizes);

    RichTextBox sheet;
    designSheetBox(sheet);
    buildSheet(sheet, "JEU", "PERSO",
               {{"LUMIERE", description}, {"SOINS", readFixture("desc-soins.rtf")}});
    const QStringList more{"LUMIERE", "SOINS", "Rend 1d8"};
    const QStringList moreSizes{"12", "12", "8.5"};
    // The spliced sheet is checked in one pass over both lists; the spell names read 12 and the
    // second description keeps its 8.5.
    QCOMPARE(sizesOf(sheet, needles + more), sizes + moreSizes);
    // Written and read again, nothing changes size.
    RichTextBox again;
    designSheetBox(again);
    again.setTextRTF(sheet.TextRTF());
    // dumpDocument lists every run with its font, size and styles, so any size lost in writing and
    // reading shows as a differing line.
    QCOMPARE(quorv::test::dumpDocument(*again.document()),
             quorv::test::dumpDocument(*sheet.document()));
}

void TestRichTextBox::textTypedInASymbolRunIsWhatItShows_data()
{
    QTest::addColumn<QByteArray>("font");   // the run's font table entry
    QTest::addColumn<bool>("paste");        // pasted rather than typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");     // the box's text
    QTest::addColumn<QByteArray>("written"); // the body's bytes for it

    QTest::newRow("letters typed in Symbol are Greek")
        << QByteArray("\\fcharset2 Symbol") << false << "ab" << QStringLiteral("\u03B1\u03B2")
        << QByteArray("\\'61\\'62");
    QTest::newRow("digits and space typed in Symbol stay themselves")
        << QByteArray("\\fcharset2 Symbol") << false << "1 2" << "1 2" << QByteArray("1 2");
    QTest::newRow("text pasted into Symbol is Greek too")
        << QByteArray("\\fcharset2 Symbol") << true << "pi" << QStringLiteral("\u03C0\u03B9")
        << QByteArray("\\'70\\'69");
    QTest::newRow("a letter typed in Wingdings is its pictogram")
        << QByteArray("\\fcharset2 Wingdings") << false << "J" << QStringLiteral("\u263A")
        << QByteArray("\\'4a");
    QTest::newRow("letters typed in Arial stay letters")
        << QByteArray("\\fcharset0 Arial") << false << "ab" << "ab" << QByteArray("ab");
}

// What a symbol font shows for a typed key is what the box holds, saves and
// reads back.
void TestRichTextBox::textTypedInASymbolRunIsWhatItShows()
{
    QFETCH(QByteArray, font);
    QFETCH(bool, paste);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, written);
    RichTextBox box;
    // An empty paragraph of that font: what is typed there takes it.
    box.setTextRTF(QByteArray("{\\rtf1{\\fonttbl{\\f0") + font + ";}}\\f0\\fs20\\par}");
    box.setSelStart(0);
    if (paste) {
        QGuiApplication::clipboard()->setText(typed);
        box.paste();
    } else {
        QTest::keyClicks(&box, typed);
    }
    QCOMPARE(box.Text(), shown);
    const QByteArray rtf = box.TextRTFBytes();
    // Requiring the bytes right before \par checks the body's encoding of the typed text and not
    // some other place it might appear.
    QVERIFY2(rtf.contains(written + "\\par"), rtf.constData());
    RichTextBox back;
    back.setTextRTF(rtf);
    QCOMPARE(back.Text(), shown);
}

// WordPad's paragraphs (space after, 1.15 lines) and tab stops are kept by
// the box, laid out, and written back.
void TestRichTextBox::paragraphSpacingAndTabsSurviveASave()
{
    // WordPad's words: \sa200 is 200 twips after, \sl276\slmult1 is 276/240 = 1.15 lines,
    // \tqr\tx4320 a right tab at 4320 twips, and \sb240\sl-300\slmult0 240 twips before with an
    // exact 300-twip line.
    const QByteArray wordpad =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Calibri;}}\r\n{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\sa200"
        "\\sl276\\slmult1\\tqr\\tx4320\\lang12\\f0\\fs22 Port\\'e9e\\tab 30 m\\par\r\n"
        "\\pard\\sb240\\sl-300\\slmult0 Dur\\'e9e\\par\r\n}\r\n";
    RichTextBox box;
    box.resize(600, 300);
    box.setTextRTF(wordpad);
    const QTextBlock first = box.document()->begin();
    // The factor 15 converts the stored margin back to twips: 200 twips are stored as about 13.33
    // and 13.33 × 15 rounds to 200.
    QCOMPARE(qRound(first.blockFormat().bottomMargin() * 15), 200);
    QCOMPARE(first.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(first.blockFormat().tabPositions().size(), 1);
    QCOMPARE(first.blockFormat().tabPositions().at(0).type, QTextOption::RightTab);
    // Shown: the second paragraph stands lower than without the spaces and line heights.
    const auto secondTop = [](const QByteArray &rtf) {
        RichTextBox other;
        other.resize(600, 300);
        other.setTextRTF(rtf);
        // A fixed text width gives both boxes the same layout, so the block positions compare.
        other.document()->setTextWidth(600);
        const QTextBlock second = other.document()->begin().next();
        return other.document()->documentLayout()->blockBoundingRect(second).top();
    };
    QByteArray plain = wordpad;
    // The same document with the spacing and line heights of both paragraphs removed.
    plain.replace("\\sa200\\sl276\\slmult1", "").replace("\\sb240\\sl-300\\slmult0", "");
    // The second paragraph must sit at least 240 / 15 = 16 units lower, the space before it alone;
    // the space after the first and the line heights add more.
    QVERIFY2(secondTop(wordpad) >= secondTop(plain) + 240 / 15.0,
             qPrintable(QStringLiteral("%1 %2").arg(secondTop(wordpad)).arg(secondTop(plain))));
    box.document()->setTextWidth(600);
    // The right tab stop puts "30 m" against 4320 twips.
    const QTextLine line = first.layout()->lineAt(0);
    const int afterTab = int(first.text().indexOf(u'\t')) + 1;
    // The line's end lies within 2 units of 4320 / 15 = 288, and "30 m" starts more than 10 units
    // before it: the text is set right against the stop, not started at it.
    QVERIFY(qAbs(line.cursorToX(first.text().size()) - 4320 / 15.0) < 2);
    QVERIFY(line.cursorToX(afterTab) < 4320 / 15.0 - 10);
    const QByteArray written = box.TextRTFBytes();
    // The written paragraph words come in the order WordPad gave them.
    QVERIFY2(written.contains("\\pard\\sa200\\sl276\\slmult1\\tqr\\tx4320\\"), written.constData());
    QVERIFY2(written.contains("\\pard\\sb240\\sl-300\\slmult0 Dur"), written.constData());
    RichTextBox back;
    back.setTextRTF(written);
    // Reading the written bytes and writing again yields the same bytes, so one save is already
    // stable.
    QCOMPARE(back.TextRTFBytes(), written);
}

// Bullets, Greek letters and arrows written in Symbol and Wingdings show as
// those characters: every glyph laid out is a real one, none the empty glyph.
void TestRichTextBox::symbolFontCharactersAreDrawn()
{
    RichTextBox box;
    designSheetBox(box);
    box.resize(600, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setTextRTF(readFixture("wordpad-symbol-bullets.rtf"));
    const QString text = box.Text();
    // The bullet and the square come from Symbol and Wingdings runs, and the selection reports
    // those fonts by name.
    box.setSelStart(int(text.indexOf(u'•')));
    box.setSelLength(1);
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("Symbol")));
    box.setSelStart(int(text.indexOf(u'▪')));
    box.setSelLength(1);
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("Wingdings")));
    // Each run laid out in its own font, as the box draws it.
    int drawn = 0;
    int characters = 0;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Tabs are left out of the character count; every other character of every run must
            // come out as one laid-out glyph in the totals below.
            characters += int(frag.text().size() - frag.text().count(u'\t'));
            // Each run is laid out alone in its own font, on one line with no width limit.
            QTextLayout layout(frag.text(), frag.charFormat().font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun &run : layout.glyphRuns()) {
                for (const quint32 glyph : run.glyphIndexes())
                    QVERIFY2(glyph != 0, qPrintable(frag.text()));
                drawn += int(run.glyphIndexes().size());
            }
        }
    }
    QCOMPARE(drawn, characters);
}

void TestRichTextBox::selPrint()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RichTextBox box;
    box.setTextRTF(Desc);
    box.setSelStart(2);
    // Offsets 2 to 7 take c, d, CR, LF, e and f; the selection document's plain text writes the
    // break as one \n.
    box.setSelLength(6); // "cd" CR LF "ef"
    auto selected = box.selectionDocument();
    QCOMPARE(selected->toPlainText(), QStringLiteral("cd\nef"));
    // The copied paragraph keeps the Arial 10 bold of "cd".
    QCOMPARE(quorv::test::dumpDocument(*selected).first(), QStringLiteral("left|[cd]{Arial 10 b}"));

    const QString path = dir.filePath(QStringLiteral("feuille.pdf"));
    {
        QPdfWriter pdf(path);
        box.SelPrint(&pdf);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF"));

    // With no length the selection is empty, and selectionDocument then copies the whole content.
    box.setSelStart(0); // nothing selected: the whole content
    QCOMPARE(box.selectionDocument()->toPlainText(), QStringLiteral("abcd\nefgh\nij"));
}

void TestRichTextBox::selChangeAndKeyUpEvents()
{
    RichTextBox box;
    box.setText(QStringLiteral("abc\r\ndef"));
    QSignalSpy sel(&box, &RichTextBox::selChange);
    QSignalSpy keys(&box, &RichTextBox::keyUp);
    box.setSelStart(2);
    // Each change of start or length emits selChange once; setting the same length again emits
    // none.
    QCOMPARE(sel.count(), 1);
    box.setSelLength(3);
    QCOMPARE(sel.count(), 2);
    box.setSelLength(3); // unchanged: no event
    QCOMPARE(sel.count(), 2);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Sending the release event directly makes keyUp report the key first and the modifiers
    // second.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_G, Qt::ControlModifier);
    QApplication::sendEvent(&box, &release);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_G));
    QCOMPARE(keys.at(0).at(1).value<Qt::KeyboardModifiers>(),
             Qt::KeyboardModifiers(Qt::ControlModifier));
}

// QTEST_MAIN creates a full application, which the tests need for showing widgets and using the
// clipboard.
QTEST_MAIN(TestRichTextBox)
#include "tst_rich_text_box.moc"
