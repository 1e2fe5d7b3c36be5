#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace quorv
{

// One lexical piece of an RTF stream. Views point into the tokenizer's input.
struct RtfToken {
    enum Kind : std::uint8_t {
        End,
        GroupOpen,
        GroupClose,
        Word,    // \name or \nameN; name is letters only, at most MaxNameLength
        Symbol,  // \ followed by one non-letter: \~ \- \_ \{ \} \\ \* and \ + newline
        HexByte, // \'hh
        Text,    // bytes that stand for themselves, never CR, LF or other C0 controls
        Binary,  // the payload of \binN, already cut to what the input holds
    };
    Kind kind = End;
    bool hasParam = false;
    char symbol = 0;
    std::int32_t param = 0;
    QByteArrayView name; // Word: the name; Text and Binary: the bytes
};

// Splits RTF bytes into tokens. It never fails: every byte sequence gives a
// finite stream of tokens ending in End, whatever its shape.
class RtfTokenizer
{
public:
    static constexpr int MaxNameLength = 32;

    explicit RtfTokenizer(QByteArrayView input)
        : m_begin(input.data()), m_end(m_begin + input.size()), m_p(m_begin)
    {
    }

    RtfToken next();
    qsizetype offset() const { return m_p - m_begin; }

private:
    const char *m_begin;
    const char *m_end;
    const char *m_p;
    qint64 m_pendingBinary = -1; // a \bin word was just read: its payload comes next
};

} // namespace quorv
