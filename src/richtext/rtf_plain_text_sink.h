#pragma once

#include "richtext/rtf_sink.h"

#include <QString>

#include <utility>

namespace quorv
{

// Collects the text of a reading without its formatting: each paragraph
// followed by lineEnd, a soft line break as softBreak. What it collects is
// what the paragraphs of a document filled by the same reading hold.
class RtfPlainTextSink final : public RtfSink
{
public:
    explicit RtfPlainTextSink(QString lineEnd = QStringLiteral("\n"),
                              QChar softBreak = QChar::LineSeparator)
        : m_lineEnd(std::move(lineEnd)), m_softBreak(softBreak)
    {
    }

    void text(QStringView text, const RtfCharStyle &style) override;
    void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark) override;

    const QString &result() const { return m_text; }

private:
    QString m_lineEnd;
    QChar m_softBreak;
    QString m_text;
};

} // namespace quorv
