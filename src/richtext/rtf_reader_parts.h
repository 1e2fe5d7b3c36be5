#pragma once

// The RTF reader's state, shared by its two halves: rtf_reader.cpp (groups,
// destinations, decoding, the font and colour tables, runs for the sink) and
// rtf_reader_words.cpp (what each control word and symbol does to that state).
// Private to the codec: nothing outside richtext/ includes it.
#include "richtext/codepages.h"
#include "richtext/rtf_sink.h"
#include "richtext/rtf_tokenizer.h"

#include <QHash>

#include <vector>

namespace quorv::rtf_reading
{

// Where the text of the current group goes. UprAnsi: the ANSI half of
// \upr, dropped because its \ud half says the same in Unicode.
enum class Dest : std::uint8_t { Text, FontTable, ColorTable, Skip, UprAnsi };

enum CharFlag : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// RTF's default font size, 12 points, until \fs says otherwise and after \plain.
constexpr std::int32_t DefaultHalfPoints = 24;

struct CharState {
    std::int32_t font = -1; // -1: the \deff font
    std::int32_t halfPoints = DefaultHalfPoints;
    std::uint8_t flags = 0;
    bool hasFg = false;
    bool hasBg = false;
    QRgb fg = 0;
    QRgb bg = 0;
    bool operator==(const CharState &) const = default;
};

struct GroupState {
    Dest dest = Dest::Text;
    std::uint8_t uc = 1;
    CharState ch;
    RtfParStyle par;
};

struct FontDef {
    QString name;
    int codepage = 0; // 0: the document's code page
};

// A character state names its font by number; what the number means changes
// with every font definition, counted by the generation.
struct StyleKey {
    CharState ch;
    std::uint32_t fontGeneration = 0;
    bool operator==(const StyleKey &) const = default;
};

inline size_t qHash(const StyleKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.ch.font, k.ch.halfPoints, k.ch.flags, k.ch.hasFg, k.ch.hasBg, k.ch.fg,
                      k.ch.bg, k.fontGeneration);
}

constexpr std::int32_t MaxIndentTwips = 31680; // 22 inches
// Spaces and line heights beyond this are no layout anyone wrote.
constexpr std::int32_t MaxSpaceTwips = 31680;

inline bool dropsText(Dest d)
{
    return d == Dest::Skip || d == Dest::UprAnsi;
}

class Reader
{
public:
    explicit Reader(RtfSink &sink) : m_sink(sink) { m_stack.reserve(64); }

    void run(QByteArrayView rtf);

private:
    GroupState &state() { return m_stack.back(); }

    // Tokens, in the order the stream gives them.
    void word(const RtfToken &t);
    void symbol(char c);
    void hexByte(int b);
    void text(QByteArrayView bytes);
    void openGroup();
    void closeGroup();
    // After \uN, a control word, a symbol or a \'hh each counts as one fallback
    // character to drop; true when this one was dropped.
    bool skipFallback()
    {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }

    // Decoding: bytes gather until the code page changes or something else comes.
    int currentCodepage() const;
    void flushBytes();
    void routeText(const QString &s);
    void appendChar(char32_t c);

    // Font and colour tables.
    int fontTableCodepage() const
    {
        // A font's \cpg decides over its \fcharset, except that the glyph codes
        // of a symbol font stay glyph codes.
        if (m_fontCpg && !codepage::isSymbolFont(m_fontCodepage))
            return m_fontCpg;
        return m_fontCodepage;
    }
    void commitFont();
    void commitColor();

    // Output: runs of text in one style, paragraph ends.
    StyleKey currentKey() { return StyleKey{state().ch, m_fontGeneration}; }
    const RtfCharStyle &style(const StyleKey &key);
    void appendText(QStringView s);
    void flushRun();
    void endParagraph();

    RtfSink &m_sink;

    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond MaxDepth
    bool m_started = false;
    bool m_done = false;
    bool m_starNext = false; // \* seen: an unknown destination word follows
    int m_skip = 0;          // fallback characters still to skip after \u
    // The kind that \tqr, \tqc or \tqdec gave the next \tx.
    RtfTabStop::Kind m_tabKind = RtfTabStop::Left;

    int m_ansiCodepage = codepage::Ansi;
    std::int32_t m_deff = 0;
    QHash<std::int32_t, FontDef> m_fonts;
    std::uint32_t m_fontGeneration = 0;
    std::vector<QRgb> m_colors;
    std::vector<bool> m_colorSet; // false: the automatic colour (an entry with no value)

    // The font or colour table entry being read.
    bool m_fontOpen = false;
    std::int32_t m_fontNumber = 0;
    int m_fontCodepage = 0; // from \fcharset
    int m_fontCpg = 0;      // from \cpg, which wins over \fcharset
    QString m_fontName;
    int m_red = -1, m_green = -1, m_blue = -1;

    QByteArray m_bytes; // text bytes not yet decoded, all in one code page
    int m_bytesCodepage = 0;
    QString m_decoded;

    QString m_run; // decoded text in one style, not yet given to the sink
    StyleKey m_runKey;
    int m_runStyle = -1;
    QHash<StyleKey, int> m_styleIds;
    std::vector<RtfCharStyle> m_styles;
    bool m_paragraphOpen = true; // false right after a paragraph end
};

} // namespace quorv::rtf_reading
