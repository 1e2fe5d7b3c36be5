#pragma once

#include <QByteArrayView>
#include <QString>

// Conversions between the 8-bit code pages that RTF files name and UTF-16.
namespace quorv::codepage
{

inline constexpr int Ansi = 1252;
// Not a Windows code page: the Symbol charset, whose bytes are read as Latin-1
// so that they come back unchanged when written.
inline constexpr int Symbol = 42;
inline constexpr int MacRoman = 10000;

// \fcharsetN to a code page; 0 when the charset names none.
int forCharset(int charset);
// Whether decode() knows the code page.
bool isKnown(int codepage);
// Appends the characters of bytes, read in codepage, to out. Bytes that the
// code page leaves undefined become U+FFFD; an unknown code page reads as cp1252.
void decode(int codepage, QByteArrayView bytes, QString &out);
// The cp1252 byte of c, or 0 when cp1252 has no byte for it (ASCII gives itself).
unsigned char toAnsi(char16_t c);

} // namespace quorv::codepage
