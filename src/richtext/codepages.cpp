/*
 * Converts between the code pages that RTF names and UTF-16. forCharset and forFont turn a
 * \fcharset value and a font name into a code page number, which decode and toGlyph then take.
 * decode reads each kind of page its own way: the symbol pseudo pages go through a glyph table,
 * double-byte pages through lead and trail tables, and the rest through a 128-entry table for the
 * high half, with cp1252 as the fallback. toGlyph and toAnsi map characters back to bytes,
 * building their reverse lookups once, on first use, in function-local statics.
 */
#include "richtext/codepages.h"

#include "richtext/codepage_tables.h"

#include <array>
#include <unordered_map>

namespace quorv::codepage
{

// Examples: \fcharset0 gives 1252 and \fcharset128 gives 932. Charset values not listed, such as
// 1, give 0, which callers read as no code page.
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
    // Utf8 and the symbol pseudo pages have no table of their own, so they are matched by value
    // before the table lookups.
    return codepage == Utf8 || isSymbolFont(codepage) || singleByteHigh(codepage) ||
           doubleByte(codepage);
}

bool isSymbolFont(int codepage)
{
    return codepage == Symbol || codepage == Wingdings || codepage == SymbolBytes;
}

bool isSymbolFontName(QStringView name)
{
    return name.compare(u"Symbol", Qt::CaseInsensitive) == 0 ||
           name.startsWith(u"Wingdings", Qt::CaseInsensitive) ||
           name.compare(u"Webdings", Qt::CaseInsensitive) == 0;
}

// Traced: ("Wingdings 2", 0) passes the first test because the name is a symbol font, is not
// exactly "Wingdings" and is not "Symbol", so it gives SymbolBytes. ("Arial", Symbol) matches no
// name and gives Symbol. ("Symbol", 1252) returns 1252 at once.
int forFont(QStringView name, int charsetCodepage)
{
    // A font keeps its charset's page unless that page is Symbol, or unless there is no charset
    // and the name is a symbol font.
    if (charsetCodepage != Symbol && !(charsetCodepage == 0 && isSymbolFontName(name)))
        return charsetCodepage;
    if (name.compare(u"Wingdings", Qt::CaseInsensitive) == 0)
        return Wingdings;
    if (isSymbolFontName(name) && name.compare(u"Symbol", Qt::CaseInsensitive) != 0)
        return SymbolBytes; // Wingdings 2 and 3, Webdings: no table here
    return Symbol;
}

namespace
{

const char32_t *glyphTable(int codepage)
{
    // Only Symbol and Wingdings have glyph tables; SymbolBytes and every other page give nullptr.
    return codepage == Symbol      ? symbolGlyphs()
           : codepage == Wingdings ? wingdingsGlyphs()
                                   : nullptr;
}

void appendCodePoint(QString &out, char32_t c)
{
    // Glyph tables hold char32_t values, so a value above 0xFFFF is appended as a surrogate pair.
    if (c > 0xFFFF) {
        out.append(QChar::highSurrogate(c));
        out.append(QChar::lowSurrogate(c));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

} // namespace

int toGlyph(int codepage, char32_t c)
{
    // SymbolBytes keeps its codes as Latin-1 characters, so a character is its own glyph code when
    // it fits in a byte.
    if (codepage == SymbolBytes)
        return c < 0x100 ? int(c) : -1;
    const char32_t *table = glyphTable(codepage);
    if (!table)
        return -1;
    // Built once per table; where two glyphs draw one character the lower code serves.
    static const auto reverse = [] {
        std::array<std::unordered_map<char32_t, int>, 2> r;
        for (int t = 0; t < 2; ++t) {
            const char32_t *glyphs = t == 0 ? symbolGlyphs() : wingdingsGlyphs();
            // Walking down from 0xFF lets each lower code overwrite a higher one for the same
            // character. Codes below 0x20 are never indexed.
            for (int b = 0xFF; b >= 0x20; --b)
                if (glyphs[b])
                    r[size_t(t)][glyphs[b]] = b;
        }
        return r;
    }();
    // glyphTable returned non-null, so the page is Symbol or Wingdings; anything other than Symbol
    // here is Wingdings.
    const auto &map = reverse[codepage == Symbol ? 0 : 1];
    const auto it = map.find(c);
    return it == map.end() ? -1 : it->second;
}

void decode(int codepage, QByteArrayView bytes, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    if (isSymbolFont(codepage)) {
        out.reserve(out.size() + n);
        const char32_t *table = glyphTable(codepage);
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            // Bytes below 0x20, and every byte of a font with no table (SymbolBytes), stay as
            // Latin-1 characters. A glyph the table leaves as 0 becomes U+FFFD.
            if (!table || b < 0x20)
                out.append(QChar(char16_t(b)));
            else
                appendCodePoint(out, table[b] ? table[b] : 0xFFFD);
        }
        return;
    }
    // An all-ASCII run reads the same in every page handled below, so it is appended as Latin-1
    // without any table lookup.
    qsizetype ascii = 0;
    while (ascii < n && p[ascii] < 0x80)
        ++ascii;
    if (ascii == n) { // most text of most documents
        out.append(QLatin1StringView(bytes));
        return;
    }
    if (codepage == Utf8) {
        out.append(QString::fromUtf8(bytes)); // broken sequences become U+FFFD
        return;
    }
    out.reserve(out.size() + n);
    if (const DoubleByteTable *t = doubleByte(codepage)) {
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                out.append(QChar(char16_t(b)));
                continue;
            }
            // lead stores row + 1 so that 0 can mean "not a lead byte". Example: lead[b] = 3 and a
            // trail of 0x41 read pairs[2 * TrailCount + 1].
            if (const int row = t->lead[b]) {
                // The trail must lie in 0x40..0xFE. A lead byte at the end of the run, or one
                // followed by an out-of-range byte, gives U+FFFD.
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
    // Per the header, an unknown page decodes as cp1252.
    if (!high)
        high = singleByteHigh(Ansi);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
        } else {
            // The table covers 0x80..0xFF only, hence the offset: byte 0x80 is entry 0.
            const char16_t c = high[b - 0x80];
            out.append(QChar(c ? c : char16_t(0xFFFD)));
        }
    }
}

unsigned char toAnsi(char16_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    // From 0x80, only 0x80..0x9F need the search below.
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c); // cp1252 matches Latin-1 here
    // Built on first call from cp1252's entries for 0x80..0x9F; the loop below is a linear search
    // over these 32 pairs.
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
