/*
 * Splits RTF bytes into tokens with one pointer that only moves forward: braces, runs of plain
 * text, control words with an optional signed parameter, control symbols, \'hh bytes and \bin
 * payloads. Each call to next() returns one token and advances past it. Once the input is used up,
 * every call returns an End token. A \binN word sets m_pendingBinary, so the following call hands
 * back up to N raw bytes without reading them as RTF.
 */
#include "richtext/rtf_tokenizer.h"

#include <algorithm>
#include <limits>

namespace quorv
{

namespace
{

inline bool isLetter(unsigned char c)
{
    // Setting bit 0x20 folds ASCII upper case onto lower case, so both cases pass; other bytes
    // fold to values outside a..z.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    // The same fold lets A-F and a-f both give 10..15.
    c |= 0x20;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Stops a text run: the three RTF specials and the C0 controls (RichEdit drops
// raw CR and LF; the other controls have no place in text). Tab stays text.
inline bool endsText(unsigned char c)
{
    return c == '\\' || c == '{' || c == '}' || (c < 0x20 && c != '\t');
}

} // namespace

RtfToken RtfTokenizer::next()
{
    RtfToken t;
restart:
    // The payload is taken before anything else, so braces and backslashes inside it are never
    // read as RTF. For example, \bin5 with three bytes left gives a Binary token of three bytes,
    // and \bin0 gives an empty one.
    if (m_pendingBinary >= 0) {
        const qint64 available = m_end - m_p;
        const qint64 n = m_pendingBinary < available ? m_pendingBinary : available;
        m_pendingBinary = -1;
        t.kind = RtfToken::Binary;
        t.name = QByteArrayView(m_p, n);
        m_p += n;
        return t;
    }
    for (;;) {
        // t is still the default End token here, and every later call ends the same way.
        if (m_p >= m_end)
            return t;
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '{') {
            ++m_p;
            t.kind = RtfToken::GroupOpen;
            return t;
        }
        if (c == '}') {
            ++m_p;
            t.kind = RtfToken::GroupClose;
            return t;
        }
        if (c == '\\')
            break;
        // Controls other than tab are dropped one byte at a time, so CR and LF between words
        // vanish instead of becoming text.
        if (endsText(c)) {
            ++m_p;
            continue;
        }
        const char *start = m_p;
        while (m_p < m_end && !endsText(static_cast<unsigned char>(*m_p)))
            ++m_p;
        t.kind = RtfToken::Text;
        t.name = QByteArrayView(start, m_p - start);
        return t;
    }

    ++m_p; // the backslash
    if (m_p >= m_end)
        return t; // a lone backslash at the very end says nothing
    const auto c = static_cast<unsigned char>(*m_p);
    if (!isLetter(c)) {
        ++m_p;
        if (c == '\'') {
            const int hi = m_p < m_end ? hexValue(static_cast<unsigned char>(*m_p)) : -1;
            const int lo = m_p + 1 < m_end ? hexValue(static_cast<unsigned char>(m_p[1])) : -1;
            if (hi < 0 || lo < 0) {
                // A broken escape: drop it and read on from the next byte.
                if (hi >= 0)
                    ++m_p;
                // For example, in \'4z the 4 is a hex digit, so it is skipped along with the quote
                // and reading resumes at z as text. In \'z4 only the quote is dropped.
                goto restart;
            }
            m_p += 2;
            t.kind = RtfToken::HexByte;
            t.param = hi * 16 + lo;
            t.hasParam = true;
            return t;
        }
        t.kind = RtfToken::Symbol;
        // A backslash before CR or before LF is reported as '\n', so the reader sees only one form
        // of this paragraph break.
        t.symbol = (c == '\r' || c == '\n') ? '\n' : static_cast<char>(c);
        return t;
    }

    const char *nameStart = m_p;
    while (m_p < m_end && isLetter(static_cast<unsigned char>(*m_p)))
        ++m_p;
    t.kind = RtfToken::Word;
    // All the letters are consumed even when the name is cut to MaxNameLength, so the rest of a
    // long name never turns into text.
    t.name = QByteArrayView(nameStart, qMin<qsizetype>(m_p - nameStart, MaxNameLength));

    bool negative = false;
    // A minus counts as a sign only when a digit follows it; otherwise it stays in the input and
    // is read as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end &&
        isDigit(static_cast<unsigned char>(m_p[1]))) {
        negative = true;
        ++m_p;
    }
    if (m_p < m_end && isDigit(static_cast<unsigned char>(*m_p))) {
        // Parameters are 32-bit at most; longer digit strings saturate.
        qint64 value = 0;
        while (m_p < m_end && isDigit(static_cast<unsigned char>(*m_p))) {
            // Once the value passes the int32 maximum, further digits are consumed but not added,
            // so the qint64 cannot overflow. For example, 99999999999 clamps to 2147483647, and
            // -99999999999 clamps to -2147483648.
            if (value <= std::numeric_limits<std::int32_t>::max())
                value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        if (negative)
            value = -value;
        value = std::clamp<qint64>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
        t.hasParam = true;
        t.param = static_cast<std::int32_t>(value);
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p; // the delimiting space belongs to the word

    // Only \bin with a parameter starts a payload, and a negative count gives an empty one.
    if (t.name == QByteArrayView("bin") && t.hasParam)
        m_pendingBinary = t.param > 0 ? t.param : 0;
    return t;
}

} // namespace quorv
