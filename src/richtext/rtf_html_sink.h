#pragma once

#include "richtext/rtf_sink.h"

#include <QByteArray>

namespace quorv
{

// Writes what the reader reads as a small, closed set of HTML: paragraphs with
// their alignment and indent as classes, runs as <span> elements with classes for
// bold, italic, underline, strike-out and size, and colours as data-c / data-h
// attributes holding six hex digits (the page gives them their colour, so that no
// style attribute is needed). Every character of the text is escaped: nothing the
// description holds becomes markup, a link or a script.
class RtfHtmlSink final : public RtfSink
{
public:
    void text(QStringView text, const RtfCharStyle &style) override;
    void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark) override;

    // The HTML written so far, in UTF-8.
    const QByteArray &html() const { return m_html; }

    // The HTML of a stored description (RTF as the catalogue keeps it).
    static QByteArray ofStoredRtf(QStringView rtf);

    // Appends text to HTML with &, <, >, " and ' written as references, and the
    // control characters the page has no use for left out.
    static void appendEscaped(QByteArray &html, QStringView text);

private:
    QByteArray m_html;
    QByteArray m_paragraph; // the runs of the paragraph under way
};

} // namespace quorv
