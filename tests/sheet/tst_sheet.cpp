/*
 * Tests how the character sheet is built as rich text: the heading, the base font, and the
 * splicing of each spell's stored RTF description under its name. Most tests give a QTextDocument
 * the main window's design font and let sheet::compose or sheet::composeStepByStep fill it. They
 * then compare the result through dumpDocument lines, through the fuller property dump defined
 * here, or through the bytes RtfWriter produces. The central check is that composing in one pass
 * gives exactly the document that splicing spells one at a time gives, first on chosen fixture
 * sequences and then on two hundred seeded random mixes. Other tests cover names holding RTF
 * syntax, name sizes, highlight leakage and the raw spliced RTF.
 */
#include "../richtext/doc_dump.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet.h"
#include "sheet_fixtures.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace quorv;
using quorv::test::dumpDocument;
using quorv::test::lineDifference;
using quorv::testing::fixture;

namespace
{

// Renders every property of a format as "key=value" pairs separated by spaces, keyed by the
// numeric QTextFormat property id. QMap iterates in ascending key order, so equal property sets
// give equal strings and fullDump lines can be compared as text.
QString formatText(const QTextFormat &format)
{
    QStringList parts;
    const QMap<int, QVariant> props = format.properties();
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        QString value;
        // QDebug writes straight into value; nospace stops it from adding a space after each
        // streamed item.
        QDebug(&value).nospace() << it.value();
        parts << QString::number(it.key()) + u'=' + value;
    }
    return parts.join(u' ');
}

// Every block with its block format and character format, and every run with
// its text and every property of its format.
QStringList fullDump(const QTextDocument &doc)
{
    QStringList lines;
    // dumpDocument gives only alignment, run text and a short font summary such as "{verdana 14
    // b}". This lists every raw block and character property, so two formats that look alike there
    // but differ in any property still show as a difference.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The block's own character format is listed separately because an empty paragraph has no
        // fragment and shows its format only here.
        lines << QStringLiteral("block {%1} char {%2}")
                     .arg(formatText(b.blockFormat()), formatText(b.charFormat()));
        // Fragments are the runs of one character format inside the block, each printed with its
        // text and its full format.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            lines << QStringLiteral("  [%1] {%2}")
                         .arg(it.fragment().text(), formatText(it.fragment().charFormat()));
    }
    return lines;
}

// A box's document as the main window designs it: Times New Roman 8.25 points.
void designFont(QTextDocument &doc)
{
    // Times New Roman at 8.25 points is the design font; heading() and baseFontKeepsSize show
    // sheet::baseFont turning it into bold verdana at the same size.
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(8.25);
    doc.setDefaultFont(f);
}

using Spells = QList<SheetSpell>;

SheetSpell spell(const QString &name, const QString &file)
{
    // The description is the fixture file's contents, so each SheetSpell pairs a displayed name
    // with stored RTF text.
    return {name, fixture(file)};
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data fills the rows, and the slot of
// the same name without that suffix runs once per row.
class TestSheet : public QObject
{
    Q_OBJECT
private slots:
    void heading_data();
    void heading();
    void baseFontKeepsSize();
    void spliceText();
    void onePassEqualsStepByStep_data();
    void onePassEqualsStepByStep();
    void onePassEqualsStepByStepOnMixes();
    void namesShownAsTyped_data();
    void namesShownAsTyped();
    void eachSpellUnderItsName();
    void namesStandNoSmallerThanTheirText_data();
    void namesStandNoSmallerThanTheirText();
    void highlightStaysInItsRun_data();
    void highlightStaysInItsRun();
    void splicedSheet_data();
    void splicedSheet();
};

void TestSheet::heading_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("text");
    QTest::newRow("game and character") << "JEU"
                                        << "PERSO"
                                        << "JEU - PERSO";
    // Nothing is trimmed: " D&D " + " - " + "  ÉLODIE" keeps every leading and trailing space of
    // both parts.
    QTest::newRow("spaces are kept") << " D&D "
                                     << "  ÉLODIE"
                                     << " D&D  -   ÉLODIE";
    // Twenty characters on each side, joined by the same three-character separator, give a
    // 43-character heading.
    QTest::newRow("full 20-character names") << "ABCDEFGHIJKLMNOPQRST"
                                             << "TSRQPONMLKJIHGFEDCBA"
                                             << "ABCDEFGHIJKLMNOPQRST - TSRQPONMLKJIHGFEDCBA";
}

// The heading: its line centred in bold verdana at 14 points, then an empty
// left-aligned paragraph at 8 points, which the first spell's break ends.
void TestSheet::heading()
{
    QFETCH(QString, game);
    QFETCH(QString, character);
    QFETCH(QString, text);
    QTextDocument doc;
    designFont(doc);
    doc.setDefaultFont(sheet::baseFont(doc.defaultFont()));
    sheet::writeHeading(&doc, game, character);
    // Two paragraphs result: the centred heading at 14 points and an empty left-aligned one at 8
    // points. toPlainText joins them with one newline, hence text + '\n'.
    QCOMPARE(dumpDocument(doc),
             (QStringList{"center|[" + text + "]{14}", QStringLiteral("left|(empty){8}")}));
    QCOMPARE(doc.toPlainText(), text + u'\n');

    // Written as RTF, the heading is what the sheet's splices start from.
    QByteArray heading = sheet::nameRtf(text);
    QCOMPARE(RtfWriter::write(&doc),
             "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
             "verdana;}}\r\n\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs28 " +
                 heading + "\\par\r\n\\pard\\fs16\\par\r\n}\r\n");
}

void TestSheet::baseFontKeepsSize()
{
    QFont designed(QStringLiteral("Times New Roman"));
    designed.setPointSizeF(8.25);
    const QFont base = sheet::baseFont(designed);
    QCOMPARE(base.family(), QStringLiteral("verdana"));
    QVERIFY(base.bold());
    // The fractional size survives: 8.25 stays 8.25 rather than being rounded to 8.
    QCOMPARE(base.pointSizeF(), 8.25);
}

void TestSheet::spliceText()
{
    const QByteArray sheetRtf = "{\\rtf1 JEU - PERSO\\par\r\n}\r\n";
    const QString desc = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 d\\'e9j\\'e0 "
                                        "vu\\par\r\n}\r\n");
    // Both expected strings show the splice's shape. The sheet loses its closing "}\r\n", then
    // "\r\n\r\n\par\pard\plain\fs24\b" starts the name at 12 points (24 half points). The name is
    // followed by a space and "\plain\par", then comes the description without its leading
    // "{\rtf1", so the description's final brace closes the sheet's group.
    QCOMPARE(sheet::spliceSpell(sheetRtf, u"BOULE DE FEU", desc),
             QByteArray("{\\rtf1 JEU - PERSO\\par\r\n\r\n\r\n\\par\\pard\\plain\\fs24\\b BOULE DE "
                        "FEU \\plain\\par\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 d\\'e9j\\'e0 "
                        "vu\\par\r\n}\r\n"));
    // Characters beyond ASCII in a stored description become bytes of cp1252,
    // or \uN? escapes where cp1252 has none, as the box loads such a text.
    QCOMPARE(sheet::spliceSpell("{\\rtf1}\r\n", u"A", u"{\\rtf1 é\u0416}"),
             QByteArray("{\\rtf1\r\n\r\n\\par\\pard\\plain\\fs24\\b A \\plain\\par \xe9\\u1046?}"));
}

void TestSheet::onePassEqualsStepByStep_data()
{
    QTest::addColumn<Spells>("spells");
    const SheetSpell feu = spell("BOULE DE FEU", "desc-boule-de-feu.rtf");
    const SheetSpell soins = spell("SOINS", "desc-soins.rtf");
    const SheetSpell vide = spell("<vide>", "placeholder-vide.rtf");
    const SheetSpell empty = spell("VIDE", "richedit-empty.rtf");
    const SheetSpell lueur = spell("LUEUR", "desc-ends-with-format-change.rtf");
    const SheetSpell noPar = spell("SANS FIN", "desc-no-final-par.rtf");
    const SheetSpell group = spell("RIEN", "desc-empty-group.rtf");
    const SheetSpell extra = spell("ACCOLADE", "desc-extra-brace.rtf");
    const SheetSpell unclosed = spell("OUVERT", "desc-unclosed.rtf");
    const SheetSpell odd = spell("ÉTAT", "desc-odd-state.rtf");
    const SheetSpell oddities = spell("Bizarre", "oddities.rtf");
    const SheetSpell codepages = spell("Пароль", "riched20-codepages.rtf");
    const SheetSpell wordpad = spell("LISTE", "wordpad-list-link.rtf");

    QTest::newRow("one spell") << Spells{feu};
    QTest::newRow("two spells numbering fonts and colours differently") << Spells{feu, soins};
    QTest::newRow("the same description twice") << Spells{soins, soins};
    QTest::newRow("format changed after the last text") << Spells{lueur, feu, lueur};
    QTest::newRow("no paragraph mark at the end") << Spells{noPar, soins, noPar};
    QTest::newRow("description without any text") << Spells{group, group, feu};
    QTest::newRow("empty paragraph only") << Spells{empty, vide, empty};
    QTest::newRow("closing brace in the middle") << Spells{extra, feu};
    QTest::newRow("groups left open") << Spells{unclosed, soins};
    QTest::newRow("text before any size, other default font, \\uc0")
        << Spells{odd, spell("Ω", "desc-boule-de-feu.rtf"), odd};
    QTest::newRow("text before any size between two spells") << Spells{feu, odd, soins};
    QTest::newRow("info, pictures, escapes, soft breaks") << Spells{oddities, vide, oddities};
    QTest::newRow("code pages of several fonts") << Spells{codepages, feu, codepages};
    QTest::newRow("lists, links and a Symbol font") << Spells{wordpad, lueur, wordpad};
    // The first description is shorter than the "{\rtf1" opening that a splice drops, and the last
    // is empty; both composing paths must still agree on them.
    QTest::newRow("description shorter than its opening")
        << Spells{{QStringLiteral("COURT"), QStringLiteral("{\\rt")},
                  feu,
                  {QStringLiteral("VIDE"), QString()}};
    // These names look like RTF control words and group braces, so each path must escape them the
    // same way.
    QTest::newRow("names with backslashes and braces")
        << Spells{{QStringLiteral("\\par{\\b}"), fixture("desc-soins.rtf")},
                  {QStringLiteral("}{"), fixture("desc-boule-de-feu.rtf")}};
    const SheetSpell noColours = spell("COULEUR", "desc-undefined-colour.rtf");
    const SheetSpell noFonts = spell("POLICE", "desc-undefined-font.rtf");
    QTest::newRow("colour numbers without a colour table")
        << Spells{feu, noColours, soins, noColours};
    QTest::newRow("font numbers without a font table") << Spells{codepages, noFonts, feu, noFonts};
    QTest::newRow("every fixture in a row")
        << Spells{feu, soins,    vide,      empty,   lueur,     noPar,   group,   extra,
                  odd, oddities, codepages, wordpad, noColours, noFonts, unclosed};
}

// The sheet built in one pass is, run for run and format for format, the one
// that splicing each spell onto the re-read sheet gives.
void TestSheet::onePassEqualsStepByStep()
{
    QFETCH(Spells, spells);
    QTextDocument stepByStep;
    designFont(stepByStep);
    // composeStepByStep is the reference built by splicing onto the re-read sheet; compose is the
    // one-pass builder being checked against it.
    sheet::composeStepByStep(&stepByStep, QStringLiteral("JEU"), QStringLiteral("PERSO"), spells);
    QTextDocument onePass;
    designFont(onePass);
    sheet::compose(&onePass, QStringLiteral("JEU"), QStringLiteral("PERSO"), spells);

    // The checks run from coarse to exhaustive: default font and plain text, then dumpDocument
    // lines, then every property through fullDump, then the written RTF. Each QVERIFY stops the
    // row at its first mismatch.
    QCOMPARE(onePass.defaultFont(), stepByStep.defaultFont());
    QCOMPARE(onePass.toPlainText(), stepByStep.toPlainText());
    // lineDifference is empty when the lines match; otherwise its text becomes the failure
    // message.
    QString diff = lineDifference(dumpDocument(onePass), dumpDocument(stepByStep));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    diff = lineDifference(fullDump(onePass), fullDump(stepByStep));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(RtfWriter::write(&onePass), RtfWriter::write(&stepByStep));
}

// Two hundred sequences drawn from every fixture, with a fixed seed: what one
// description leaves set must never reach the next one differently.
void TestSheet::onePassEqualsStepByStepOnMixes()
{
    const QStringList files{"desc-boule-de-feu.rtf",  "desc-soins.rtf",
                            "placeholder-vide.rtf",   "richedit-empty.rtf",
                            "oddities.rtf",           "riched20-codepages.rtf",
                            "wordpad-list-link.rtf",  "desc-ends-with-format-change.rtf",
                            "desc-no-final-par.rtf",  "desc-empty-group.rtf",
                            "desc-extra-brace.rtf",   "desc-unclosed.rtf",
                            "desc-odd-state.rtf",     "desc-undefined-colour.rtf",
                            "desc-undefined-font.rtf"};
    QList<QString> descriptions;
    for (const QString &file : files)
        descriptions.append(fixture(file));
    const QStringList names{"A", "Éclair", "\\b{}", "Ступор", "Z Z"};
    // The fixed seed makes every run draw the same sequences, so a failing round number points to
    // a case that can be reproduced.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 200; ++round) {
        Spells spells;
        // bounded(1, 7) excludes its upper bound, so each sheet holds one to six spells. Names and
        // descriptions are drawn independently, and repeats are allowed.
        const int count = random.bounded(1, 7);
        for (int i = 0; i < count; ++i)
            spells.append({names[random.bounded(int(names.size()))],
                           descriptions[random.bounded(int(descriptions.size()))]});
        QTextDocument stepByStep;
        designFont(stepByStep);
        sheet::composeStepByStep(&stepByStep, QStringLiteral("J"), QStringLiteral("P"), spells);
        QTextDocument onePass;
        designFont(onePass);
        sheet::compose(&onePass, QStringLiteral("J"), QStringLiteral("P"), spells);
        const QString diff = lineDifference(fullDump(onePass), fullDump(stepByStep));
        // The round number is put before the difference so the failing draw can be found.
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + diff));
        QCOMPARE(RtfWriter::write(&onePass), RtfWriter::write(&stepByStep));
    }
}

void TestSheet::namesShownAsTyped_data()
{
    QTest::addColumn<QString>("name");
    // Each row puts RTF syntax or characters needing escapes into a name. A lone brace written raw
    // would unbalance the groups, and the escape-like row must stay literal text rather than
    // become the characters it looks like.
    QTest::newRow("backslash") << "A\\B";
    QTest::newRow("a control word's look") << "\\par\\b0";
    QTest::newRow("braces") << "{SORT}";
    QTest::newRow("lone closing brace") << "FIN}";
    QTest::newRow("lone opening brace") << "{DÉBUT";
    QTest::newRow("accents") << "ÉCLAIR GLACÉ";
    QTest::newRow("outside cp1252") << "СТУПОР Ω";
    QTest::newRow("escape-like text") << "\\'e9\\u1046?";
}

// Backslashes and braces in a name are shown as typed, and the descriptions
// after it keep their place: the name does not open or close a group.
void TestSheet::namesShownAsTyped()
{
    QFETCH(QString, name);
    const Spells spells{{name, fixture("desc-soins.rtf")},
                        {name, fixture("desc-boule-de-feu.rtf")}};
    QTextDocument doc;
    designFont(doc);
    sheet::compose(&doc, QStringLiteral("JEU"), QStringLiteral("PERSO"), spells);
    const QStringList lines = dumpDocument(doc);
    // The eleven lines are: the heading, its empty paragraph and the splice's empty paragraph,
    // then the first name at index 3 with its two description lines. An empty break follows, then
    // the second name at index 7, its description starting at index 8.
    QCOMPARE(lines.size(), 11);
    // The name keeps the space spliced before "\plain" and shows in bold verdana at 12 points
    // whatever characters it holds.
    QCOMPARE(lines.at(3), "left|[" + name + " ]{verdana 12 b}");
    QCOMPARE(lines.at(4), QStringLiteral("right|[Soins légers]{Arial 12 u fg#008000}"));
    QCOMPARE(lines.at(7), "left|[" + name + " ]{verdana 12 b}");
    QCOMPARE(lines.at(8), QStringLiteral("center|[Boule de feu]{Verdana 10 b fg#ff0000}"));
}

// Each name stands bold at 12 points on its own paragraph, its description after
// it with its own fonts, colours and alignment, in the order given.
void TestSheet::eachSpellUnderItsName()
{
    QTextDocument doc;
    designFont(doc);
    sheet::compose(&doc, QStringLiteral("JEU"), QStringLiteral("PERSO"),
                   {spell("LUEUR", "desc-ends-with-format-change.rtf"),
                    spell("BOULE DE FEU", "desc-boule-de-feu.rtf")});
    const QStringList expected{
        "center|[JEU - PERSO]{verdana 14 b}",
        "left|(empty){verdana 8 b}",
        "left|(empty){verdana 8 b}",
        "left|[LUEUR ]{verdana 12 b}",
        "center|[Lueur mauve]{Georgia 11 i fg#800080}",
        "right|[Durée : 1 tour]{Arial 9 b i fg#800080}",
        // The spell's break carries the format of the text before it.
        "right|(empty){Arial 9 b i fg#800080}",
        "left|[BOULE DE FEU ]{verdana 12 b}",
        "center|[Boule de feu]{Verdana 10 b fg#ff0000}",
        "left|[Portée : 30 m<tab>Dégâts : 6d6]{Courier New 8.5}",
        "left|[Jet de réflexes]{Courier New 8.5 i fg#0000ff}[ pour la moitié.]{Courier New 8.5}",
    };
    // Lines are compared in order, so a spell placed out of order fails as surely as a wrong
    // format.
    const QString diff = lineDifference(dumpDocument(doc), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestSheet::namesStandNoSmallerThanTheirText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("last"); // the spell is the sheet's last, joined as stored
    // \fs20 sets 10 points, below the 12 points the other tests show for names.
    const QString editorText = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Une sph\\'e8re de feu\\par\r\n}\r\n");
    // This text has no \fs at all, so it takes the default size the row name gives as RTF's 12
    // points, which equals the name's.
    const QString noSize = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard Une sph\\'e8re\\par\r\n}\r\n");
    // \plain resets character formatting in mid-description, so "b" drops the \fs20 that "a"
    // carries.
    const QString plainAfter = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 a\\par\\plain "
        "b\\par\r\n}\r\n");
    // Every kind of description runs twice, once before another spell and once as the sheet's
    // last.
    for (bool last : {false, true}) {
        const char *where = last ? "last spell" : "spell before another";
        QTest::addRow("text typed in the editor (Arial 10), %s", where) << editorText << last;
        QTest::addRow("text without a size (RTF's 12 points), %s", where) << noSize << last;
        QTest::addRow("text after \\plain, %s", where) << plainAfter << last;
    }
}

// A spell's name heads its description: on the screen, on paper and in the PDF it
// stands no smaller than any text that takes the size a description gets by default.
void TestSheet::namesStandNoSmallerThanTheirText()
{
    QFETCH(QString, description);
    QFETCH(bool, last);
    const QString other = QStringLiteral("AUTRE");
    const QString name = QStringLiteral("BOULE DE FEU");
    Spells spells{{name, description}};
    // With last set, the other spell goes first so the measured one ends the sheet; otherwise the
    // measured one comes first.
    if (last)
        spells.prepend({other, description});
    else
        spells.append({other, description});
    QTextDocument doc;
    designFont(doc);
    sheet::compose(&doc, QStringLiteral("JEU"), QStringLiteral("PERSO"), spells);
    // A fragment with no point size of its own is drawn at the document's default size after
    // compose, so that default counts as its size.
    auto sizeOf = [&doc](const QTextCharFormat &f) {
        return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                         : doc.defaultFont().pointSizeF();
    };
    qreal nameSize = 0, largestText = 0;
    bool inName = false, inDescription = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A block is a name when its text is exactly a name plus the splice's trailing space.
        // inName is true only for the measured name, and inDescription follows it, so the other
        // spell's description is never measured.
        if (b.text() == name + u' ' || b.text() == other + u' ') {
            inName = b.text().startsWith(name);
            inDescription = inName;
            if (inName)
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    nameSize = qMax(nameSize, sizeOf(it.fragment().charFormat()));
            continue;
        }
        // Blocks before the first name, meaning the heading and its empty paragraphs, are skipped
        // here too.
        if (!inDescription)
            continue;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            largestText = qMax(largestText, sizeOf(it.fragment().charFormat()));
    }
    // Both sizes must be found; if no name block matched, both would stay 0 and the final check
    // would pass without measuring anything.
    QVERIFY2(nameSize > 0, qPrintable(dumpDocument(doc).join(u'\n')));
    QVERIFY2(largestText > 0, qPrintable(dumpDocument(doc).join(u'\n')));
    // For the editor's text, \fs20 gives 10 points, so a 12-point name passes with 12 >= 10.
    QVERIFY2(nameSize >= largestText, qPrintable(QStringLiteral("name %1 pt, text %2 pt\n%3")
                                                     .arg(nameSize)
                                                     .arg(largestText)
                                                     .arg(dumpDocument(doc).join(u'\n'))));
}

void TestSheet::highlightStaysInItsRun_data()
{
    QTest::addColumn<QString>("description"); // of the first spell; the second is plain
    // The colour table has an empty entry 0 and one real entry 1, which \highlight1 and \cb1 both
    // name. The head leaves its group open for each row to finish.
    const QString head = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red255\\green255\\blue0;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    QTest::newRow("highlight left on at the description's end")
        << head + "avant \\highlight1 surlign\\'e9\\par\r\n}\r\n";
    QTest::newRow("highlight left on without a last paragraph end")
        << head + "avant \\highlight1 surlign\\'e9}";
    QTest::newRow("highlight in a group of its own")
        << head + "avant {\\highlight1 surlign\\'e9} apr\\'e8s\\par\r\n}\r\n";
    QTest::newRow("highlight as \\cb left on")
        << head + "avant \\cb1 surlign\\'e9\\par\r\n}\r\n";
}

// A highlighted run colours its own text only: not the next spell's name, not its
// description, not the paragraph breaks between.
void TestSheet::highlightStaysInItsRun()
{
    QFETCH(QString, description);
    QTextDocument doc;
    designFont(doc);
    sheet::compose(&doc, QStringLiteral("JEU"), QStringLiteral("PERSO"),
                   {{QStringLiteral("LUEUR"), description},
                    {QStringLiteral("NUÉE"),
                     QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0"
                                    "\\fs20 fin\\par\r\n}\r\n")}});
    const QStringList lines = dumpDocument(doc);
    // Every run of text with its format; an empty paragraph's mark is no text.
    static const QRegularExpression run(QStringLiteral("\\[([^\\]]*)\\]\\{([^}]*)\\}"));
    QStringList highlighted;
    for (const QString &line : lines) {
        for (auto it = run.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A run whose format summary holds "bg#" has a background colour, which is how a
            // highlight appears in the dump.
            if (m.captured(2).contains(QStringLiteral("bg#")))
                highlighted << m.captured(1);
        }
    }
    // Only "surligné" may be highlighted; "avant", the grouped row's " après", the next name and
    // "fin" must not be.
    QVERIFY2(highlighted == QStringList{QStringLiteral("surligné")}, qPrintable(lines.join(u'\n')));
    // The last line must hold the second description, so the scan above covered a sheet that
    // reached its end.
    QVERIFY(lines.last().contains(QStringLiteral("[fin]")));
}

void TestSheet::splicedSheet_data()
{
    QTest::addColumn<bool>("rewriteBetweenSplices");
    QTest::addColumn<QString>("secondNameFont");
    // Between splices the box writes its own font table, where the sheet's
    // "verdana" is font 0; concatenated, font 0 is the first description's.
    QTest::newRow("box rewrites its RTF between splices") << true << "verdana";
    QTest::newRow("descriptions concatenated without rewriting") << false << "Verdana";
}

// The sheet: a heading written by the box, then each description spliced as
// the sheet does it. Both descriptions use fonts 0 and 1 and colour 1 for
// different things.
void TestSheet::splicedSheet()
{
    QFETCH(bool, rewriteBetweenSplices);
    QFETCH(QString, secondNameFont);
    QTextDocument doc;
    // The heading as the box writes it: bold verdana as font 0 at 14 points, centred, then an
    // empty 8-point paragraph.
    RtfReader::read(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "verdana;}}\r\n\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs28 JEU - PERSO\\par\r\n"
        "\\pard\\fs16\\par\r\n}\r\n",
        &doc);
    // Writing the read heading back makes the splices start from the box's own RTF rather than the
    // literal above.
    QByteArray sheet = RtfWriter::write(&doc);
    for (const auto &[name, file] : {std::pair{"BOULE DE FEU", "desc-boule-de-feu.rtf"},
                                     std::pair{"Soins", "desc-soins.rtf"}}) {
        sheet = quorv::sheet::spliceSpell(sheet, QString::fromLatin1(name),
                                          fixture(QString::fromLatin1(file)));
        // Re-reading and rewriting after each splice gives the step-by-step path. The endsWith
        // check holds what the next splice strips from the end: a sheet ending in "}\r\n".
        if (rewriteBetweenSplices) {
            RtfReader::read(sheet, &doc);
            sheet = RtfWriter::write(&doc);
            QVERIFY(sheet.endsWith("}\r\n"));
        }
    }
    // Only the final sheet is read when splices were simply concatenated; the rewriting path reads
    // it once more here.
    RtfReader::read(sheet, &doc);
    // The sheet's last paragraph mark and the splice's "\par" leave an empty
    // paragraph before each name; the name keeps the space before "\plain".
    const QStringList expected{
        "center|[JEU - PERSO]{verdana 14 b}",
        "left|(empty){verdana 8 b}",
        "left|(empty){verdana 8 b}",
        "left|[BOULE DE FEU ]{verdana 12 b}",
        "center|[Boule de feu]{Verdana 10 b fg#ff0000}",
        "left|[Portée : 30 m<tab>Dégâts : 6d6]{Courier New 8.5}",
        "left|[Jet de réflexes]{Courier New 8.5 i fg#0000ff}[ pour la moitié.]{Courier New 8.5}",
        "left|(empty){Courier New 8.5}",
        "left|[Soins ]{" + secondNameFont + " 12 b}",
        "right|[Soins légers]{Arial 12 u fg#008000}",
        "left|[Rend 1d8 points de vie — “sans effort”.]{Times New Roman 8.5}",
    };
    const QString diff = lineDifference(dumpDocument(doc), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Reading what the box writes gives the same sheet, and it ends as the next splice needs.
    const QByteArray written = RtfWriter::write(&doc);
    QVERIFY(written.startsWith("{\\rtf1"));
    QVERIFY(written.endsWith("}\r\n"));
    QTextDocument again;
    RtfReader::read(written, &again);
    // The round trip must be stable: re-reading the written RTF gives the same lines, and writing
    // it again gives the same bytes.
    QCOMPARE(dumpDocument(again), expected);
    QCOMPARE(RtfWriter::write(&again), written);
}

// QTEST_MAIN supplies main(), which creates the application object and runs the test slots in the
// order they are declared.
QTEST_MAIN(TestSheet)
#include "tst_sheet.moc"
