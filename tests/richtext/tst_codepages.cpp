/*
 * Checks the code page layer the RTF reader and writer rely on: decoding bytes of a given code
 * page to text, mapping \fcharset numbers and font names to code pages, finding the cp1252 byte of
 * a character, turning stored text into the bytes the reader takes, and round-tripping symbol-font
 * glyph codes. Each check is table-driven: a _data slot adds named rows of columns, and the slot
 * of the same name fetches one row at a time and compares a single call against it.
 */
#include "richtext/codepages.h"
#include "richtext/rtf_bytes.h"

#include <QtTest>

using namespace quorv;

class TestCodepages : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void charsets_data();
    void charsets();
    void toAnsi_data();
    void toAnsi();
    void rtfBytesOfStoredText_data();
    void rtfBytesOfStoredText();
    void symbolFonts_data();
    void symbolFonts();
    void everyGlyphWritesBackToItsCode_data();
    void everyGlyphWritesBackToItsCode();
};

void TestCodepages::decode_data()
{
    QTest::addColumn<int>("codepage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Rows run from single-byte Windows, DOS and Mac pages through the symbol-font pages to the
    // double-byte East Asian pages, including a lead byte with no trail.
    QTest::newRow("cp1252 punctuation") << 1252 << QByteArray("\x80\x85\x93\x94\x9c") << "€…“”œ";
    QTest::newRow("cp1252 hole reads as C1 control") << 1252 << QByteArray("\x81") << "\u0081";
    QTest::newRow("cp1250 Czech") << 1250 << QByteArray("\xc8l\xe1nek") << "Článek";
    QTest::newRow("cp1251 Russian") << 1251 << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << "Привет";
    QTest::newRow("cp1253 Greek") << 1253 << QByteArray("\xe1\xe2\xe3") << "αβγ";
    QTest::newRow("cp1255 Hebrew") << 1255 << QByteArray("\xf9\xec\xe5\xed") << "שלום";
    QTest::newRow("cp874 Thai") << 874 << QByteArray("\xa1") << "ก";
    QTest::newRow("cp437 box drawing") << 437 << QByteArray("\xc9\xcd\xbb") << "╔═╗";
    QTest::newRow("Mac Roman") << 10000 << QByteArray("\x8e\xa5") << "é•";
    QTest::newRow("Symbol glyphs: bullet, Alpha, alpha, infinity, degree, arrow, pi")
        << int(codepage::Symbol) << QByteArray("\xb7\x41\x61\xa5\xb0\xae\x70")
        << "\u2022\u0391\u03B1\u221E\u00B0\u2192\u03C0";
    QTest::newRow("Symbol digits, punctuation and the tab stay")
        << int(codepage::Symbol) << QByteArray("1+2=3\t(x)") << "1+2=3\t(\u03BE)";
    // A code the page leaves without a glyph decodes as U+FFFD rather than being dropped.
    QTest::newRow("Symbol code with no glyph")
        << int(codepage::Symbol) << QByteArray("\x80") << "\uFFFD";
    QTest::newRow("Wingdings bullets, check mark and a pencil beyond the BMP")
        << int(codepage::Wingdings) << QByteArray("\x9f\xa7\xd8\xfc\x21")
        << "\u2022\u25AA\u2B9A\u2714\U0001F589";
    QTest::newRow("Webdings keeps its glyph codes")
        << int(codepage::SymbolBytes) << QByteArray("\xb7\x41") << "\u00B7A";
    QTest::newRow("cp932 kanji and half-width kana") << 932 << QByteArray("\x93\xfa\xb1") << "日ｱ";
    QTest::newRow("cp932 lead without trail") << 932 << QByteArray("a\x93") << "a\uFFFD";
    // The lead byte alone turns into U+FFFD, and the control byte after it is still decoded as
    // itself rather than taken as a trail byte.
    QTest::newRow("cp932 lead before a control byte")
        << 932 << QByteArray("\x93\x0a") << "\uFFFD\n";
    QTest::newRow("cp936 Chinese") << 936 << QByteArray("\xd6\xd0\xce\xc4") << "中文";
    QTest::newRow("cp949 Korean") << 949 << QByteArray("\xc7\xd1\xb1\xdb") << "한글";
    QTest::newRow("cp950 Traditional Chinese") << 950 << QByteArray("\xa4\xa4\xa4\xe5") << "中文";
    // 777 is just a number no table knows; the expected text is what cp1252 gives.
    QTest::newRow("unknown code page reads as cp1252") << 777 << QByteArray("\xe9") << "é";
}

void TestCodepages::decode()
{
    QFETCH(int, codepage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // out starts with ">" so the comparison also proves decode appends to what out already holds
    // instead of replacing it.
    QString out = QStringLiteral(">");
    codepage::decode(codepage, bytes, out);
    QCOMPARE(out, u'>' + text);
}

void TestCodepages::charsets_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("codepage");
    // Each pair is a charset number and the code page it should give; 0 stands for no code page,
    // as charset 1 and 999 show.
    const std::pair<int, int> table[] = {
        {0, 1252},   {2, 42},     {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},
        {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
        {222, 874},  {238, 1250}, {255, 437},  {1, 0},      {999, 0}};
    for (const auto &[charset, cp] : table)
        QTest::newRow(qPrintable(QStringLiteral("fcharset%1").arg(charset))) << charset << cp;
}

void TestCodepages::charsets()
{
    QFETCH(int, charset);
    QFETCH(int, codepage);
    QCOMPARE(codepage::forCharset(charset), codepage);
    // Only a nonzero answer has to be a page isKnown accepts.
    if (codepage)
        QVERIFY(codepage::isKnown(codepage));
}

void TestCodepages::toAnsi_data()
{
    QTest::addColumn<int>("unicode");
    QTest::addColumn<int>("byte");
    QTest::newRow("ASCII letter") << int('A') << int('A');
    QTest::newRow("e acute") << 0xE9 << 0xE9;
    QTest::newRow("euro") << 0x20AC << 0x80;
    QTest::newRow("left double quote") << 0x201C << 0x93;
    QTest::newRow("oe ligature") << 0x153 << 0x9C;
    QTest::newRow("c acute has no byte") << 0x107 << 0;
    QTest::newRow("Cyrillic has no byte") << 0x41F << 0;
    // These two rows contrast C1 controls: one whose byte cp1252 leaves unused maps back to
    // itself, while U+0080 gets 0 because cp1252 gives byte 0x80 to the euro.
    QTest::newRow("C1 control of a cp1252 hole") << 0x81 << 0x81;
    QTest::newRow("C1 control of a used byte has none") << 0x80 << 0;
}

void TestCodepages::toAnsi()
{
    QFETCH(int, unicode);
    QFETCH(int, byte);
    // toAnsi takes a single UTF-16 unit and answers 0 when cp1252 has no byte for it.
    QCOMPARE(int(codepage::toAnsi(char16_t(unicode))), byte);
}

void TestCodepages::rtfBytesOfStoredText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII and RTF words stay as they are")
        << "{\\rtf1 \\'e9\\b x}" << QByteArray("{\\rtf1 \\'e9\\b x}");
    QTest::newRow("cp1252 characters become their bytes")
        << "Élodie € œ" << QByteArray("\xc9lodie \x80 \x9c");
    QTest::newRow("others become \\u escapes with a signed value")
        << "ć 語" << QByteArray("\\u263? \\u-30050?");
    // U+1F600 is the surrogate pair D83D DE00: 55357 − 65536 = −10179 and 56832 − 65536 = −8704,
    // one escape each.
    QTest::newRow("a character beyond the BMP is two escapes")
        << "😀" << QByteArray("\\u-10179?\\u-8704?");
}

// A stored description (text) to the bytes the reader takes: the sheet
// splices names typed in any script into RTF held as text.
void TestCodepages::rtfBytesOfStoredText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toRtfBytes(text), bytes);
}

void TestCodepages::symbolFonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("charsetCodepage");
    QTest::addColumn<int>("codepage");
    // The rows show the name choosing among Symbol, Wingdings and SymbolBytes whether the charset
    // page is 42 or 0, names matched without regard to case, a Western page overriding a symbol
    // name, and a text font with no charset giving 0.
    QTest::newRow("Symbol in the symbol charset") << "Symbol" << 42 << int(codepage::Symbol);
    QTest::newRow("any font in the symbol charset draws as Symbol")
        << "Euclid Symbol" << 42 << int(codepage::Symbol);
    QTest::newRow("Wingdings in the symbol charset")
        << "Wingdings" << 42 << int(codepage::Wingdings);
    QTest::newRow("Wingdings without a charset") << "Wingdings" << 0 << int(codepage::Wingdings);
    QTest::newRow("Symbol without a charset, any case") << "SYMBOL" << 0 << int(codepage::Symbol);
    QTest::newRow("Wingdings 2 keeps its codes")
        << "Wingdings 2" << 42 << int(codepage::SymbolBytes);
    QTest::newRow("Webdings keeps its codes") << "Webdings" << 0 << int(codepage::SymbolBytes);
    QTest::newRow("Symbol with a Western charset reads letters") << "Symbol" << 1252 << 1252;
    QTest::newRow("a text font without a charset") << "Arial" << 0 << 0;
}

void TestCodepages::symbolFonts()
{
    QFETCH(QString, name);
    QFETCH(int, charsetCodepage);
    QFETCH(int, codepage);
    QCOMPARE(codepage::forFont(name, charsetCodepage), codepage);
}

void TestCodepages::everyGlyphWritesBackToItsCode_data()
{
    QTest::addColumn<int>("codepage");
    QTest::newRow("Symbol") << int(codepage::Symbol);
    QTest::newRow("Wingdings") << int(codepage::Wingdings);
    QTest::newRow("Webdings") << int(codepage::SymbolBytes);
}

// What a glyph code reads as gives a glyph code that reads the same again.
void TestCodepages::everyGlyphWritesBackToItsCode()
{
    QFETCH(int, codepage);
    int mapped = 0;
    // Every code from 0x20 to 0xFF is decoded alone; a code with no glyph must also give -1 back
    // from toGlyph, and any other must give a code that decodes to the same text.
    for (int b = 0x20; b < 0x100; ++b) {
        QString text;
        codepage::decode(codepage, QByteArray(1, char(b)), text);
        // toUcs4 joins a surrogate pair into one code point, so a pictogram beyond the BMP is
        // looked up whole; value(0) yields 0 when decode wrote nothing.
        const char32_t c = text.toUcs4().value(0);
        if (c == 0xFFFD) {
            QCOMPARE(codepage::toGlyph(codepage, c), -1);
            continue;
        }
        const int glyph = codepage::toGlyph(codepage, c);
        QVERIFY2(glyph >= 0, qPrintable(QString::number(b, 16)));
        QString again;
        codepage::decode(codepage, QByteArray(1, char(glyph)), again);
        // Text, not the byte, is compared, because two codes showing the same glyph may write back
        // as either of them.
        QCOMPARE(again, text);
        ++mapped;
    }
    // More than 150 of the 224 codes must map, so a table that turns nearly everything into U+FFFD
    // cannot pass.
    QVERIFY(mapped > 150);
}

QTEST_GUILESS_MAIN(TestCodepages)
#include "tst_codepages.moc"
