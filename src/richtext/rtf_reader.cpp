// The RTF reader proper: groups and their destinations, the font and colour
// tables, \uc fallback skipping, decoding bytes in each font's code page, and
// text gathered into runs of one style for the sink. What each control word does
// to the reader is in rtf_reader_words.cpp; what the words are, in rtf_keywords.cpp;
// where the text goes, in the sinks.
#include "richtext/rtf_reader.h"

#include "richtext/rtf_document_sink.h"
#include "richtext/rtf_plain_text_sink.h"
#include "richtext/rtf_reader_parts.h"

namespace quorv
{

namespace rtf_reading
{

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
} // namespace rtf_reading

using rtf_reading::Reader;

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
