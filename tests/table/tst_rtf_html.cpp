/*
 * Checks that RTF stored in the catalogue becomes HTML from a fixed set of elements. Each
 * html_data row passes a document to ofStoredRtf and compares the whole output byte for byte. The
 * second test feeds every byte value through it and scans the result for any tag the writer does
 * not produce.
 */
#include "richtext/rtf_html_sink.h"

#include <QTest>

using quorv::RtfHtmlSink;

// The codec's HTML writing: formats as classes and data attributes, and every
// character of a description escaped.
class TstRtfHtml : public QObject
{
    Q_OBJECT
private slots:
    void html_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QByteArray>("html");
        // Every row starts from this header: font 0 is Arial, font 1 is Symbol (charset 2), and
        // colour 1 is pure red, which the colour row expects as data-c="ff0000". Each row closes
        // the header's group with its final "}".
        const QString head = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 "
                                            "Symbol;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0 ");
        QTest::newRow("plain text")
            << head + "Boule de feu\\par}" << QByteArray("<p>Boule de feu</p>");
        QTest::newRow("bold, italic, underline")
            << head + "{\\b gras} {\\i pench\\'e9} {\\ul soulign\\'e9}\\par}"
            << QByteArray("<p><span class=\"b\">gras</span> <span class=\"i\">penché</span> "
                          "<span class=\"u\">souligné</span></p>");
        QTest::newRow("colour as a data attribute")
            << head + "{\\cf1 rouge}\\par}"
            << QByteArray("<p><span data-c=\"ff0000\">rouge</span></p>");
        QTest::newRow("centred and right-aligned paragraphs")
            << head + "\\qc centre\\par\\pard\\qr droite\\par}"
            << QByteArray("<p class=\"ac\">centre</p><p class=\"ar\">droite</p>");
        QTest::newRow("a Symbol bullet is a bullet, its list indented")
            << head + "\\fi-360\\li720{\\f1\\'b7}\\tab puce\\par}"
            << QByteArray("<p class=\"n2 hang\">\xe2\x80\xa2 puce</p>");
        // RTF \fs counts half-points, so 40 and 14 mean 20 and 7 points. The expected classes only
        // show that large and small type land in different steps.
        QTest::newRow("large and small type in steps")
            << head + "{\\fs40 titre} {\\fs14 note}\\par}"
            << QByteArray("<p><span class=\"z4\">titre</span> <span class=\"z1\">note</span></p>");
        QTest::newRow("a soft line break")
            << head + "un\\line deux\\par}" << QByteArray("<p>un<br>deux</p>");
        QTest::newRow("an empty paragraph keeps its place")
            << head + "\\par fin\\par}" << QByteArray("<p class=\"e\"></p><p>fin</p>");
        QTest::newRow("markup in the text is text")
            << head + "<script>alert(1)</script> <img src=x onerror=alert(2)>\\par}"
            << QByteArray("<p>&lt;script&gt;alert(1)&lt;/script&gt; &lt;img src=x "
                          "onerror=alert(2)&gt;</p>");
        QTest::newRow("quotes and ampersands are references")
            << head + "\"a\" & 'b'\\par}" << QByteArray("<p>&quot;a&quot; &amp; &#39;b&#39;</p>");
        QTest::newRow("a javascript: link field is its shown text only")
            << head + "{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(3)\"}{\\fldrslt "
                      "cliquez}}\\par}"
            << QByteArray("<p>cliquez</p>");
        QTest::newRow("control characters are left out")
            << head + "a\\u1?b\\u31?c\\u127?d\\par}" << QByteArray("<p>abcd</p>");
    }
    void html()
    {
        QFETCH(QString, rtf);
        QFETCH(QByteArray, html);
        QCOMPARE(RtfHtmlSink::ofStoredRtf(rtf), html);
    }

    // Whatever the bytes, the HTML never opens an element the writer does not write.
    void onlyItsOwnElements()
    {
        QByteArray rtf("{\\rtf1 ");
        for (int c = 1; c < 256; ++c)
            if (c != '{' && c != '}' && c != '\\')
                rtf += char(c);
        rtf += " \\'3c\\'3e\\u60?\\u62?\\par}";
        const QByteArray html = RtfHtmlSink::ofStoredRtf(QString::fromLatin1(rtf));
        qsizetype at = 0;
        while ((at = html.indexOf('<', at)) >= 0) {
            // Six bytes are enough to tell "</span" from the other tags. ++at steps past this '<'
            // so the next search moves on.
            const QByteArray tag = html.mid(at, 6);
            QVERIFY2(tag.startsWith("<p") || tag.startsWith("</p>") || tag.startsWith("<span") ||
                         tag.startsWith("</span") || tag.startsWith("<br>"),
                     tag.constData());
            ++at;
        }
        // The four entities in a row come from the escaped forms at the end. They show that both
        // escape kinds are decoded and then written out as references.
        QVERIFY(html.contains("&lt;&gt;&lt;&gt;"));
    }
};

QTEST_GUILESS_MAIN(TstRtfHtml)
#include "tst_rtf_html.moc"
