#include "richtext/rtf_document_sink.h"

#include "richtext/twips_per_pixel.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextDocument>

namespace quorv
{

namespace
{

// An installed family that shows what the glyphs of the symbol fonts draw;
// none when there is no font database (a program without a display).
QString symbolFallbackFamily()
{
    static const QString family = [] {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QString();
        const QStringList installed = QFontDatabase::families();
        for (const char *candidate : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"})
            if (installed.contains(QLatin1StringView(candidate)))
                return QString::fromLatin1(candidate);
        return QString();
    }();
    return family;
}

} // namespace

RtfDocumentSink::RtfDocumentSink(QTextDocument *doc) : m_doc(doc), m_undo(doc->isUndoRedoEnabled())
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    // One edit block: a document shown in an editor lays itself out once, at the end.
    m_cursor.beginEditBlock();
}

RtfDocumentSink::~RtfDocumentSink()
{
    finish();
}

void RtfDocumentSink::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_cursor.endEditBlock();
    m_doc->setUndoRedoEnabled(m_undo);
}

QTextCharFormat RtfDocumentSink::charFormat(const RtfCharStyle &style)
{
    QTextCharFormat f;
    // The family as a string, which fontFamilies().toStringList() reads as a
    // list of one: Qt hashes a format's string-list properties by their type
    // alone, so formats that differ only in their font would all share one
    // hash, and a document of many fonts would fill quadratically.
    // A symbol font comes with a fallback: Qt shows nothing of a symbol font
    // but the glyphs of its own codes, and merges in no other font for the
    // characters that the reader made of them.
    if (style.symbolFont && !style.family.isEmpty() && !symbolFallbackFamily().isEmpty())
        f.setFontFamilies(QStringList{style.family, symbolFallbackFamily()});
    else if (!style.family.isEmpty())
        f.setProperty(QTextFormat::FontFamilies, style.family);
    f.setFontPointSize(style.halfPoints / 2.0);
    // Explicit values, so that the box's base font (which may be bold) does
    // not show through where the document says "not bold".
    f.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.italic);
    f.setFontUnderline(style.underline);
    f.setFontStrikeOut(style.strikeOut);
    if (style.hasForeground)
        f.setForeground(QColor(style.foreground));
    if (style.hasBackground)
        f.setBackground(QColor(style.background));
    return f;
}

QTextBlockFormat RtfDocumentSink::blockFormat(const RtfParStyle &par)
{
    QTextBlockFormat f;
    f.setAlignment(par.alignment);
    if (par.leftIndent)
        f.setLeftMargin(par.leftIndent / TwipsPerPixel);
    if (par.rightIndent)
        f.setRightMargin(par.rightIndent / TwipsPerPixel);
    if (par.firstLineIndent)
        f.setTextIndent(par.firstLineIndent / TwipsPerPixel);
    if (par.spaceBefore)
        f.setTopMargin(par.spaceBefore / TwipsPerPixel);
    if (par.spaceAfter)
        f.setBottomMargin(par.spaceAfter / TwipsPerPixel);
    if (par.lineSpacing && par.lineMultiple)
        f.setLineHeight(qAbs(par.lineSpacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (par.lineSpacing > 0)
        f.setLineHeight(par.lineSpacing / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (par.lineSpacing < 0)
        f.setLineHeight(-par.lineSpacing / TwipsPerPixel, QTextBlockFormat::FixedHeight);
    if (!par.tabs.empty()) {
        QList<QTextOption::Tab> tabs;
        tabs.reserve(qsizetype(par.tabs.size()));
        for (const RtfTabStop &t : par.tabs) {
            const qreal at = t.position / TwipsPerPixel;
            switch (t.kind) {
            case RtfTabStop::Left:
                tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
                break;
            case RtfTabStop::Right:
                tabs.append(QTextOption::Tab(at, QTextOption::RightTab));
                break;
            case RtfTabStop::Centre:
                tabs.append(QTextOption::Tab(at, QTextOption::CenterTab));
                break;
            case RtfTabStop::Decimal:
                // Figures line up on the decimal comma of a French desktop.
                tabs.append(QTextOption::Tab(at, QTextOption::DelimiterTab, u','));
                break;
            }
        }
        f.setTabPositions(tabs);
    }
    return f;
}

const QTextCharFormat &RtfDocumentSink::format(const RtfCharStyle &style)
{
    const auto i = size_t(style.id);
    if (i >= m_formats.size()) {
        m_formats.resize(i + 1);
        m_made.resize(i + 1, false);
    }
    if (!m_made[i]) {
        m_formats[i] = charFormat(style);
        m_made[i] = true;
    }
    return m_formats[i];
}

void RtfDocumentSink::openPendingBlock(const RtfCharStyle &style)
{
    if (!m_blockPending)
        return;
    m_blockPending = false;
    m_cursor.insertBlock(QTextBlockFormat(), format(style));
    m_blockHasText = false;
}

void RtfDocumentSink::text(QStringView text, const RtfCharStyle &style)
{
    openPendingBlock(style);
    m_cursor.insertText(text.toString(), format(style));
    m_blockHasText = true;
}

void RtfDocumentSink::paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark)
{
    openPendingBlock(mark);
    m_cursor.setBlockFormat(blockFormat(par));
    if (!m_blockHasText) // an empty paragraph keeps the size it was given
        m_cursor.setBlockCharFormat(format(mark));
    m_blockPending = true;
}

} // namespace quorv
