/*
 * Gathers a reading's text into one string. Runs are appended as they come, with soft breaks
 * changed to m_softBreak, and each paragraph end appends m_lineEnd.
 */
#include "richtext/rtf_plain_text_sink.h"

namespace quorv
{

void RtfPlainTextSink::text(QStringView text, const RtfCharStyle &)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    if (m_softBreak != QChar::LineSeparator)
        for (qsizetype i = start; i < m_text.size(); ++i)
            if (m_text.at(i) == QChar::LineSeparator)
                m_text[i] = m_softBreak;
}

void RtfPlainTextSink::paragraphEnd(const RtfParStyle &, const RtfCharStyle &)
{
    m_text.append(m_lineEnd);
}

} // namespace quorv
