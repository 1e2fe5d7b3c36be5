#pragma once

// Byte-to-UTF-16 tables of the Windows code pages that RTF names. The data
// lives in codepage_tables.cpp, written by scripts/gen-codepages.py.

namespace quorv::codepage
{

// The trail bytes of a double-byte code page run from 0x40 to 0xFE.
inline constexpr int TrailFirst = 0x40;
inline constexpr int TrailCount = 0xFE - 0x40 + 1;

struct DoubleByteTable {
    const char16_t *single;    // 256 entries, 0 where the byte is no character on its own
    const unsigned char *lead; // 256 entries, 0 or 1 + the row of this lead byte in pairs
    const char16_t *pairs;     // TrailCount entries per lead byte
};

// 128 entries for the bytes 0x80..0xFF, or nullptr for an unknown code page.
const char16_t *singleByteHigh(int codepage);
const DoubleByteTable *doubleByte(int codepage);
// 256 entries by glyph code: the character each glyph draws, 0 for none.
const char32_t *symbolGlyphs();
const char32_t *wingdingsGlyphs();

} // namespace quorv::codepage
