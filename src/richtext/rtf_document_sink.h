#pragma once

#include "richtext/rtf_sink.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <vector>

class QTextDocument;

namespace quorv
{

// Fills a QTextDocument, in one edit block and without undo history: the
// document is emptied when the sink is made and laid out once when finish()
// is called (or the sink is destroyed).
class RtfDocumentSink final : public RtfSink
{
public:
    explicit RtfDocumentSink(QTextDocument *doc);
    ~RtfDocumentSink() override;
    RtfDocumentSink(const RtfDocumentSink &) = delete;
    RtfDocumentSink &operator=(const RtfDocumentSink &) = delete;

    void text(QStringView text, const RtfCharStyle &style) override;
    void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark) override;
    void finish();

    // The formats a reading gives a run and a paragraph.
    static QTextCharFormat charFormat(const RtfCharStyle &style);
    static QTextBlockFormat blockFormat(const RtfParStyle &par);

private:
    const QTextCharFormat &format(const RtfCharStyle &style);
    void openPendingBlock(const RtfCharStyle &style);

    QTextDocument *m_doc;
    QTextCursor m_cursor;
    bool m_undo;
    bool m_finished = false;
    bool m_blockPending = false; // a paragraph ended: the next one starts with what follows
    bool m_blockHasText = false;
    std::vector<QTextCharFormat> m_formats; // by style id
    std::vector<bool> m_made;
};

} // namespace quorv
