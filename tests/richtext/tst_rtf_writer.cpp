/*
 * Checks that RtfWriter writes the exact bytes of a RichEdit-style RTF document, and that
 * documents survive being written and then read back with RtfReader. Each test row holds a
 * DocBuilder lambda that fills a QTextDocument. That document first gets prepare()'s default font
 * of 8.25 points, which is why unformatted text writes \f0\fs17. The round-trip tests compare
 * dumpDocument of the original document and of the one read back. They then write the read-back
 * document again and require the same bytes, so any asymmetry between reader and writer shows in
 * one of the two checks. Further tests cover empty inputs and check that the output is always
 * 7-bit.
 */
#include "doc_dump.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QTextCursor>
#include <QtTest>

#include <functional>

using namespace quorv;
using quorv::test::dumpDocument;
using quorv::test::readFixture;

using DocBuilder = std::function<void(QTextDocument &)>;
// Registers std::function as a metatype so it can be stored in a QTest column and fetched with
// QFETCH.
Q_DECLARE_METATYPE(DocBuilder)

namespace
{

// Ends after the first font entry but without the font table's closing brace. Rows that use the
// default font append "}" to close the table; rows with other fonts spell out the whole header.
const QByteArray Header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil"
                          "\\fcharset0 Times New Roman;}";

// Sets the weight even when there is no 'b' flag, so each run has an explicit weight. An invalid
// colour leaves the foreground unset; such a run writes \cf0, as "n" does in the colour row.
QTextCharFormat fmt(const QString &family, double points, const QString &flags = {},
                    QColor color = {})
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    f.setFontWeight(flags.contains(u'b') ? QFont::Bold : QFont::Normal);
    f.setFontItalic(flags.contains(u'i'));
    f.setFontUnderline(flags.contains(u'u'));
    if (color.isValid())
        f.setForeground(color);
    return f;
}

// A document whose default font is the sheet box's design font.
void prepare(QTextDocument &doc)
{
    // 8.25 points is 16.5 half points, which the expected outputs show rounded to \fs17.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(8.25);
    doc.setDefaultFont(font);
}

// A new document already has one block, so the first call restyles it instead of inserting a
// block. Otherwise every document would start with an extra empty paragraph.
void addBlock(QTextCursor &c, Qt::Alignment align, bool first)
{
    QTextBlockFormat b;
    b.setAlignment(align);
    if (first)
        c.setBlockFormat(b);
    else
        c.insertBlock(b);
}

} // namespace

class TestRtfWriter : public QObject
{
    Q_OBJECT
private slots:
    void exactOutput_data();
    void exactOutput();
    void roundTripOfBuiltDocuments_data();
    void roundTripOfBuiltDocuments();
    void roundTripOfFixtures_data();
    void roundTripOfFixtures();
    void emptyDocumentReadsAndWritesAgain();
    void outputIsSevenBit();
};

void TestRtfWriter::exactOutput_data()
{
    QTest::addColumn<DocBuilder>("build");
    QTest::addColumn<QByteArray>("rtf");

    // Even an empty document has one block, so one \par is written.
    QTest::newRow("empty document is an empty RichEdit box")
        << DocBuilder([](QTextDocument &) {})
        << Header + "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17\\par\r\n}\r\n";
    QTest::newRow("plain text takes the default font")
        << DocBuilder([](QTextDocument &d) { QTextCursor(&d).insertText("<vide>"); })
        << Header + "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 <vide>\\par\r\n}\r\n";
    // The trailing newline creates a second, empty block, which gives the second \par.
    QTest::newRow("two lines of plain text")
        << DocBuilder([](QTextDocument &d) { QTextCursor(&d).insertText("JEU - PERSO\n"); })
        << Header + "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 JEU - PERSO\\par\r\n\\par\r\n}\r\n";
    // Only the changes between runs are written: \b before "b" and \b0 after it. Font and size
    // appear once because they never change.
    QTest::newRow("bold written as changes")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               c.insertText("a ", fmt("Verdana", 10));
               c.insertText("b", fmt("Verdana", 10, "b"));
               c.insertText(" c", fmt("Verdana", 10));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
               "Verdana;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 a \\b b\\b0  c\\par\r\n}\r\n");
    // \pard and an alignment word are written only when the alignment changes. "d" keeps "c"'s
    // right alignment and so gets neither; left alignment writes \pard alone. The last block is
    // empty and justified.
    QTest::newRow("alignment after \\pard, left has no word")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               addBlock(c, Qt::AlignHCenter, true);
               c.insertText("a");
               addBlock(c, Qt::AlignLeft, false);
               c.insertText("b");
               addBlock(c, Qt::AlignRight, false);
               c.insertText("c");
               addBlock(c, Qt::AlignRight, false);
               c.insertText("d");
               addBlock(c, Qt::AlignJustify, false);
           })
        << Header + "}\r\n\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 a\\par\r\n\\pard b\\par\r\n"
                    "\\pard\\qr c\\par\r\nd\\par\r\n\\pard\\qj\\par\r\n}\r\n";
    // The colour table opens with an empty entry, so \cf0 is the automatic colour and real colours
    // start at 1. The replace removes the \cf0 before the final \par, because the writer does not
    // reset the colour at the end of the paragraph.
    QTest::newRow("colour table line and \\cf changes")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               c.insertText("r", fmt("Arial", 8.5, "", QColor(255, 0, 0)));
               c.insertText("n", fmt("Arial", 8.5));
               c.insertText("b", fmt("Arial", 8.5, "", QColor(0, 0, 255)));
               c.insertText("r", fmt("Arial", 8.5, "", QColor(255, 0, 0)));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
               "Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
               "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs17 r\\cf0 n\\cf2 b\\cf1 r\\cf0\\par\r\n}\r\n")
               .replace("r\\cf0\\par", "r\\par");
    // Fonts are numbered by first use: Verdana is f0 and Courier New is f1. Sizes are in half
    // points: 14 gives fs28, 8 gives fs16 and 8.25 gives fs17.
    QTest::newRow("fonts numbered by first use, sizes in half points")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               c.insertText("a", fmt("Verdana", 14, "iu"));
               c.insertText("b", fmt("Courier New", 8));
               c.insertText("c", fmt("Verdana", 8.25));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
               "Verdana;}{\\f1\\fnil\\fcharset0 Courier New;}}\r\n\\viewkind4\\uc1\\pard\\i\\ul"
               "\\f0\\fs28 a\\i0\\ulnone\\f1\\fs16 b\\f0\\fs17 c\\par\r\n}\r\n");
    QTest::newRow("escapes, cp1252 bytes, \\u with signed values, surrogates")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor(&d).insertText(QStringLiteral("{a}\\ é€ ć 語 😀\tx\u2028y\u00A0"));
           })
        << Header + "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 \\{a\\}\\\\ \\'e9\\'80 \\u263? "
                    "\\u-30050? \\u-10179?\\u-8704?\\tab x\\line y\\'a0\\par\r\n}\r\n";
    // "1" follows the control word \fs20 and so needs a delimiting space, while \'e9 starts with a
    // backslash and follows \b0 directly.
    QTest::newRow("text after a control word gets a space, escapes do not")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               c.insertText("1", fmt("Arial", 10, "b"));
               c.insertText("é", fmt("Arial", 10));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
               "Arial;}}\r\n\\viewkind4\\uc1\\pard\\b\\f0\\fs20 1\\b0\\'e9\\par\r\n}\r\n");
    QTest::newRow("Symbol font writes the glyph codes that draw its characters")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               c.insertText(QStringLiteral("\u2022\t"), fmt("Symbol", 10));
               c.insertText("item ", fmt("Arial", 10));
               c.insertText(QStringLiteral("\u03B1\u221E a\u00E9"), fmt("Symbol", 10));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset2 "
               "Symbol;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20"
               "\\'b7\\tab\\f1 item \\f0\\'61\\'a5 \\u97?\\u233?\\par\r\n}\r\n");
    // U+1F589 lies outside the BMP, yet it becomes the single byte 21 rather than a surrogate
    // pair.
    QTest::newRow("Wingdings writes its glyph codes, also beyond the BMP")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor(&d).insertText(QStringLiteral("\u25AA\u2714\U0001F589"),
                                          fmt("Wingdings", 10));
           })
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset2 "
               "Wingdings;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20\\'a0\\'fc\\'21\\par\r\n}\r\n");
    // Pixels are multiplied by 15 to give twips: 8 gives sb120, 48 gives tx720 and 400 gives
    // tx6000. Proportional 115% gives 240 × 1.15 = 276 with \slmult1. A fixed height of 24 gives a
    // negative \sl-360, and a minimum height of 20 gives a positive \sl300, both with \slmult0.
    QTest::newRow("spacing and tab stops after \\pard, as RichEdit writes them")
        << DocBuilder([](QTextDocument &d) {
               QTextCursor c(&d);
               QTextBlockFormat b;
               b.setTopMargin(8);
               b.setBottomMargin(200 / 15.0);
               b.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
               b.setTabPositions({QTextOption::Tab(48, QTextOption::LeftTab),
                                  QTextOption::Tab(288, QTextOption::RightTab),
                                  QTextOption::Tab(320, QTextOption::CenterTab),
                                  QTextOption::Tab(400, QTextOption::DelimiterTab, u',')});
               c.setBlockFormat(b);
               c.insertText("x");
               QTextBlockFormat exact;
               exact.setLineHeight(24, QTextBlockFormat::FixedHeight);
               c.insertBlock(exact);
               c.insertText("y");
               QTextBlockFormat least;
               least.setLineHeight(20, QTextBlockFormat::MinimumHeight);
               c.insertBlock(least);
               c.insertText("z");
           })
        << Header +
               "}\r\n\\viewkind4\\uc1\\pard\\sb120\\sa200\\sl276\\slmult1\\tx720\\tqr\\tx4320"
               "\\tqc\\tx4800\\tqdec\\tx6000\\f0\\fs17 x\\par\r\n\\pard\\sl-360\\slmult0 y\\par\r\n"
               "\\pard\\sl300\\slmult0 z\\par\r\n}\r\n";
    // A left margin of 48 and an indent of -24 give li720 and fi-360, and fi is written before li.
    QTest::newRow("indents in twips") << DocBuilder([](QTextDocument &d) {
        QTextCursor c(&d);
        QTextBlockFormat b;
        b.setLeftMargin(48);
        b.setTextIndent(-24);
        c.setBlockFormat(b);
        c.insertText("x");
    }) << Header + "}\r\n\\viewkind4\\uc1\\pard\\fi-360\\li720\\f0\\fs17 x\\par\r\n}\r\n";
}

void TestRtfWriter::exactOutput()
{
    QFETCH(DocBuilder, build);
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    prepare(doc);
    build(doc);
    QCOMPARE(RtfWriter::write(&doc), rtf);
}

void TestRtfWriter::roundTripOfBuiltDocuments_data()
{
    QTest::addColumn<DocBuilder>("build");
    QTest::newRow("mixed formats over several paragraphs") << DocBuilder([](QTextDocument &d) {
        QTextCursor c(&d);
        addBlock(c, Qt::AlignHCenter, true);
        c.insertText("Titre", fmt("Verdana", 14, "b", Qt::darkRed));
        addBlock(c, Qt::AlignLeft, false);
        c.insertText("gras ", fmt("Arial", 8.5, "b"));
        c.insertText("italique ", fmt("Arial", 8.5, "i"));
        c.insertText("souligné", fmt("Arial", 8.5, "u", Qt::blue));
        addBlock(c, Qt::AlignJustify, false);
        addBlock(c, Qt::AlignRight, false);
        c.insertText(QStringLiteral("fin\u2028ligne\ttab 😀 Привет"), fmt("Times New Roman", 11));
    });
    QTest::newRow("empty paragraphs of different sizes") << DocBuilder([](QTextDocument &d) {
        QTextCursor c(&d);
        c.setBlockCharFormat(fmt("Verdana", 20));
        addBlock(c, Qt::AlignLeft, false);
        c.setBlockCharFormat(fmt("Arial", 7.5, "b"));
    });
    QTest::newRow("characters RTF escapes") << DocBuilder([](QTextDocument &d) {
        QTextCursor(&d).insertText(QStringLiteral("\\{}\\par ; \u00A0\u00AD\u2011 \\u233?"),
                                   fmt("Courier New", 9));
    });
    QTest::newRow("spacing, line heights and tab stops") << DocBuilder([](QTextDocument &d) {
        QTextCursor c(&d);
        QTextBlockFormat b;
        b.setBottomMargin(200 / 15.0);
        // 276 * 100 / 240 is the percentage that \sl276\slmult1 reads back as, and 200/15 and
        // 4320/15 map to whole twips, so the values can survive a round trip exactly.
        b.setLineHeight(276 * 100 / 240.0, QTextBlockFormat::ProportionalHeight);
        b.setTabPositions({QTextOption::Tab(4320 / 15.0, QTextOption::RightTab)});
        c.setBlockFormat(b);
        c.insertText("a\tb", fmt("Arial", 10));
        QTextBlockFormat other;
        other.setTopMargin(7);
        other.setLineHeight(17, QTextBlockFormat::FixedHeight);
        c.insertBlock(other);
        c.insertText("c", fmt("Arial", 10));
    });
    QTest::newRow("highlight and strike") << DocBuilder([](QTextDocument &d) {
        QTextCursor c(&d);
        QTextCharFormat f = fmt("Arial", 10);
        f.setBackground(Qt::yellow);
        f.setFontStrikeOut(true);
        c.insertText("x", f);
        c.insertText("y", fmt("Arial", 10));
    });
}

void TestRtfWriter::roundTripOfBuiltDocuments()
{
    QFETCH(DocBuilder, build);
    QTextDocument doc;
    prepare(doc);
    build(doc);
    const QByteArray written = RtfWriter::write(&doc);
    QTextDocument back;
    prepare(back);
    RtfReader::read(written, &back);
    // The dump shows lost formatting, and the second write shows whether the reread document
    // writes the same bytes.
    QCOMPARE(dumpDocument(back), dumpDocument(doc));
    QCOMPARE(RtfWriter::write(&back), written);
}

void TestRtfWriter::roundTripOfFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    for (const QString &name : quorv::test::documentFixtures())
        QTest::newRow(qPrintable(name)) << name;
}

void TestRtfWriter::roundTripOfFixtures()
{
    QFETCH(QString, fixture);
    QTextDocument doc;
    prepare(doc);
    RtfReader::read(readFixture(fixture), &doc);
    const QByteArray written = RtfWriter::write(&doc);
    // Fixtures vary in content, so only the frame of the output is checked before the round trip.
    QVERIFY(written.startsWith("{\\rtf1"));
    QVERIFY(written.endsWith("}\r\n"));
    QTextDocument back;
    prepare(back);
    RtfReader::read(written, &back);
    QCOMPARE(dumpDocument(back), dumpDocument(doc));
    QCOMPARE(RtfWriter::write(&back), written);
}

void TestRtfWriter::emptyDocumentReadsAndWritesAgain()
{
    // The inputs are empty bytes, a header with no content and a bare group. In all three the
    // written size is fs24 rather than the fs17 that prepare()'s font would give.
    for (const QByteArray &input : {QByteArray(), QByteArray("{\\rtf1}"), QByteArray("{}")}) {
        QTextDocument doc;
        prepare(doc);
        RtfReader::read(input, &doc);
        // RTF's default size: 12 points.
        QCOMPARE(RtfWriter::write(&doc),
                 Header + "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs24\\par\r\n}\r\n");
    }
}

void TestRtfWriter::outputIsSevenBit()
{
    QTextDocument doc;
    prepare(doc);
    QString all;
    // Stepping by 7 from 0x20 samples 1751 code points, covering ASCII, Latin-1, cp1252 and wider
    // BMP text. It stops below 0x3000, so the surrogate range is never reached.
    for (char16_t c = 0x20; c < 0x3000; c += 7)
        all.append(QChar(c));
    // The accented family name checks that font names in the font table are also kept to 7 bits
    // and read back intact.
    QTextCursor(&doc).insertText(all, fmt(QStringLiteral("Fonte à accent"), 10));
    const QByteArray written = RtfWriter::write(&doc);
    for (char byte : written)
        QVERIFY2(static_cast<unsigned char>(byte) < 0x80, "non-ASCII byte in the output");
    QTextDocument back;
    RtfReader::read(written, &back);
    QCOMPARE(back.toRawText(), all);
    // The first fragment of the first block carries the format of the whole single run.
    const QTextCharFormat f = back.begin().begin().fragment().charFormat();
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Fonte à accent")});
}

QTEST_GUILESS_MAIN(TestRtfWriter)
#include "tst_rtf_writer.moc"
