/*
 * Tests RtfReader with Qt Test's data-driven slots: each *_data slot fills a table of rows, and
 * the slot of the same name fetches one row and checks it. Most rows read RTF bytes into a fresh
 * QTextDocument and flatten it, either to plain text with blockText or to one format line per
 * paragraph with dumpDocument, and compare the result with a literal. Fixture tests compare a
 * trace sink's lines or a dump with reference files through compareWithReference. Other tests
 * write documents back with RtfWriter, splice descriptions into a sheet, or feed the reader
 * hostile, truncated and huge inputs, checking only bounds and required substrings.
 */
#include "doc_dump.h"
#include "richtext/rtf_document_sink.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet.h"
#include "trace_sink.h"

#include <QTextCursor>
#include <QtTest>

using namespace quorv;
using quorv::test::documentFixtures;
using quorv::test::dumpDocument;
using quorv::test::readFixture;

namespace
{

// The paragraphs' raw text joined by "\n"; a \line stays U+2028.
QString blockText(const QTextDocument &doc)
{
    // Walks the blocks in order until next() gives an invalid block. A QTextDocument always holds
    // at least one block, so an empty document yields an empty string rather than no entries.
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    // No separator follows the last block, so expected strings in plainText rows carry newlines
    // only between paragraphs; for example, the blocks "abc" and "" give "abc\n".
    return blocks.join(u'\n');
}

// Each call reads into its own new document, so nothing carries over from one row to the next.
QString readText(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return blockText(doc);
}

// Same reading as readText, but the result has one string per paragraph from dumpDocument, which
// gives alignment, spacing and every run with its attributes.
QStringList readDump(const QByteArray &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return dumpDocument(doc);
}

} // namespace

// Each private slot is a test run by the Qt Test framework, and a slot named X_data builds the row
// table that X runs once per row.
class TestRtfReader : public QObject
{
    Q_OBJECT
private slots:
    void plainText_data();
    void plainText();
    void formats_data();
    void formats();
    void traceOfFixture_data();
    void traceOfFixture();
    void dumpOfFixture_data();
    void dumpOfFixture();
    void plainTextIsTheDocumentsText_data();
    void plainTextIsTheDocumentsText();
    void splicedSheet_data();
    void splicedSheet();
    void splicedHeaderWordsGiveNoText();
    void pathological_data();
    void pathological();
    void everyPrefixOfAFixtureReads_data();
    void everyPrefixOfAFixtureReads();
    void crashRegressions_data();
    void crashRegressions();
    void looksLikeRtf_data();
    void looksLikeRtf();
};

// Each row pairs RTF bytes with the exact text that blockText must produce from the read document.
void TestRtfReader::plainText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The expected empty string means the document's single block stays empty.
    QTest::newRow("empty RichEdit box has one empty paragraph")
        << readFixture("richedit-empty.rtf") << QString();
    QTest::newRow("final \\par closes the last paragraph")
        << QByteArray("{\\rtf1 abc\\par\r\n}") << QStringLiteral("abc");
    QTest::newRow("two \\par keep the empty paragraph between")
        << QByteArray("{\\rtf1 abc\\par\\par}") << QStringLiteral("abc\n");
    QTest::newRow("text without final \\par")
        << QByteArray("{\\rtf1 abc}") << QStringLiteral("abc");
    QTest::newRow("\\sect and \\page end paragraphs")
        << QByteArray("{\\rtf1 a\\sect b\\page c}") << QStringLiteral("a\nb\nc");
    // Raw line-break bytes are not content, but the next two rows show that a backslash directly
    // before them counts as a paragraph end.
    QTest::newRow("raw CR and LF are ignored")
        << QByteArray("{\\rtf1 a\r\nb\rc\nd}") << QStringLiteral("abcd");
    QTest::newRow("backslash before CR LF acts as \\par")
        << QByteArray("{\\rtf1 a\\\r\nb}") << QStringLiteral("a\nb");
    QTest::newRow("backslash before LF acts as \\par")
        << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
    // Only the delimiter space after \b is consumed; the second space is text, hence " two".
    QTest::newRow("control word eats one space only")
        << QByteArray("{\\rtf1\\b  two\\b0}") << QStringLiteral(" two");
    QTest::newRow("cp1252 hex bytes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\'85}")
        << QStringLiteral("café €…");
    QTest::newRow("upper-case hex digits")
        << QByteArray("{\\rtf1 \\'E9\\'C0}") << QStringLiteral("éÀ");
    QTest::newRow("\\ansicpg1251 decodes Cyrillic")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << QStringLiteral("При");
    // \f1 carries \fcharset238 and \f0 carries \fcharset0, so the same escape \'c8 reads as Č and
    // then È, whatever \ansicpg says.
    QTest::newRow("font \\fcharset wins over \\ansicpg")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 "
                      "B;}}\\f1\\'c8\\f0\\'c8}")
        << QStringLiteral("ČÈ");
    // This row and the next one differ only in the order of \cpg65001 and \fcharset128; both must
    // read three escapes as one UTF-8 character.
    QTest::newRow("font \\cpg65001 after \\fcharset128 reads UTF-8")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128\\cpg65001 MS Gothic;}}\\f0\\'e6\\'97"
                      "\\'a5}")
        << QStringLiteral("日");
    QTest::newRow("font \\cpg65001 before \\fcharset128 reads UTF-8")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\cpg65001\\fcharset128 G;}}\\f0\\'e6\\'97\\'a5}")
        << QStringLiteral("日");
    QTest::newRow("font \\cpg1251 wins over \\fcharset0 and \\ansicpg1250")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0\\'cf}")
        << QStringLiteral("П");
    QTest::newRow("font \\cpg without \\fcharset wins over \\ansicpg")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\cpg1253 A;}}\\f0\\'e1}")
        << QStringLiteral("α");
    // A \cpg belongs only to the entry that holds it, so \f1 falls back to its \fcharset0 and \'cf
    // reads as Ï, not the cp1251 letter.
    QTest::newRow("\\cpg of the next font does not carry over")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\cpg1251 A;}{\\f1\\fcharset0 B;}}\\f1\\'cf}")
        << QStringLiteral("Ï");
    // A font with \fcharset2 keeps its byte as a glyph code even with \cpg present; the row
    // expects \'61 to show as α.
    QTest::newRow("\\cpg does not turn a Symbol font's glyph codes into letters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset2\\cpg1252 Symbol;}}\\f0\\'61}")
        << QStringLiteral("α");
    QTest::newRow("\\pc is code page 437")
        << QByteArray("{\\rtf1\\pc \\'82\\'e1}") << QStringLiteral("éß");
    QTest::newRow("\\pca is code page 850")
        << QByteArray("{\\rtf1\\pca \\'d0}") << QStringLiteral("ð");
    QTest::newRow("\\mac is Mac Roman")
        << QByteArray("{\\rtf1\\mac \\'8e\\'a5}") << QStringLiteral("é•");
    // An unknown code page number falls back to cp1252, so \'e9 still reads as é.
    QTest::newRow("unknown \\ansicpg keeps cp1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg4242 \\'e9}") << QStringLiteral("é");
    QTest::newRow("cp936 pair of escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}") << QStringLiteral("中文");
    QTest::newRow("cp950 pair of escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg950 \\'a4\\'a4}") << QStringLiteral("中");
    QTest::newRow("cp949 pair of escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1}") << QStringLiteral("한");
    // In a double-byte code page the trail byte arrives as an escape equal to '{', and it must not
    // open a group.
    QTest::newRow("cp932 pair whose trail byte is a brace")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0\\'96\\'7b}")
        << QStringLiteral("本");
    // The trail byte may also be a raw character following the escaped lead byte.
    QTest::newRow("cp932 pair with raw trail byte")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 G;}}\\f0\\'83A}")
        << QStringLiteral("ア");
    // A lead byte with nothing after it becomes U+FFFD instead of being dropped.
    QTest::newRow("cp932 lead byte at the end of the text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 G;}}\\f0 x\\'83}")
        << QStringLiteral("x\uFFFD");
    QTest::newRow("\\u with its fallback skipped")
        << QByteArray("{\\rtf1 caf\\u233?}") << QStringLiteral("café");
    // The parameter wraps as a signed 16-bit value: -3913 + 65536 = 61623 = 0xF0B7.
    QTest::newRow("negative \\u is 16-bit signed")
        << QByteArray("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
    // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00; the reader must join this high and low
    // surrogate into one character.
    QTest::newRow("surrogate pair combines")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("😀");
    QTest::newRow("\\uc0 skips nothing")
        << QByteArray("{\\rtf1\\uc0\\u233 x}") << QStringLiteral("éx");
    QTest::newRow("\\uc2 skips a hex byte and a letter")
        << QByteArray("{\\rtf1\\uc2\\u233\\'65x y}") << QStringLiteral("é y");
    QTest::newRow("\\uc is restored at group end")
        << QByteArray("{\\rtf1{\\uc2\\u233 xx}\\u233?y}") << QStringLiteral("ééy");
    QTest::newRow("a brace ends fallback skipping")
        << QByteArray("{\\rtf1\\uc3\\u233{}abc}") << QStringLiteral("éabc");
    // \tab is taken as the single fallback unit, so no tab appears.
    QTest::newRow("a control word counts as one fallback")
        << QByteArray("{\\rtf1\\u233\\tab x}") << QStringLiteral("éx");
    QTest::newRow("named punctuation")
        << QByteArray("{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << QStringLiteral("—–•‘’“”");
    QTest::newRow("no-break space, soft hyphen, no-break hyphen")
        << QByteArray("{\\rtf1 a\\~b\\-c\\_d}") << QStringLiteral("a\u00A0b\u00ADc\u2011d");
    QTest::newRow("escaped specials")
        << QByteArray("{\\rtf1 \\{a\\}\\\\}") << QStringLiteral("{a}\\");
    QTest::newRow("\\line is a soft break")
        << QByteArray("{\\rtf1 a\\line b}") << QStringLiteral("a\u2028b");
    QTest::newRow("\\tab and a raw tab")
        << QByteArray("{\\rtf1 a\\tab b\tc}") << QStringLiteral("a\tb\tc");
    QTest::newRow("unknown words are ignored")
        << QByteArray("{\\rtf1\\foo\\bar12\\baz-3 x}") << QStringLiteral("x");
    QTest::newRow("\\info and \\stylesheet are skipped")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}x}")
        << QStringLiteral("x");
    QTest::newRow("\\pict and \\object are skipped")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}{\\object{\\*\\objdata 01}{\\result "
                      "r}}b}")
        << QStringLiteral("ab");
    QTest::newRow("\\header and \\footer are skipped")
        << QByteArray("{\\rtf1{\\header h}{\\footerl f}x}") << QStringLiteral("x");
    QTest::newRow("unknown starred destination is skipped")
        << QByteArray("{\\rtf1 a{\\*\\whatever b{c}d}e}") << QStringLiteral("ae");
    QTest::newRow("hyperlink keeps its visible text")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{lien}}}}")
        << QStringLiteral("lien");
    QTest::newRow("field instruction without star is skipped")
        << QByteArray("{\\rtf1{\\field{\\fldinst PAGE}{\\fldrslt 3}}}") << QStringLiteral("3");
    QTest::newRow("\\pntext bullet in a Symbol font is visible, \\pn is not")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\pntext\\f1\\'b7\\tab}{\\*\\pn"
                      "\\pnlvlblt{\\pntxtb\\'b7}}item}")
        << QStringLiteral("•\titem");
    // The explicit length 14 cuts off the final '}', so the trailing group after the document is
    // left open as well as ignored.
    QTest::newRow("text after the outermost group is ignored")
        << QByteArray("{\\rtf1 a}\r\nb{c}", 14) << QStringLiteral("a");
    // The explicit lengths here and in the NUL rows below are needed because constructing from a
    // plain C string would stop at the first NUL byte.
    QTest::newRow("trailing NUL after the document")
        << QByteArray("{\\rtf1 a}\r\n\0", 12) << QStringLiteral("a");
    QTest::newRow("junk before the document is ignored")
        << QByteArray("junk{\\rtf1 a}") << QStringLiteral("a");
    // After the delimiter space, \bin3 skips the raw bytes "x}y", so their '}' does not close the
    // group and " z" remains.
    QTest::newRow("\\bin skips its raw bytes")
        << QByteArray("{\\rtf1 a\\bin3 x}y z}") << QStringLiteral("a z");
    // A count larger than the remaining input simply ends the reading, and the text read so far is
    // kept.
    QTest::newRow("\\bin longer than the input")
        << QByteArray("{\\rtf1 a\\bin99999999 xyz") << QStringLiteral("a");
    // With the table never closed, " ok" is taken as part of a font name, so no text reaches the
    // body.
    QTest::newRow("font table left open takes the rest as a font name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}\\f0 ok") << QString();
    // Here the body's control words end the unclosed table, so the body text is read as normal.
    QTest::newRow("font table left open ends where the body begins")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil Verdana;} \\viewkind4\\uc1\\pard\\f0 5% texte "
                      "\\par suite}}")
        << QStringLiteral("5% texte \nsuite");
    QTest::newRow("only NUL bytes") << QByteArray(1000, '\0') << QString();
    QTest::newRow("missing closing brace")
        << QByteArray("{\\rtf1 abc\\par def") << QStringLiteral("abc\ndef");
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}") << QStringLiteral("a");
    // The overflowing parameter gives no character, but the fallback 'b' is still skipped, leaving
    // "ac".
    QTest::newRow("huge \\u parameter is dropped, fallback still skipped")
        << QByteArray("{\\rtf1 a\\u99999999999 bc}") << QStringLiteral("ac");
    QTest::newRow("NUL bytes inside text are dropped")
        << QByteArray("{\\rtf1 a\0b}", 11) << QStringLiteral("ab");
    // Escaped CR and LF bytes are dropped like raw ones, while the following row shows that an
    // escaped tab is kept.
    QTest::newRow("escaped CR and LF are dropped")
        << QByteArray("{\\rtf1 a\\'0d\\'0ab}") << QStringLiteral("ab");
    QTest::newRow("escaped tab stays a tab between dropped CR and LF")
        << QByteArray("{\\rtf1 a\\'0d\\'09\\'0ab\\'09}") << QStringLiteral("a\tb\t");
    // The escaped tab and CR between two double-byte pairs must not be taken as lead or trail
    // bytes.
    QTest::newRow("escaped tab in a double-byte font stays a tab")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 G;}}\\f0\\'83A\\'09\\'0d\\'83A}")
        << QStringLiteral("ア\tア");
    // The broken escape itself is dropped, and its following letters stay as ordinary text.
    QTest::newRow("broken hex escape is dropped")
        << QByteArray("{\\rtf1 a\\'zq}") << QStringLiteral("azq");
    QTest::newRow("lone backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    // 8233 is 0x2029, the Unicode paragraph separator, which the reader turns into a paragraph
    // break.
    QTest::newRow("\\u8233 ends a paragraph")
        << QByteArray("{\\rtf1 a\\u8233?b}") << QStringLiteral("a\nb");
    // Each \cell adds a tab and \row ends the paragraph, so the trailing tab before "\nc" is
    // expected.
    QTest::newRow("\\cell separates with a tab, \\row ends the line")
        << QByteArray("{\\rtf1 a\\cell b\\cell\\row c}") << QStringLiteral("a\tb\t\nc");
    QTest::newRow("oddities fixture") << readFixture("oddities.rtf")
                                      << QStringLiteral("Texte gras et italique normal\n"
                                                        "é accent\n"
                                                        "Accolades { } et barre \\ fin\u00A0ins"
                                                        "\u00ADcable\u2011tiret\n"
                                                        "ligne\u2028suite\n"
                                                        "après backslash-newline");
    QTest::newRow("code pages fixture") << readFixture("riched20-codepages.rtf")
                                        << QStringLiteral("Café Привет Článek týdne\n日本語 😀 fin");
}

void TestRtfReader::plainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

// Each row pairs RTF with the dumpDocument lines of its paragraphs. As the expected strings show,
// paragraph properties come before '|' and each run is written as [text]{font size attributes}.
void TestRtfReader::formats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("dump");

    // The header defines Verdana as font 0 and default font, and Arial as font 1. The colour table
    // starts with an empty entry, then red as 1 and blue as 2. Rows append a body and the closing
    // brace.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Verdana;}{\\f1 Arial;}}"
                            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("bold on and off")
        << head + "a\\b b\\b0 c}"
        << QStringList{"left|[a]{Verdana 12}[b]{Verdana 12 b}[c]{Verdana 12}"};
    QTest::newRow("\\b0 and \\i0 and \\ulnone")
        << head + "\\b\\i\\ul a\\b0 b\\i0 c\\ulnone d}"
        << QStringList{
               "left|[a]{Verdana 12 b i u}[b]{Verdana 12 i u}[c]{Verdana 12 u}[d]{Verdana 12}"};
    QTest::newRow("\\ulw and \\ul0")
        << head + "\\ulw a\\ul0 b}" << QStringList{"left|[a]{Verdana 12 u}[b]{Verdana 12}"};
    QTest::newRow("\\strike") << head + "\\strike a\\strike0 b}"
                              << QStringList{"left|[a]{Verdana 12 s}[b]{Verdana 12}"};
    // \fs counts half points: 17 gives 8.5, 16 gives 8 and 28 gives 14.
    QTest::newRow("odd half points")
        << head + "\\fs17 a\\fs16 b\\fs28 c}"
        << QStringList{"left|[a]{Verdana 8.5}[b]{Verdana 8}[c]{Verdana 14}"};
    QTest::newRow("font switch") << head + "a\\f1 b\\f0 c}"
                                 << QStringList{"left|[a]{Verdana 12}[b]{Arial 12}[c]{Verdana 12}"};
    QTest::newRow("undefined font number gives no family")
        << head + "\\f7 a}" << QStringList{"left|[a]{12}"};
    // \cf9 lies beyond the table and counts as automatic, the same as \cf0, so c and d merge into
    // one run [cd].
    QTest::newRow("colours; \\cf0 and an undefined colour are automatic")
        << head + "\\cf1 a\\cf2 b\\cf0 c\\cf9 d}"
        << QStringList{"left|[a]{Verdana 12 fg#ff0000}[b]{Verdana 12 fg#0000ff}[cd]{Verdana 12}"};
    // Without a leading empty entry, \cf1 and \highlight1 still index the second listed colour
    // (blue), and index 0 stays automatic even though the first entry holds red.
    QTest::newRow("a colour table whose first entry holds a colour: \\cf0 is still automatic")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl\\red255\\green0\\blue0;\\red0"
               "\\green0\\blue255;}\\cf0 a\\cf1 b\\highlight0 c\\highlight1 d\\cf0\\highlight0 e}")
        << QStringList{"left|[a]{Arial 12}[bc]{Arial 12 fg#0000ff}[d]{Arial 12 fg#0000ff "
                       "bg#0000ff}[e]{Arial 12}"};
    // \fs without a parameter returns to 12 points, the same size as text before any \fs.
    QTest::newRow("text before any \\fs is 12 points, \\fs alone too")
        << head + "a\\fs17 b\\fs c}"
        << QStringList{"left|[a]{Verdana 12}[b]{Verdana 8.5}[c]{Verdana 12}"};
    // Because of \deff1, \plain selects Arial, not font 0.
    QTest::newRow("\\plain resets the size to 12 points and the font to \\deff")
        << QByteArray("{\\rtf1\\deff1{\\fonttbl{\\f0 Verdana;}{\\f1 Arial;}}\\f0\\fs16 a\\plain b}")
        << QStringList{"left|[a]{Verdana 8}[b]{Arial 12}"};
    QTest::newRow("\\upr shows its Unicode half once")
        << head + "a{\\upr{\\b ANSI ?}{\\*\\ud{\\b Unicode \\u937?}}}b}"
        << QStringList{"left|[a]{Verdana 12}[Unicode \u03A9]{Verdana 12 b}[b]{Verdana 12}"};
    QTest::newRow("\\ud outside \\upr is skipped")
        << head + "a{\\*\\ud x}b}" << QStringList{"left|[ab]{Verdana 12}"};
    QTest::newRow("highlight") << head + "\\highlight2 a\\highlight0 b}"
                               << QStringList{"left|[a]{Verdana 12 bg#0000ff}[b]{Verdana 12}"};
    QTest::newRow("a group restores the formatting")
        << head + "a{\\b\\f1\\cf1 b}c}"
        << QStringList{"left|[a]{Verdana 12}[b]{Arial 12 b fg#ff0000}[c]{Verdana 12}"};
    QTest::newRow("\\plain resets characters to the default font")
        << head + "\\f1\\b\\i\\fs30\\cf1 a\\plain b}"
        << QStringList{"left|[a]{Arial 15 b i fg#ff0000}[b]{Verdana 12}"};
    // \pard resets the alignment to left but keeps bold, and the row at 309 shows the reverse for
    // \plain.
    QTest::newRow("\\pard keeps character formatting")
        << head + "\\qc\\b a\\par\\pard b}"
        << QStringList{"center|[a]{Verdana 12 b}", "left|[b]{Verdana 12 b}"};
    QTest::newRow("\\plain keeps paragraph formatting")
        << head + "\\qr\\b a\\plain b}" << QStringList{"right|[a]{Verdana 12 b}[b]{Verdana 12}"};
    QTest::newRow("alignments") << head + "\\qc a\\par\\qr b\\par\\qj c\\par\\ql d\\par\\pard e}"
                                << QStringList{"center|[a]{Verdana 12}", "right|[b]{Verdana 12}",
                                               "justify|[c]{Verdana 12}", "left|[d]{Verdana 12}",
                                               "left|[e]{Verdana 12}"};
    // a takes \qc because \qc is in force at its \par, b is left because \pard comes before its
    // \par, and c stays left.
    QTest::newRow("paragraph takes the alignment in force at its \\par, which lasts to \\pard")
        << head + "a\\qc\\par b\\pard\\par c}"
        << QStringList{"center|[a]{Verdana 12}", "left|[b]{Verdana 12}", "left|[c]{Verdana 12}"};
    // In the dump, '*' marks a line spacing given as a multiple (\slmult1).
    QTest::newRow("WordPad's default paragraph: space after and 1.15 lines")
        << head + "\\pard\\sa200\\sl276\\slmult1 a\\par b}"
        << QStringList{"left sb=0 sa=200 sl=276*|[a]{Verdana 12}",
                       "left sb=0 sa=200 sl=276*|[b]{Verdana 12}"};
    // With \slmult0, a positive \sl is a minimum height (sl=300), and a negative one is an exact
    // height, shown with '!' (sl=360!).
    QTest::newRow("space before; at least and exactly a height")
        << head + "\\sb120 a\\par\\pard\\sl300\\slmult0 b\\par\\pard\\sl-360\\slmult0 c\\par\\pard d}"
        << QStringList{"left sb=120 sa=0|[a]{Verdana 12}", "left sl=300|[b]{Verdana 12}",
                       "left sl=360!|[c]{Verdana 12}", "left|[d]{Verdana 12}"};
    // \tqr, \tqc and \tqdec each apply only to the next \tx, so 7000 falls back to a left stop.
    QTest::newRow("tab stops keep their kinds; a kind serves the next \\tx only")
        << head + "\\tx720\\tqr\\tx4320\\tqc\\tx5000\\tqdec\\tx6000\\tx7000 a\\tab b\\par\\pard c}"
        << QStringList{"left tabs=l720,r4320,c5000,d6000,l7000|[a<tab>b]{Verdana 12}",
                       "left|[c]{Verdana 12}"};
    // The \par inside the group gives a the group's spacing and tab; after the group closes, b
    // gets sa=100 again.
    QTest::newRow("a group restores the paragraph's spacing")
        << head + "\\sa100{\\sa300\\tx500 a\\par}b}"
        << QStringList{"left sb=0 sa=300 tabs=l500|[a]{Verdana 12}",
                       "left sb=0 sa=100|[b]{Verdana 12}"};
    // An empty paragraph keeps the character format in force at its mark, here Arial 8.5, even
    // though \fs28 follows.
    QTest::newRow("empty paragraph keeps its size")
        << head + "\\f1\\fs17\\par\\fs28 x}"
        << QStringList{"left|(empty){Arial 8.5}", "left|[x]{Arial 14}"};
    QTest::newRow("line break stays inside the paragraph")
        << head + "a\\line\\b b\\par}"
        << QStringList{"left|[a<line>]{Verdana 12}[b]{Verdana 12 b}"};
    // Entries written directly in \fonttbl without braces are split at their semicolons.
    QTest::newRow("flat font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 a}")
        << QStringList{"left|[a]{Times 12}"};
    QTest::newRow("font entry closed without semicolon")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil Tahoma}}\\f0 a}")
        << QStringList{"left|[a]{Tahoma 12}"};
    // The \panose and \falt groups inside the entry are not part of the name.
    QTest::newRow("font entry with panose and alternative name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times New "
                      "Roman{\\*\\falt Times};}}\\f0 a}")
        << QStringList{"left|[a]{Times New Roman 12}"};
    QTest::newRow("font name with escaped accent")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 Fran\\'e7aise;}}\\f0 a}")
        << QStringList{"left|[a]{Française 12}"};
    // The run from \fldrslt keeps the underline and colour set inside it, and c goes back to the
    // outer format.
    QTest::newRow("hyperlink result keeps its own format")
        << head + "a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt{\\ul\\cf2 b}}}c}"
        << QStringList{"left|[a]{Verdana 12}[b]{Verdana 12 u fg#0000ff}[c]{Verdana 12}"};
}

void TestRtfReader::formats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, dump);
    QCOMPARE(readDump(rtf), dump);
}

// chopped(4) removes the last four characters, the ".rtf", so the test can add ".rtf" and ".trace"
// to the base name.
void TestRtfReader::traceOfFixture_data()
{
    QTest::addColumn<QString>("fixture");
    for (const QString &name : documentFixtures())
        QTest::newRow(qPrintable(name)) << name.chopped(4);
}

// Lines against the reference file fixtures/<name>, showing the first
// difference. QUORV_REGENERATE=1 rewrites the references (review the diff
// before committing).
static void compareWithReference(const QStringList &lines, const QString &name)
{
    // QUORV_TEST_DATA must be a string literal, because it is joined with "/fixtures/" at compile
    // time.
    const QString refPath = QStringLiteral(QUORV_TEST_DATA "/fixtures/") + name;
    // When the variable is nonzero the file is rewritten first, and the comparison below then
    // passes against the fresh output.
    if (qEnvironmentVariableIntValue("QUORV_REGENERATE")) {
        QFile out(refPath);
        // A failing QVERIFY here returns only from this helper; the calling test has nothing after
        // the call, so it ends as well.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lines.join(u'\n').toUtf8() + '\n');
    }
    QFile ref(refPath);
    QVERIFY2(ref.open(QIODevice::ReadOnly), qPrintable(refPath));
    // trimmed() removes the trailing newline written above, so split does not add an empty last
    // line.
    const QStringList expected = QString::fromUtf8(ref.readAll()).trimmed().split(u'\n');
    const QString diff = quorv::test::lineDifference(lines, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// What the reader did with each fixture, as the trace sink writes it.
void TestRtfReader::traceOfFixture()
{
    QFETCH(QString, fixture);
    test::TraceSink sink;
    // This overload of read sends what it reads to a sink instead of filling a document.
    RtfReader::read(readFixture(fixture + ".rtf"), sink);
    compareWithReference(sink.lines(), fixture + ".trace");
}

void TestRtfReader::dumpOfFixture_data()
{
    // Uses the same row table as traceOfFixture, so each fixture has both a .trace and a .dump
    // reference.
    traceOfFixture_data();
}

// Each fixture's document, every run with every attribute, against its .dump.
void TestRtfReader::dumpOfFixture()
{
    QFETCH(QString, fixture);
    compareWithReference(readDump(readFixture(fixture + ".rtf")), fixture + ".dump");
}

void TestRtfReader::plainTextIsTheDocumentsText_data()
{
    QTest::addColumn<QString>("fixture");
    // Unlike the rows of traceOfFixture, these names keep their ".rtf", because readFixture takes
    // them as they are.
    for (const QString &name : test::fixtureNames(QStringLiteral("*.rtf")))
        QTest::newRow(qPrintable(name)) << name;
}

// The text alone (what quorv-rtf text prints) is the text of the document
// that the same reading fills.
void TestRtfReader::plainTextIsTheDocumentsText()
{
    QFETCH(QString, fixture);
    const QByteArray rtf = readFixture(fixture);
    // plainText ends its last paragraph with a newline, while blockText has none, hence the added
    // '\n'.
    QCOMPARE(RtfReader::plainText(rtf), readText(rtf) + u'\n');
}

void TestRtfReader::splicedSheet_data()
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
void TestRtfReader::splicedSheet()
{
    // Builds the heading by reading a small RTF and writing it back with RtfWriter, so the sheet
    // starts in the writer's own form.
    QFETCH(bool, rewriteBetweenSplices);
    QFETCH(QString, secondNameFont);
    QTextDocument doc;
    RtfReader::read(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "verdana;}}\r\n\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs28 JEU - PERSO\\par\r\n"
        "\\pard\\fs16\\par\r\n}\r\n",
        &doc);
    QByteArray sheet = RtfWriter::write(&doc);
    // The two descriptions are spliced in order, each under its name.
    for (const auto &[name, file] : {std::pair{"BOULE DE FEU", "desc-boule-de-feu.rtf"},
                                     std::pair{"Soins", "desc-soins.rtf"}}) {
        // The fixture bytes become a QString one byte per character through Latin-1.
        sheet = quorv::sheet::spliceSpell(sheet, QString::fromLatin1(name),
                                          QString::fromLatin1(readFixture(file)));
        // When this is true, each splice is read and written again, so the next splice meets the
        // writer's font table instead of the previous description's.
        if (rewriteBetweenSplices) {
            RtfReader::read(sheet, &doc);
            sheet = RtfWriter::write(&doc);
            QVERIFY(sheet.endsWith("}\r\n"));
        }
    }
    // The expected dump holds a single heading, so each read into doc replaces what the document
    // held before.
    RtfReader::read(sheet, &doc);
    // The sheet's last paragraph mark and the splice's "\par" leave an empty
    // paragraph before each name; the name keeps the space before "\plain".
    const QStringList expected{
        "center|[JEU - PERSO]{verdana 14 b}",
        "left|(empty){verdana 8 b}",
        "left|(empty){verdana 8 b}",
        "left|[BOULE DE FEU ]{verdana 8 b}",
        "center|[Boule de feu]{Verdana 10 b fg#ff0000}",
        "left|[Portée : 30 m<tab>Dégâts : 6d6]{Courier New 8.5}",
        "left|[Jet de réflexes]{Courier New 8.5 i fg#0000ff}[ pour la moitié.]{Courier New 8.5}",
        "left|(empty){Courier New 8.5}",
        "left|[Soins ]{" + secondNameFont + " 8 b}",
        "right|[Soins légers]{Arial 12 u fg#008000}",
        "left|[Rend 1d8 points de vie — “sans effort”.]{Times New Roman 8.5}",
    };
    // lineDifference gives an empty string when the lists match, and otherwise a text shown as the
    // failure message.
    const QString diff = quorv::test::lineDifference(dumpDocument(doc), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Reading what the box writes gives the same sheet, and it ends as the next splice needs.
    const QByteArray written = RtfWriter::write(&doc);
    QVERIFY(written.startsWith("{\\rtf1"));
    QVERIFY(written.endsWith("}\r\n"));
    QTextDocument again;
    RtfReader::read(written, &again);
    QCOMPARE(dumpDocument(again), expected);
    // Writing the reread document must give the same bytes, so reading followed by writing does
    // not change the output any further.
    QCOMPARE(RtfWriter::write(&again), written);
}

void TestRtfReader::splicedHeaderWordsGiveNoText()
{
    // A second document's header in the body, with generator and colour table.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard a\\par"
        "\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1036{\\fonttbl{\\f0\\fnil"
        "\\fcharset0 Tahoma;}}\r\n{\\colortbl ;\\red1\\green2\\blue3;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\f0\\fs20 "
        "b\\par\r\n}\r\n";
    QTextDocument doc;
    // The document sink fills doc while the trace sink records the reader's events and passes them
    // on to it.
    RtfDocumentSink filler(&doc);
    test::TraceSink sink(&filler);
    RtfReader::read(rtf, sink);
    // finish() is called after read returns, and the dump is taken only after that.
    filler.finish();
    const QStringList &trace = sink.lines();
    // The header words in the body must add no text, and the font 0 they redefine as Tahoma
    // applies to b.
    QCOMPARE(dumpDocument(doc), (QStringList{"left|[a]{Arial 12}", "left|[b]{Tahoma 10}"}));
    QVERIFY2(trace.contains("font 0 = Tahoma (cp1252)"), qPrintable(trace.join(u'\n')));
}

// Each row pairs a hostile input with a substring the read text must contain. The test checks only
// that and a size bound, not the exact text.
void TestRtfReader::pathological_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("mustContain");

    QTest::newRow("100000 nested groups")
        << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}"
        << QStringLiteral("deep");
    // The input holds 2000 unclosed groups, beyond the nesting cap named in the row; x and y must
    // still appear.
    QTest::newRow("nesting past the cap keeps formatting of the cap")
        << QByteArray("{\\rtf1 ") + QByteArray(2000, '{') + "\\b x\\b0 y" << QStringLiteral("xy");
    QTest::newRow("100000 opening braces only")
        << QByteArray("{\\rtf1 ok") + QByteArray(100000, '{') << QStringLiteral("ok");
    QTest::newRow("100000 closing braces")
        << QByteArray("{\\rtf1 ok") + QByteArray(100000, '}') << QStringLiteral("ok");
    // 2147483647 is the largest 32-bit signed count, far beyond the input.
    QTest::newRow("\\bin with the largest count")
        << QByteArray("{\\rtf1 ok\\bin2147483647 ") << QStringLiteral("ok");
    // A negative count skips nothing, so "k" is read after the delimiter space, giving "ok".
    QTest::newRow("\\bin with a negative count")
        << QByteArray("{\\rtf1 o\\bin-5 k}") << QStringLiteral("ok");
    QTest::newRow("huge numeric parameters")
        << QByteArray("{\\rtf1\\fs99999999999999999999\\li-99999999999999\\cf99999999999 "
                      "\\highlight-7\\uc99999999999 \\f-2147483648 ok}")
        << QStringLiteral("ok");
    // Builds 20000 numbered entries in a loop, and \f19999 then selects the last one.
    QByteArray manyFonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 20000; ++i)
        manyFonts += "{\\f" + QByteArray::number(i) + " F" + QByteArray::number(i) + ";}";
    QTest::newRow("20000 font definitions") << manyFonts + "}\\f19999 ok}" << QStringLiteral("ok");
    // Each ';' ends an empty entry, so \cf99999 lies inside the table.
    QTest::newRow("100000 colour entries")
        << QByteArray("{\\rtf1{\\colortbl") + QByteArray(100000, ';') + "}\\cf99999 ok}"
        << QStringLiteral("ok");
    QTest::newRow("very long control word")
        << QByteArray("{\\rtf1\\") + QByteArray(100000, 'x') + " ok}" << QStringLiteral("ok");
    QTest::newRow("very long digit string")
        << QByteArray("{\\rtf1\\fs") + QByteArray(100000, '9') + " ok}" << QStringLiteral("ok");
    QTest::newRow("many \\u with large \\uc skip each other")
        << QByteArray("{\\rtf1\\uc16") + QByteArray(3000, 'x').replace("x", "\\u233") + "}ok"
        << QString(QChar(0xE9));
    // "p\np" requires at least two paragraphs to come out of the 20000.
    QTest::newRow("many paragraphs")
        << QByteArray("{\\rtf1 ") + QByteArray("p\\par ").repeated(20000) + "}"
        << QStringLiteral("p\np");
}

void TestRtfReader::pathological()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, mustContain);
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    const QString text = blockText(doc);
    // Bounds the output by the input size, so no input can produce more characters than it has
    // bytes.
    QVERIFY2(text.size() <= rtf.size(), "the text cannot be longer than its source");
    // On failure, only the first 200 characters are shown.
    QVERIFY2(text.contains(mustContain), qPrintable(text.left(200)));
}

void TestRtfReader::everyPrefixOfAFixtureReads_data()
{
    QTest::addColumn<QString>("fixture");
    // These names keep their ".rtf" for readFixture.
    for (const QString &name : documentFixtures())
        QTest::newRow(qPrintable(name)) << name;
}

// A description cut anywhere (a truncated database field) still reads, and
// never gives more paragraphs than the whole.
void TestRtfReader::everyPrefixOfAFixtureReads()
{
    QFETCH(QString, fixture);
    const QByteArray whole = readFixture(fixture);
    QVERIFY(!whole.isEmpty());
    QTextDocument full;
    RtfReader::read(whole, &full);
    // n runs from 0 to the full size inclusive, so both the empty input and the whole file are
    // read. This makes one read per byte of the fixture.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        QTextDocument doc;
        RtfReader::read(whole.left(n), &doc);
        // The failure message gives the prefix length n that produced too many blocks.
        QVERIFY2(doc.blockCount() <= full.blockCount(), qPrintable(QString::number(n)));
    }
}

void TestRtfReader::crashRegressions_data()
{
    QTest::addColumn<QString>("fixture");
    const QStringList crashes = test::fixtureNames(QStringLiteral("crash-*.rtf"));
    // Failing here flags a missing crash-* fixture set instead of silently running zero rows.
    QVERIFY(!crashes.isEmpty());
    for (const QString &name : crashes)
        QTest::newRow(qPrintable(name)) << name;
}

// Inputs that once crashed the reader (found by fuzzing): they must read,
// and what is read must write and read back to the same document.
void TestRtfReader::crashRegressions()
{
    QFETCH(QString, fixture);
    const QByteArray bytes = readFixture(fixture);
    QTextDocument doc;
    RtfReader::read(bytes, &doc);
    // A result that reads back the same must first be written as a complete document, which the
    // check below requires.
    const QByteArray written = RtfWriter::write(&doc);
    QVERIFY(written.startsWith("{\\rtf1") && written.endsWith("}\r\n"));
    QTextDocument again;
    RtfReader::read(written, &again);
    // The first reread is compared by text only, but the second write must match the first byte
    // for byte.
    QCOMPARE(blockText(again), blockText(doc));
    QCOMPARE(RtfWriter::write(&again), written);
}

void TestRtfReader::looksLikeRtf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("RichEdit header") << QByteArray("{\\rtf1\\ansi") << true;
    // Leading white space before "{\rtf" is accepted, but a group without \rtf is not, as the last
    // row shows.
    QTest::newRow("leading white space") << QByteArray(" \r\n{\\rtf1") << true;
    QTest::newRow("plain text") << QByteArray("<vide>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a group that is not RTF") << QByteArray("{\\b x}") << false;
}

void TestRtfReader::looksLikeRtf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QCOMPARE(RtfReader::looksLikeRtf(bytes), rtf);
}

// Runs the tests under a QCoreApplication without any GUI application object.
QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtf_reader.moc"
