#pragma once

#include <QByteArrayView>
#include <QString>

// Conversions between the 8-bit code pages that RTF files name and UTF-16.
namespace quorv::codepage
{

inline constexpr int Ansi = 1252;
// Not Windows code pages: the fonts of the symbol character set, whose bytes
// are glyph codes. Symbol and Wingdings read as the characters their glyphs
// draw; the other symbol fonts keep their codes as Latin-1 characters.
inline constexpr int Symbol = 42;
inline constexpr int Wingdings = 43;
inline constexpr int SymbolBytes = 44;
inline constexpr int MacRoman = 10000;
inline constexpr int Utf8 = 65001;

// \fcharsetN to a code page; 0 when the charset names none.
int forCharset(int charset);
// Whether decode() knows the code page.
bool isKnown(int codepage);
bool isSymbolFont(int codepage);
// The code page of a font's text from its name and the code page its
// \fcharset gives (0 for none): a font of the symbol character set, or one
// named after a symbol font with no charset, reads through its glyph table.
int forFont(QStringView name, int charsetCodepage);
// Whether a font of that name draws glyphs rather than letters.
bool isSymbolFontName(QStringView name);
// The glyph code of c in a symbol font's code page, or -1 when the font has
// no glyph that draws it.
int toGlyph(int codepage, char32_t c);
// Appends the characters of bytes, read in codepage, to out. Bytes that the
// code page leaves undefined become U+FFFD; an unknown code page reads as cp1252.
void decode(int codepage, QByteArrayView bytes, QString &out);
// The cp1252 byte of c, or 0 when cp1252 has no byte for it (ASCII gives itself).
unsigned char toAnsi(char16_t c);

} // namespace quorv::codepage
