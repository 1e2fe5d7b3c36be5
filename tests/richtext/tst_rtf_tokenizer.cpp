/*
 * Checks the RTF tokenizer by turning each token of an input into one readable string and
 * comparing that list with a table of expected strings. tokens_data() supplies the rows, and
 * tokens() fetches one row and runs the namespace helper on it. The helper pulls tokens until End,
 * so a row's expected list is the whole token stream of its input.
 */
#include "richtext/rtf_tokenizer.h"

#include <QtTest>

using namespace quorv;

namespace
{

// The tokens of input as one readable line each.
QStringList tokens(const QByteArray &input)
{
    QStringList out;
    RtfTokenizer tok(input);
    // The guard caps the loop at 10000 tokens, so a tokenizer that never returns End ends with
    // "(no end)" instead of hanging the test.
    for (int guard = 0; guard < 10000; ++guard) {
        const RtfToken t = tok.next();
        switch (t.kind) {
        case RtfToken::End:
            return out;
        case RtfToken::GroupOpen:
            out << QStringLiteral("{");
            break;
        case RtfToken::GroupClose:
            out << QStringLiteral("}");
            break;
        case RtfToken::Word:
            // The parameter is printed only when hasParam is set, which is how "\bin x" is shown
            // as plain "\bin" with no digits.
            out << u'\\' + QString::fromLatin1(t.name) +
                       (t.hasParam ? QString::number(t.param) : QString());
            break;
        case RtfToken::Symbol:
            out << QStringLiteral("sym:") + (t.symbol == '\n' ? QStringLiteral("newline")
                                                              : QString(QLatin1Char(t.symbol)));
            break;
        case RtfToken::HexByte:
            // The byte is printed as two lowercase hex digits padded with zero, so an input of
            // \'C0 is shown as "hex:c0".
            out << QStringLiteral("hex:%1").arg(t.param, 2, 16, QLatin1Char('0'));
            break;
        case RtfToken::Text:
            out << QStringLiteral("text:") + QString::fromLatin1(t.name);
            break;
        case RtfToken::Binary:
            // The payload is shown as hex so that braces and backslashes inside it cannot pass for
            // tokens: the payload "{}\" becomes 7b7d5c.
            out << QStringLiteral("bin:") + QString::fromLatin1(t.name.toByteArray().toHex());
            break;
        }
    }
    out << QStringLiteral("(no end)");
    return out;
}

} // namespace

class TestRtfTokenizer : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
};

void TestRtfTokenizer::tokens_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("RichEdit header words run together")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0 x}")
        << QStringList{"{", "\\rtf1", "\\ansi", "\\ansicpg1252", "\\deff0", "text:x", "}"};
    QTest::newRow("the delimiting space belongs to the word, a second one is text")
        << QByteArray("\\b  x") << QStringList{"\\b", "text: x"};
    QTest::newRow("negative parameter")
        << QByteArray("\\u-10179?") << QStringList{"\\u-10179", "text:?"};
    QTest::newRow("a minus without digits is text")
        << QByteArray("\\li-x") << QStringList{"\\li", "text:-x"};
    // 99999999999999 is above 2147483647, so it clamps to INT_MAX, and the negative one clamps to
    // INT_MIN. The spaces after them are taken as delimiters and give no text.
    QTest::newRow("parameter saturates at 32 bits")
        << QByteArray("\\fs99999999999999 \\fs-99999999999999 ")
        << QStringList{"\\fs2147483647", "\\fs-2147483648"};
    // The word is 40 letters followed by 1. Only 32 letters are kept, the other 8 are not turned
    // into text, and the parameter 1 still attaches.
    QTest::newRow("names are cut at 32 letters") << QByteArray("\\") + QByteArray(40, 'a') + "1 "
                                                 << QStringList{"\\" + QString(32, u'a') + "1"};
    QTest::newRow("hex bytes, upper and lower case")
        << QByteArray("\\'e9\\'C0") << QStringList{"hex:e9", "hex:c0"};
    // "zq" is not hex, so the escape is dropped and its two letters become text. The trailing \'4
    // has only one digit and gives no token.
    QTest::newRow("broken hex escape is dropped")
        << QByteArray("\\'zq\\'4") << QStringList{"text:zq"};
    QTest::newRow("control symbols")
        << QByteArray("\\~\\-\\_\\{\\}\\\\\\*")
        << QStringList{"sym:~", "sym:-", "sym:_", "sym:{", "sym:}", "sym:\\", "sym:*"};
    QTest::newRow("backslash before CR or LF")
        << QByteArray("a\\\r\nb\\\nc")
        << QStringList{"text:a", "sym:newline", "text:b", "sym:newline", "text:c"};
    // The length 6 is given explicitly because the literal contains a NUL, which would otherwise
    // end the byte array after "b".
    QTest::newRow("raw CR, LF and NUL split and vanish")
        << QByteArray("a\r\nb\0c", 6) << QStringList{"text:a", "text:b", "text:c"};
    QTest::newRow("tab is text") << QByteArray("a\tb") << QStringList{"text:a\tb"};
    QTest::newRow("\\bin payload is taken raw")
        << QByteArray("\\bin3 {}\\x") << QStringList{"\\bin3", "bin:7b7d5c", "text:x"};
    QTest::newRow("\\bin payload cut at the end of input")
        << QByteArray("\\bin100 ab") << QStringList{"\\bin100", "bin:6162"};
    QTest::newRow("\\bin without parameter has no payload")
        << QByteArray("\\bin x") << QStringList{"\\bin", "text:x"};
    QTest::newRow("lone backslash at the end") << QByteArray("x\\") << QStringList{"text:x"};
    QTest::newRow("8-bit bytes are text") << QByteArray("caf\xe9") << QStringList{"text:caf\u00e9"};
}

void TestRtfTokenizer::tokens()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    // The :: prefix picks the namespace helper, since the member slot tokens() would otherwise
    // hide it.
    QCOMPARE(::tokens(input), expected);
}

QTEST_GUILESS_MAIN(TestRtfTokenizer)
#include "tst_rtf_tokenizer.moc"
