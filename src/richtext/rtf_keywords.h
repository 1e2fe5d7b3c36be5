#pragma once

#include <QByteArrayView>

#include <cstdint>

// The control words that the RTF reader acts on, and what each one means.
namespace quorv::rtf
{

enum class Kw : std::uint8_t {
    Unknown,
    // document
    Ansi,
    AnsiCpg,
    Pc,
    Pca,
    Mac,
    Deff,
    Uc,
    U,
    // destinations
    FontTable,
    ColorTable,
    SkipDest,
    // font and colour tables
    F,
    FCharset,
    Cpg,
    Red,
    Green,
    Blue,
    // character formatting
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Fs,
    Cf,
    Highlight,
    // paragraph formatting
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    SlMult,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    // breaks and special characters
    Par,
    ViewKind,
    Line,
    Tab,
    Cell,
    Char,
    // \upr{ANSI}{\*\ud{Unicode}}: the Unicode form stands in for the other
    Upr,
    Ud,
};

// A control word's meaning; ch is the character of a Kw::Char word.
struct Keyword {
    Kw kw = Kw::Unknown;
    char16_t ch = 0;
};

// The meaning of a control word's name (letters only); Kw::Unknown for
// words the reader ignores.
Keyword keyword(QByteArrayView name);

} // namespace quorv::rtf
