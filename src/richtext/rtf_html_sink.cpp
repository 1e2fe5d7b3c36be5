/*
 * Turns the runs and paragraph ends that the RTF reader sends into a closed set of HTML. text()
 * wraps each formatted run in a span with class names and colour data attributes, escapes its
 * characters and adds it to m_paragraph. paragraphEnd() wraps that buffer in a p element with
 * alignment and indent classes, appends it to m_html and clears the buffer for the next paragraph.
 * ofStoredRtf runs one whole reading through a new sink.
 */
#include "richtext/rtf_html_sink.h"

#include "richtext/rtf_bytes.h"
#include "richtext/rtf_reader.h"

#include <algorithm>

namespace quorv
{

namespace
{

void appendHex(QByteArray &html, QRgb colour)
{
    // Only the low 24 bits, zero-padded to six digits, so alpha is dropped: qRgb(0, 0, 255) gives
    // 0000ff.
    html += QByteArray::number(colour & 0xffffff, 16).rightJustified(6, '0');
}

// Sizes fall in a few steps: the page keeps its own type, and a description's
// large title or small note stays large or small.
const char *sizeClass(std::int32_t halfPoints)
{
    // The value is in half-points, so 16 is 8 pt. Sizes from 17 to 27 half-points get no class and
    // take the page's own size.
    if (halfPoints <= 16)
        return "z1";
    if (halfPoints >= 36)
        return "z4";
    if (halfPoints >= 28)
        return "z3";
    return nullptr;
}

} // namespace

void RtfHtmlSink::appendEscaped(QByteArray &html, QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t') {
            kept += QLatin1Char(' ');
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0xfeff) {
            continue; // nothing to show, and nothing a browser should see
        } else {
            kept += c;
        }
    }
    // Escaping works on UTF-8 bytes. The five special characters are ASCII, so no byte of a
    // multibyte sequence can match them.
    const QByteArray utf8 = kept.toUtf8();
    html.reserve(html.size() + utf8.size() + 16);
    for (const char c : utf8) {
        switch (c) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            html += c;
        }
    }
}

void RtfHtmlSink::text(QStringView text, const RtfCharStyle &style)
{
    QByteArray classes;
    auto add = [&classes](const char *c) {
        if (!classes.isEmpty())
            classes += ' ';
        classes += c;
    };
    if (style.bold)
        add("b");
    if (style.italic)
        add("i");
    if (style.underline)
        add("u");
    if (style.strikeOut)
        add("s");
    if (const char *size = sizeClass(style.halfPoints))
        add(size);
    // A run with no class and no colour is written without a span.
    const bool plain = classes.isEmpty() && !style.hasForeground && !style.hasBackground;
    if (!plain) {
        m_paragraph += "<span";
        if (!classes.isEmpty())
            m_paragraph += " class=\"" + classes + '"';
        if (style.hasForeground) {
            m_paragraph += " data-c=\"";
            appendHex(m_paragraph, style.foreground);
            m_paragraph += '"';
        }
        if (style.hasBackground) {
            m_paragraph += " data-h=\"";
            appendHex(m_paragraph, style.background);
            m_paragraph += '"';
        }
        m_paragraph += '>';
    }
    // A soft line break stays a line break.
    qsizetype from = 0;
    // i runs to one past the end so that the last piece is written too: "a", separator, "b" gives
    // a<br>b, and a text that is only a separator gives two empty pieces around one <br>.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QChar::LineSeparator) {
            appendEscaped(m_paragraph, text.mid(from, i - from));
            if (i < text.size())
                m_paragraph += "<br>";
            from = i + 1;
        }
    }
    if (!plain)
        m_paragraph += "</span>";
}

void RtfHtmlSink::paragraphEnd(const RtfParStyle &par, const RtfCharStyle &)
{
    QByteArray classes;
    auto add = [&classes](const QByteArray &c) {
        if (!classes.isEmpty())
            classes += ' ';
        classes += c;
    };
    // Only the first matching flag counts, in the order centre, right, justify. Left alignment
    // gets no class.
    const Qt::Alignment h = par.alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        add("ac");
    else if (h & Qt::AlignRight)
        add("ar");
    else if (h & Qt::AlignJustify)
        add("aj");
    // Indents in steps of a quarter inch, up to six: a list's items and their
    // bullets stand out from the text around them without running off a phone.
    const int steps = std::clamp((par.leftIndent + 180) / 360, 0, 6);
    // leftIndent is in twips, with 360 to a step, rounded to nearest: 540 twips gives (540 + 180)
    // / 360 = 2. Negative indents clamp to 0 and deep ones to 6.
    if (steps > 0)
        add("n" + QByteArray::number(steps));
    // hang is only added to an indented paragraph whose first line starts left of the rest.
    if (par.firstLineIndent < 0 && steps > 0)
        add("hang");
    // An empty paragraph gets the class e, and is still written as its own p element.
    if (m_paragraph.isEmpty())
        add("e");
    m_html += classes.isEmpty() ? QByteArray("<p>") : "<p class=\"" + classes + "\">";
    m_html += m_paragraph;
    m_html += "</p>";
    m_paragraph.clear();
}

QByteArray RtfHtmlSink::ofStoredRtf(QStringView rtf)
{
    // The stored text is turned into reader bytes by toRtfBytes before it is read.
    RtfHtmlSink sink;
    RtfReader::read(toRtfBytes(rtf), sink);
    return sink.html();
}

} // namespace quorv
