#include "richtext/rtf_escape.h"

#include "richtext/codepages.h"

#include <QChar>

#include <cstdint>
#include <cstring>

namespace quorv::rtf
{

namespace
{

constexpr char kHex[] = "0123456789abcdef";

} // namespace

char *putHex(char *p, unsigned char byte)
{
    *p++ = '\\';
    *p++ = '\'';
    *p++ = kHex[byte >> 4];
    *p++ = kHex[byte & 15];
    return p;
}

char *putUnicode(char *p, char16_t unit)
{
    *p++ = '\\';
    *p++ = 'u';
    int v = static_cast<std::int16_t>(unit);
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    // Five digits at most, since the magnitude never exceeds 32768.
    char digits[6];
    int n = 0;
    // A do/while loop, so that zero still writes its single digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *p++ = digits[--n];
    *p++ = '?';
    return p;
}

char *putText(char *p, QStringView s, int symbolFont, bool &needSpace)
{
    const auto word = [&](const char *w, qsizetype n) {
        *p++ = '\\';
        std::memcpy(p, w, size_t(n));
        p += n;
        needSpace = true;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (symbolFont && c >= 0x20) {
            // The glyph code that draws the character; a character the font
            // cannot draw is written as itself, in \u form.
            char32_t point = c;
            const bool pair =
                QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate();
            if (pair)
                point = QChar::surrogateToUcs4(c, s[i + 1].unicode());
            const int glyph = codepage::toGlyph(symbolFont, point);
            // A glyph equal to an ASCII character is left to the ASCII branch below, which writes
            // the owed space and escapes braces and backslashes.
            if (glyph >= 0 && !(char32_t(glyph) == point && point < 0x80)) {
                // A surrogate pair read as one code point also uses up its low half.
                i += pair ? 1 : 0;
                p = putHex(p, static_cast<unsigned char>(glyph));
                // \'hh delimits itself, so no space is owed after it.
                needSpace = false;
                continue;
            }
        }
        if (c >= 0x20 && c < 0x80 && (!symbolFont || codepage::toGlyph(symbolFont, c) == c)) {
            if (needSpace) {
                *p++ = ' ';
                needSpace = false;
            }
            if (c == '\\' || c == '{' || c == '}')
                *p++ = '\\';
            *p++ = char(c);
            continue;
        }
        if (c == '\t') {
            word("tab", 3);
            continue;
        }
        if (c == QChar::LineSeparator) {
            word("line", 4);
            continue;
        }
        if (c < 0x20)
            continue; // no place in RichEdit text
        const unsigned char b = symbolFont ? 0 : codepage::toAnsi(c);
        needSpace = false;
        p = b ? putHex(p, b) : putUnicode(p, c);
    }
    return p;
}

QByteArray escapedText(QStringView text)
{
    // One byte more than the worst case of the units, for the space a final control word may need.
    QByteArray out(text.size() * kRoomPerUnit + 1, Qt::Uninitialized);
    bool needSpace = false;
    char *p = putText(out.data(), text, 0, needSpace);
    if (needSpace)
        *p++ = ' ';
    out.resize(p - out.data());
    return out;
}

} // namespace quorv::rtf
