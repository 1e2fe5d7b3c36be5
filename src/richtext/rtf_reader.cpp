// The RTF reader proper: groups and their destinations, the font and colour
// tables, \uc fallback skipping, decoding bytes in each font's code page, and
// text gathered into runs of one style for the sink. What the control words
// mean is in rtf_keywords.cpp; where the text goes, in the sinks.
#include "richtext/rtf_reader.h"

#include "richtext/codepages.h"
#include "richtext/rtf_document_sink.h"
#include "richtext/rtf_keywords.h"
#include "richtext/rtf_plain_text_sink.h"
#include "richtext/rtf_tokenizer.h"

#include <QHash>

#include <vector>

namespace quorv
{

namespace
{

using rtf::Kw;

// Where the text of the current group goes. UprAnsi: the ANSI half of
// \upr, dropped because its \ud half says the same in Unicode.
enum class Dest : std::uint8_t { Text, FontTable, ColorTable, Skip, UprAnsi };

enum CharFlag : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// RTF's default font size, 12 points, until \fs says otherwise and after \plain.
constexpr std::int32_t DefaultHalfPoints = 24;

struct CharState {
    std::int32_t font = -1; // -1: the \deff font
    std::int32_t halfPoints = DefaultHalfPoints;
    std::uint8_t flags = 0;
    bool hasFg = false;
    bool hasBg = false;
    QRgb fg = 0;
    QRgb bg = 0;
    bool operator==(const CharState &) const = default;
};

struct GroupState {
    Dest dest = Dest::Text;
    std::uint8_t uc = 1;
    CharState ch;
    RtfParStyle par;
};

struct FontDef {
    QString name;
    int codepage = 0; // 0: the document's code page
};

// A character state names its font by number; what the number means changes
// with every font definition, counted by the generation.
struct StyleKey {
    CharState ch;
    std::uint32_t fontGeneration = 0;
    bool operator==(const StyleKey &) const = default;
};

size_t qHash(const StyleKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.ch.font, k.ch.halfPoints, k.ch.flags, k.ch.hasFg, k.ch.hasBg, k.ch.fg,
                      k.ch.bg, k.fontGeneration);
}

constexpr std::int32_t MaxIndentTwips = 31680; // 22 inches
// Spaces and line heights beyond this are no layout anyone wrote.
constexpr std::int32_t MaxSpaceTwips = 31680;

bool dropsText(Dest d)
{
    return d == Dest::Skip || d == Dest::UprAnsi;
}

class Reader
{
public:
    explicit Reader(RtfSink &sink) : m_sink(sink) { m_stack.reserve(64); }

    void run(QByteArrayView rtf);

private:
    GroupState &state() { return m_stack.back(); }

    // Tokens, in the order the stream gives them.
    void word(const RtfToken &t);
    void symbol(char c);
    void hexByte(int b);
    void text(QByteArrayView bytes);
    void openGroup();
    void closeGroup();
    // After \uN, a control word, a symbol or a \'hh each counts as one fallback
    // character to drop; true when this one was dropped.
    bool skipFallback()
    {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }

    // Decoding: bytes gather until the code page changes or something else comes.
    int currentCodepage() const;
    void flushBytes();
    void routeText(const QString &s);
    void appendChar(char32_t c);

    // Font and colour tables.
    int fontTableCodepage() const
    {
        // A font's \cpg decides over its \fcharset, except that the glyph codes
        // of a symbol font stay glyph codes.
        if (m_fontCpg && !codepage::isSymbolFont(m_fontCodepage))
            return m_fontCpg;
        return m_fontCodepage;
    }
    void commitFont();
    void commitColor();

    // Output: runs of text in one style, paragraph ends.
    StyleKey currentKey() { return StyleKey{state().ch, m_fontGeneration}; }
    const RtfCharStyle &style(const StyleKey &key);
    void appendText(QStringView s);
    void flushRun();
    void endParagraph();

    RtfSink &m_sink;

    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond MaxDepth
    bool m_started = false;
    bool m_done = false;
    bool m_starNext = false; // \* seen: an unknown destination word follows
    int m_skip = 0;          // fallback characters still to skip after \u
    // The kind that \tqr, \tqc or \tqdec gave the next \tx.
    RtfTabStop::Kind m_tabKind = RtfTabStop::Left;

    int m_ansiCodepage = codepage::Ansi;
    std::int32_t m_deff = 0;
    QHash<std::int32_t, FontDef> m_fonts;
    std::uint32_t m_fontGeneration = 0;
    std::vector<QRgb> m_colors;
    std::vector<bool> m_colorSet; // false: the automatic colour (an entry with no value)

    // The font or colour table entry being read.
    bool m_fontOpen = false;
    std::int32_t m_fontNumber = 0;
    int m_fontCodepage = 0; // from \fcharset
    int m_fontCpg = 0;      // from \cpg, which wins over \fcharset
    QString m_fontName;
    int m_red = -1, m_green = -1, m_blue = -1;

    QByteArray m_bytes; // text bytes not yet decoded, all in one code page
    int m_bytesCodepage = 0;
    QString m_decoded;

    QString m_run; // decoded text in one style, not yet given to the sink
    StyleKey m_runKey;
    int m_runStyle = -1;
    QHash<StyleKey, int> m_styleIds;
    std::vector<RtfCharStyle> m_styles;
    bool m_paragraphOpen = true; // false right after a paragraph end
};

void Reader::run(QByteArrayView rtf)
{
    RtfTokenizer tok(rtf);
    m_stack.push_back(GroupState{}); // the state before the first brace
    while (!m_done) {
        const RtfToken t = tok.next();
        if (t.kind == RtfToken::End)
            break;
        if (!m_started) {
            if (t.kind == RtfToken::GroupOpen) {
                m_started = true;
                openGroup();
            }
            continue; // anything before the document's brace is not part of it
        }
        switch (t.kind) {
        case RtfToken::GroupOpen:
            flushBytes();
            m_skip = 0;
            openGroup();
            break;
        case RtfToken::GroupClose:
            flushBytes();
            m_skip = 0;
            closeGroup();
            break;
        case RtfToken::Word:
            if (skipFallback())
                m_starNext = false;
            else
                word(t);
            break;
        case RtfToken::Symbol:
            if (!skipFallback())
                symbol(t.symbol);
            break;
        case RtfToken::HexByte:
            if (!skipFallback())
                hexByte(t.param);
            break;
        case RtfToken::Text: {
            QByteArrayView bytes = t.name;
            if (m_skip > 0) {
                const qsizetype n = qMin<qsizetype>(m_skip, bytes.size());
                m_skip -= int(n);
                bytes = bytes.sliced(n);
            }
            if (!bytes.isEmpty())
                text(bytes);
            break;
        }
        case RtfToken::Binary:
        case RtfToken::End:
            break;
        }
    }
    flushBytes();
    flushRun();
    if (m_paragraphOpen) // the last paragraph had no \par: it takes the state at the end
        m_sink.paragraphEnd(state().par, style(currentKey()));
}

// --- groups ------------------------------------------------------------------

void Reader::openGroup()
{
    if (int(m_stack.size()) > RtfReader::MaxDepth) {
        if (m_overflow++ == 0)
            m_sink.remark(u"depth cap: deeper groups read flat");
        return;
    }
    GroupState s = state();
    m_stack.push_back(s);
}

void Reader::closeGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    const Dest closing = state().dest;
    if (closing == Dest::FontTable && m_fontOpen)
        commitFont();
    if (m_stack.size() <= 2) {
        // The outermost group closed: the document ends here, and its last
        // paragraph takes the state that was in force inside it.
        m_done = true;
        return;
    }
    m_stack.pop_back();
    m_starNext = false;
}

// --- bytes to characters -----------------------------------------------------

int Reader::currentCodepage() const
{
    const GroupState &s = m_stack.back();
    if (s.dest == Dest::FontTable) {
        const int cp = m_fontOpen ? fontTableCodepage() : 0;
        if (cp && !codepage::isSymbolFont(cp))
            return cp;
        return m_ansiCodepage;
    }
    const std::int32_t number = s.ch.font < 0 ? m_deff : s.ch.font;
    const auto it = m_fonts.constFind(number);
    if (it != m_fonts.cend() && it->codepage)
        return it->codepage;
    return m_ansiCodepage;
}

void Reader::text(QByteArrayView bytes)
{
    m_starNext = false; // \* only ever stands before a destination word
    const Dest d = state().dest;
    if (dropsText(d))
        return;
    if (d == Dest::ColorTable) {
        for (char c : bytes)
            if (c == ';')
                commitColor();
        return;
    }
    const int cp = currentCodepage();
    if (!m_bytes.isEmpty() && cp != m_bytesCodepage)
        flushBytes();
    m_bytesCodepage = cp;
    m_bytes.append(bytes);
}

void Reader::hexByte(int b)
{
    m_starNext = false;
    const Dest d = state().dest;
    if (dropsText(d) || d == Dest::ColorTable)
        return;
    if (b < 0x20 && b != '\t')
        return; // RichEdit drops escaped controls such as \'0d and \'0a
    const int cp = currentCodepage();
    if (!m_bytes.isEmpty() && cp != m_bytesCodepage)
        flushBytes();
    m_bytesCodepage = cp;
    m_bytes.append(char(b));
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_decoded.resize(0); // resize, not clear(), keeps the buffer for the next run
    codepage::decode(m_bytesCodepage, m_bytes, m_decoded);
    m_bytes.resize(0);
    routeText(m_decoded);
}

void Reader::routeText(const QString &s)
{
    switch (state().dest) {
    case Dest::Text:
        appendText(s);
        break;
    case Dest::FontTable:
        for (QChar c : s) {
            if (c == u';') {
                commitFont();
            } else {
                if (!m_fontOpen && c.isSpace())
                    continue; // white space between entries
                if (!m_fontOpen) {
                    // A name without \f before it: RichEdit gives it the next number.
                    m_fontOpen = true;
                    m_fontNumber = 0;
                    m_fontCodepage = 0;
                    m_fontCpg = 0;
                    m_fontName.clear();
                }
                if (m_fontName.size() < 256)
                    m_fontName.append(c);
            }
        }
        break;
    case Dest::ColorTable:
    case Dest::Skip:
    case Dest::UprAnsi:
        break;
    }
}

void Reader::appendChar(char32_t c)
{
    const Dest d = state().dest;
    if (dropsText(d) || d == Dest::ColorTable)
        return;
    if ((c < 0x20 && c != '\t') || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF ||
        c == 0xFFFC)
        return; // characters that a QTextDocument reserves for its own structure
    if (c == 0x2029) {
        if (d == Dest::Text)
            endParagraph();
        return;
    }
    flushBytes();
    const char16_t unit = char16_t(c);
    if (d == Dest::Text)
        appendText(QStringView(&unit, 1));
    else
        routeText(QString(QChar(unit)));
}

// --- font and colour tables ----------------------------------------------------

void Reader::commitFont()
{
    if (m_fontOpen && !m_fontName.trimmed().isEmpty()) {
        flushRun(); // text so far keeps the definition it was written in
        FontDef def{m_fontName.trimmed(), fontTableCodepage()};
        def.codepage = codepage::forFont(def.name, def.codepage);
        m_sink.fontDefined(m_fontNumber, def.name, def.codepage ? def.codepage : m_ansiCodepage);
        m_fonts.insert(m_fontNumber, std::move(def));
        ++m_fontGeneration;
    }
    m_fontOpen = false;
    m_fontName.clear();
    m_fontCodepage = 0;
    m_fontCpg = 0;
}

void Reader::commitColor()
{
    const bool set = m_red >= 0 || m_green >= 0 || m_blue >= 0;
    const QRgb c = qRgb(qMax(m_red, 0), qMax(m_green, 0), qMax(m_blue, 0));
    if (m_colors.size() < 4096) { // more than any real table; keeps memory bounded
        m_colors.push_back(c);
        m_colorSet.push_back(set);
        m_sink.colorDefined(int(m_colors.size() - 1), c, !set);
    }
    m_red = m_green = m_blue = -1;
}

// --- output ----------------------------------------------------------------------

const RtfCharStyle &Reader::style(const StyleKey &key)
{
    auto it = m_styleIds.constFind(key);
    if (it == m_styleIds.cend()) {
        RtfCharStyle s;
        s.id = int(m_styles.size());
        const CharState &ch = key.ch;
        const auto font = m_fonts.constFind(ch.font < 0 ? m_deff : ch.font);
        if (font != m_fonts.cend()) {
            s.family = font->name;
            s.symbolFont = codepage::isSymbolFont(font->codepage);
        }
        s.halfPoints = ch.halfPoints;
        s.bold = ch.flags & Bold;
        s.italic = ch.flags & Italic;
        s.underline = ch.flags & Underline;
        s.strikeOut = ch.flags & StrikeOut;
        s.hasForeground = ch.hasFg;
        s.foreground = ch.fg;
        s.hasBackground = ch.hasBg;
        s.background = ch.bg;
        m_styles.push_back(std::move(s));
        it = m_styleIds.insert(key, m_styles.back().id);
    }
    return m_styles[size_t(*it)];
}

void Reader::appendText(QStringView s)
{
    if (s.isEmpty())
        return;
    const StyleKey key = currentKey();
    if (m_runStyle < 0 || !(key == m_runKey)) {
        flushRun();
        m_runStyle = style(key).id;
        m_runKey = key;
    }
    m_run.append(s);
    m_paragraphOpen = true;
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_sink.text(m_run, m_styles[size_t(m_runStyle)]);
    m_run.resize(0);
}

void Reader::endParagraph()
{
    flushBytes();
    flushRun();
    m_sink.paragraphEnd(state().par, style(currentKey()));
    m_paragraphOpen = false;
}

// --- control words and symbols -------------------------------------------------

void Reader::symbol(char c)
{
    if (c == '*') {
        m_starNext = true;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': {
        const Dest d = state().dest;
        if (d == Dest::Text || d == Dest::FontTable) {
            flushBytes();
            routeText(QString(QChar::fromLatin1(c)));
        }
        return;
    }
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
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
    if (starred && entry.kw != Kw::FontTable && entry.kw != Kw::ColorTable) {
        // {\*\word ...}: a destination that this reader does not keep.
        flushBytes();
        s.dest = Dest::Skip;
        m_sink.groupSkipped(t.name, true);
        return;
    }

    const std::int32_t p = t.param;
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
        m_fontOpen = false;
        m_fontName.clear();
        return;
    case Kw::ColorTable:
        flushBytes();
        s.dest = Dest::ColorTable;
        // A new table restarts the numbering for the text after it.
        m_colors.clear();
        m_colorSet.clear();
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
            ++m_fontGeneration;
        }
        return;
    case Kw::Uc:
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
            m_fontCodepage = codepage::isKnown(cp) ? cp : 0;
        }
        return;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && m_fontOpen && codepage::isKnown(p) &&
            !codepage::isSymbolFont(p))
            m_fontCpg = p;
        return;
    case Kw::Red:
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
        s.dest = Dest::Text;
        m_sink.remark(QStringLiteral("font table left open ends at \\") +
                      QLatin1StringView(t.name));
    }
    if (s.dest != Dest::Text)
        return;
    flushBytes();
    switch (entry.kw) {
    case Kw::Plain:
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
    case Kw::Cell:
        appendChar('\t');
        return;
    case Kw::Char:
        appendChar(entry.ch);
        return;
    default:
        return;
    }
}

} // namespace

void RtfReader::read(QByteArrayView rtf, RtfSink &sink)
{
    Reader(sink).run(rtf);
}

void RtfReader::read(QByteArrayView rtf, QTextDocument *doc)
{
    RtfDocumentSink sink(doc);
    read(rtf, sink);
    sink.finish();
}

QString RtfReader::plainText(QByteArrayView rtf)
{
    RtfPlainTextSink sink;
    read(rtf, sink);
    return sink.result();
}

bool RtfReader::looksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

} // namespace quorv
