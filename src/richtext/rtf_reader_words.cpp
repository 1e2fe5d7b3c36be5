// What each control word and symbol does to the reader: formatting, paragraph
// properties, destinations, the tables' entries and the characters they stand for.
#include "richtext/rtf_keywords.h"
#include "richtext/rtf_reader_parts.h"

namespace quorv::rtf_reading
{

using rtf::Kw;

// --- control words and symbols -------------------------------------------------

void Reader::symbol(char c)
{
    // \* only marks the control word that follows it; word() reads the flag and clears it.
    if (c == '*') {
        m_starNext = true;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    // Escaped specials are literal characters in the body and in font names. In the colour table
    // and in dropped destinations they vanish. Gathered bytes are flushed first so the character
    // keeps its place after them.
    case '}': {
        const Dest d = state().dest;
        if (d == Dest::Text || d == Dest::FontTable) {
            flushBytes();
            routeText(QString(QChar::fromLatin1(c)));
        }
        return;
    }
    // \~, \- and \_ stand for a no-break space, a soft hyphen and a non-breaking hyphen.
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    // This is a backslash before a line break, which the tokenizer reports as '\n'. In the body it
    // ends a paragraph the same way \par does; in any other destination it is ignored.
    case '\n':
        if (state().dest == Dest::Text)
            endParagraph();
        return;
    default:
        return; // \| \: and the like mean nothing to a text box
    }
}

void Reader::word(const RtfToken &t)
{
    // The star flag is cleared before the Skip check, so a \* read inside a dropped group cannot
    // mark a word that comes after the group.
    const rtf::Keyword entry = rtf::keyword(t.name);
    const bool starred = m_starNext;
    m_starNext = false;
    GroupState &s = state();

    if (s.dest == Dest::Skip)
        return;
    if (entry.kw == Kw::Ud && s.dest == Dest::UprAnsi) {
        // The Unicode half of \upr: its text is the document's.
        flushBytes();
        s.dest = Dest::Text;
        return;
    }
    // A starred font table or colour table is still read as a table. Any other starred word drops
    // its group, even a word this reader knows.
    if (starred && entry.kw != Kw::FontTable && entry.kw != Kw::ColorTable) {
        // {\*\word ...}: a destination that this reader does not keep.
        flushBytes();
        s.dest = Dest::Skip;
        m_sink.groupSkipped(t.name, true);
        return;
    }

    const std::int32_t p = t.param;
    // A word with no parameter, or with a non-zero one, switches a toggle on: \b and \b1 set bold,
    // and \b0 clears it.
    const bool on = !t.hasParam || p != 0;
    switch (entry.kw) {
    case Kw::Unknown:
        return;
    case Kw::SkipDest:
        flushBytes();
        s.dest = Dest::Skip;
        m_sink.groupSkipped(t.name, false);
        return;
    case Kw::FontTable:
        flushBytes();
        s.dest = Dest::FontTable;
        // m_fonts is not cleared, so definitions from an earlier table stay in force until a
        // number is defined again.
        m_fontOpen = false;
        m_fontName.clear();
        return;
    case Kw::ColorTable:
        flushBytes();
        s.dest = Dest::ColorTable;
        // A new table restarts the numbering for the text after it.
        m_colors.clear();
        m_colorSet.clear();
        // -1 marks a component that the entry has not given yet.
        m_red = m_green = m_blue = -1;
        m_sink.colorTableStarted();
        return;
    case Kw::Upr:
        if (s.dest == Dest::Text) {
            flushBytes();
            s.dest = Dest::UprAnsi;
        }
        return;
    case Kw::Ansi:
        m_ansiCodepage = codepage::Ansi;
        return;
    case Kw::AnsiCpg:
        // Any other value leaves the previous document code page in force.
        if (codepage::isKnown(p) && !codepage::isSymbolFont(p))
            m_ansiCodepage = p;
        return;
    case Kw::Pc:
        m_ansiCodepage = 437;
        return;
    case Kw::Pca:
        m_ansiCodepage = 850;
        return;
    case Kw::Mac:
        m_ansiCodepage = codepage::MacRoman;
        return;
    case Kw::Deff:
        if (t.hasParam) {
            m_deff = p;
            // The generation changes what font -1 means, so runs before and after this word get
            // different style keys.
            ++m_fontGeneration;
        }
        return;
    case Kw::Uc:
        // The fallback count is kept per group and bounded to 0..16.
        s.uc = std::uint8_t(qBound(0, p, 16));
        return;
    case Kw::U: {
        if (!t.hasParam)
            return;
        const int skip = s.uc;
        if (p >= -32768 && p <= 65535)
            appendChar(char32_t(p < 0 ? p + 65536 : p));
        m_skip = skip;
        return;
    }
    case Kw::F:
        flushBytes();
        // In the table, \fN starts a new entry, and the entry read so far is kept only if its name
        // is not blank. In the body only the number is stored, and the StyleKey pairs it with the
        // font generation.
        if (s.dest == Dest::FontTable) {
            if (m_fontOpen && !m_fontName.trimmed().isEmpty())
                commitFont();
            m_fontOpen = true;
            m_fontNumber = p;
            m_fontCodepage = 0;
            m_fontCpg = 0;
            m_fontName.clear();
        } else {
            s.ch.font = p;
        }
        return;
    case Kw::FCharset:
        if (s.dest == Dest::FontTable && m_fontOpen) {
            const int cp = codepage::forCharset(p);
            // A charset with no known code page leaves 0, which means the document's code page.
            m_fontCodepage = codepage::isKnown(cp) ? cp : 0;
        }
        return;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && m_fontOpen && codepage::isKnown(p) &&
            !codepage::isSymbolFont(p))
            m_fontCpg = p;
        return;
    case Kw::Red:
        // Components are stored whatever the destination, clamped to 0..255, and they are kept
        // until commitColor uses them.
        m_red = qBound(0, p, 255);
        return;
    case Kw::Green:
        m_green = qBound(0, p, 255);
        return;
    case Kw::Blue:
        m_blue = qBound(0, p, 255);
        return;
    default:
        break;
    }

    if (s.dest == Dest::FontTable && (entry.kw == Kw::Pard || entry.kw == Kw::Par ||
                                      entry.kw == Kw::Plain || entry.kw == Kw::ViewKind)) {
        // A font table whose brace was never closed: the body has begun.
        flushBytes();
        if (m_fontOpen)
            commitFont();
        m_fontOpen = false;
        m_fontName.clear();
        // The word then falls through to the body handling below, so a \par here also ends a
        // paragraph.
        s.dest = Dest::Text;
        m_sink.remark(QStringLiteral("font table left open ends at \\") +
                      QLatin1StringView(t.name));
    }
    // Words in any other destination change nothing. Gathered bytes are decoded before any change,
    // so they stay with the formatting that was in force when they came.
    if (s.dest != Dest::Text)
        return;
    flushBytes();
    switch (entry.kw) {
    case Kw::Plain:
        // This resets the font to -1 (the \deff font), the size to 24 half points, all flags to
        // off and both colours to automatic.
        s.ch = CharState{};
        return;
    case Kw::B:
        s.ch.flags = on ? (s.ch.flags | Bold) : (s.ch.flags & ~Bold);
        return;
    case Kw::I:
        s.ch.flags = on ? (s.ch.flags | Italic) : (s.ch.flags & ~Italic);
        return;
    case Kw::Ul:
        s.ch.flags = on ? (s.ch.flags | Underline) : (s.ch.flags & ~Underline);
        return;
    case Kw::UlNone:
        s.ch.flags &= ~Underline;
        return;
    case Kw::Strike:
        s.ch.flags = on ? (s.ch.flags | StrikeOut) : (s.ch.flags & ~StrikeOut);
        return;
    case Kw::Fs:
        // Half points; RichEdit knows sizes from 1 to 1638 points.
        s.ch.halfPoints = t.hasParam ? qBound(2, p, 3276) : DefaultHalfPoints;
        return;
    case Kw::Cf:
        // Index 0 is the automatic colour whatever the table's first entry says.
        s.ch.hasFg = p > 0 && size_t(p) < m_colors.size() && m_colorSet[size_t(p)];
        s.ch.fg = s.ch.hasFg ? m_colors[size_t(p)] : 0;
        return;
    case Kw::Highlight:
        s.ch.hasBg = p > 0 && size_t(p) < m_colors.size() && m_colorSet[size_t(p)];
        s.ch.bg = s.ch.hasBg ? m_colors[size_t(p)] : 0;
        return;
    case Kw::Pard:
        s.par = RtfParStyle{};
        // \pard also drops a pending \tqr, \tqc or \tqdec that was waiting for its \tx.
        m_tabKind = RtfTabStop::Left;
        return;
    case Kw::Ql:
        s.par.alignment = Qt::AlignLeft;
        return;
    case Kw::Qr:
        s.par.alignment = Qt::AlignRight;
        return;
    case Kw::Qc:
        s.par.alignment = Qt::AlignHCenter;
        return;
    case Kw::Qj:
        s.par.alignment = Qt::AlignJustify;
        return;
    case Kw::Li:
        s.par.leftIndent = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Ri:
        s.par.rightIndent = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Fi:
        s.par.firstLineIndent = qBound(-MaxIndentTwips, p, MaxIndentTwips);
        return;
    case Kw::Sb:
        s.par.spaceBefore = qBound(0, p, MaxSpaceTwips);
        return;
    case Kw::Sa:
        s.par.spaceAfter = qBound(0, p, MaxSpaceTwips);
        return;
    case Kw::Sl:
        // \sl with no parameter returns to single spacing. The bound keeps negative values, which
        // are exact heights.
        s.par.lineSpacing = t.hasParam ? qBound(-MaxSpaceTwips, p, MaxSpaceTwips) : 0;
        return;
    case Kw::SlMult:
        s.par.lineMultiple = on;
        return;
    case Kw::Tqr:
        m_tabKind = RtfTabStop::Right;
        return;
    case Kw::Tqc:
        m_tabKind = RtfTabStop::Centre;
        return;
    case Kw::Tqdec:
        m_tabKind = RtfTabStop::Decimal;
        return;
    case Kw::Tx:
        // The kind applies to this one stop only, and a stop past MaxTabStops is dropped but still
        // resets the kind. For example, \tqr\tx5000\tx6000 gives a right stop at 5000 and a left
        // stop at 6000.
        if (t.hasParam && int(s.par.tabs.size()) < RtfParStyle::MaxTabStops)
            s.par.tabs.push_back({qBound(0, p, MaxIndentTwips), m_tabKind});
        m_tabKind = RtfTabStop::Left;
        return;
    case Kw::Par:
        endParagraph();
        return;
    case Kw::Line:
        appendChar(QChar::LineSeparator);
        return;
    case Kw::Tab:
    // A cell end becomes a tab, so the cells of a row read as tab-separated text in one paragraph.
    case Kw::Cell:
        appendChar('\t');
        return;
    case Kw::Char:
        // A word that stands for a single character appends the character that the keyword table
        // gives for it.
        appendChar(entry.ch);
        return;
    default:
        return;
    }
}

} // namespace quorv::rtf_reading
