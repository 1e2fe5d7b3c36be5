/*
 * Records each reader callback as one readable line, in the order the reader makes them, and hands
 * text runs and paragraph ends on to an optional next sink, so a test can check what the reader
 * reported while still building a document from it. Font, colour-table, colour, skipped-group and
 * remark callbacks are only recorded, never forwarded. lines() exposes the accumulated list, which
 * only grows: nothing here clears it.
 */
#pragma once

// Test helper: a reader sink that writes one readable line per thing the
// reader did (font and colour definitions, text runs with their style,
// paragraph ends, skipped groups), and passes everything on to another sink.

#include "richtext/rtf_sink.h"

#include <QColor>
#include <QStringList>

namespace quorv::test
{

class TraceSink final : public RtfSink
{
public:
    // With no next sink the trace only records; m_next is not owned and must outlive this sink.
    explicit TraceSink(RtfSink *next = nullptr) : m_next(next) {}

    const QStringList &lines() const { return m_lines; }

    void text(QStringView text, const RtfCharStyle &style) override
    {
        // A run shows as its text in quotes followed by describe(style), e.g. text "ab" font=Arial
        // size=10 b.
        m_lines << QStringLiteral("text \"%1\" %2").arg(text, describe(style));
        if (m_next)
            m_next->text(text, style);
    }

    void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark) override
    {
        const Qt::Alignment a = par.alignment;
        // The flags are tested in the order right, centre, justify, so the first that matches
        // names the alignment; a value with none of them prints as left.
        const char *align = a & Qt::AlignRight     ? "right"
                            : a & Qt::AlignHCenter ? "center"
                            : a & Qt::AlignJustify ? "justify"
                                                   : "left";
        QString line = QStringLiteral("par align=%1").arg(QLatin1StringView(align));
        // All three indents appear together, and only when at least one is nonzero.
        if (par.leftIndent || par.rightIndent || par.firstLineIndent)
            line += QStringLiteral(" li=%1 ri=%2 fi=%3")
                        .arg(par.leftIndent)
                        .arg(par.rightIndent)
                        .arg(par.firstLineIndent);
        if (par.spaceBefore || par.spaceAfter)
            line += QStringLiteral(" sb=%1 sa=%2").arg(par.spaceBefore).arg(par.spaceAfter);
        if (par.lineSpacing)
            line += QStringLiteral(" sl=%1 slmult=%2").arg(par.lineSpacing).arg(par.lineMultiple);
        // t.kind indexes the four letters "lrcd", so it has to lie between 0 and 3.
        for (const RtfTabStop &t : par.tabs)
            line += QStringLiteral(" tab=%1%2").arg(QLatin1Char("lrcd"[t.kind])).arg(t.position);
        m_lines << line;
        if (m_next)
            m_next->paragraphEnd(par, mark);
    }

    // Font definitions stop here: m_next never sees them.
    void fontDefined(std::int32_t number, QStringView name, int codepage) override
    {
        m_lines << QStringLiteral("font %1 = %2 (cp%3)").arg(number).arg(name).arg(codepage);
    }

    void colorTableStarted() override { m_lines << QStringLiteral("colortbl"); }

    void colorDefined(int index, QRgb color, bool automatic) override
    {
        // An automatic entry prints "auto" in place of a colour name.
        m_lines << QStringLiteral("color %1 = %2")
                       .arg(index)
                       .arg(automatic ? QStringLiteral("auto") : QColor(color).name());
    }

    void groupSkipped(QByteArrayView word, bool starred) override
    {
        // A starred group prints as "skip \*\word", a plain one as "skip \word".
        m_lines << QStringLiteral("skip \\%1%2")
                       .arg(starred ? QStringLiteral("*\\") : QString(), QLatin1StringView(word));
    }

    void remark(QStringView what) override { m_lines << what.toString(); }

private:
    static QString describe(const RtfCharStyle &s)
    {
        QStringList parts;
        parts << QStringLiteral("font=%1").arg(s.family.isEmpty() ? QStringLiteral("-") : s.family);
        // halfPoints counts half points: 17 prints as size=8.5 and 20 as size=10.
        parts << QStringLiteral("size=%1").arg(s.halfPoints / 2.0);
        if (s.bold)
            parts << QStringLiteral("b");
        if (s.italic)
            parts << QStringLiteral("i");
        if (s.underline)
            parts << QStringLiteral("u");
        if (s.strikeOut)
            parts << QStringLiteral("s");
        if (s.hasForeground)
            parts << QStringLiteral("fg=%1").arg(QColor(s.foreground).name());
        if (s.hasBackground)
            parts << QStringLiteral("bg=%1").arg(QColor(s.background).name());
        return parts.join(u' ');
    }

    RtfSink *m_next;
    QStringList m_lines;
};

} // namespace quorv::test
