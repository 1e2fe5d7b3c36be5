#include "richtext/codepages.h"

#include "richtext/codepage_tables.h"

#include <array>

namespace quorv::codepage
{

int forCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return Symbol;
    case 77:
        return MacRoman;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

bool isKnown(int codepage)
{
    return codepage == Symbol || singleByteHigh(codepage) || doubleByte(codepage);
}

void decode(int codepage, QByteArrayView bytes, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    out.reserve(out.size() + n);
    if (codepage == Symbol) {
        for (qsizetype i = 0; i < n; ++i)
            out.append(QChar(char16_t(p[i])));
        return;
    }
    if (const DoubleByteTable *t = doubleByte(codepage)) {
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                out.append(QChar(char16_t(b)));
                continue;
            }
            if (const int row = t->lead[b]) {
                if (i + 1 < n && p[i + 1] >= TrailFirst && p[i + 1] < TrailFirst + TrailCount) {
                    const char16_t c = t->pairs[(row - 1) * TrailCount + (p[i + 1] - TrailFirst)];
                    out.append(QChar(c ? c : char16_t(0xFFFD)));
                    ++i;
                    continue;
                }
                // A lead byte without its trail: the next byte is read on its own.
                out.append(QChar(char16_t(0xFFFD)));
                continue;
            }
            const char16_t c = t->single[b];
            out.append(QChar(c ? c : char16_t(0xFFFD)));
        }
        return;
    }
    const char16_t *high = singleByteHigh(codepage);
    if (!high)
        high = singleByteHigh(Ansi);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
        } else {
            const char16_t c = high[b - 0x80];
            out.append(QChar(c ? c : char16_t(0xFFFD)));
        }
    }
}

unsigned char toAnsi(char16_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c); // cp1252 matches Latin-1 here
    static const auto reverse = [] {
        // Only 0x80..0x9F differ from Latin-1; a small search table suffices.
        std::array<std::pair<char16_t, unsigned char>, 32> r{};
        const char16_t *high = singleByteHigh(Ansi);
        for (int b = 0x80; b < 0xA0; ++b)
            r[b - 0x80] = {high[b - 0x80], static_cast<unsigned char>(b)};
        return r;
    }();
    for (const auto &[u, b] : reverse)
        if (u == c)
            return b;
    return 0;
}

} // namespace quorv::codepage
