#pragma once

#include <QByteArrayView>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <Qt>

#include <cstdint>
#include <vector>

namespace quorv
{

// The character formatting of a run, every value resolved by the reader.
struct RtfCharStyle {
    // Equal styles of one reading share one id, counted from 0: a sink may
    // keep what it builds for a style in a table indexed by it.
    int id = 0;
    QString family; // empty when the run's font number names no font
    // The family draws glyphs, not letters (Symbol, Wingdings): the text holds
    // the characters its glyphs draw, which other fonts can show too.
    bool symbolFont = false;
    std::int32_t halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hasForeground = false; // else the automatic colour
    bool hasBackground = false; // else no highlight
    QRgb foreground = 0;
    QRgb background = 0;
};

// A tab stop of a paragraph, at a position in twips.
struct RtfTabStop {
    enum Kind : std::uint8_t { Left, Right, Centre, Decimal };
    std::int32_t position = 0;
    Kind kind = Left;
    bool operator==(const RtfTabStop &) const = default;
};

// The formatting of a paragraph; indents and spaces in twips.
struct RtfParStyle {
    // More tab stops than any ruler holds are dropped.
    static constexpr int MaxTabStops = 64;

    Qt::Alignment alignment = Qt::AlignLeft;
    std::int32_t leftIndent = 0;
    std::int32_t rightIndent = 0;
    std::int32_t firstLineIndent = 0;
    std::int32_t spaceBefore = 0;
    std::int32_t spaceAfter = 0;
    // \slN: 0 is single spacing. With lineMultiple, N/240 of a line; else a
    // height in twips, at least N when positive, exactly -N when negative.
    std::int32_t lineSpacing = 0;
    bool lineMultiple = false;
    std::vector<RtfTabStop> tabs; // in the order the paragraph gives them
    bool operator==(const RtfParStyle &) const = default;
};

// Where the RTF reader puts what it reads. A reading is a series of
// paragraphs, each some text() calls followed by one paragraphEnd(); there is
// at least one paragraph. The other calls tell what else the reader did, for
// diagnostics, and do nothing by default.
class RtfSink
{
public:
    virtual ~RtfSink() = default;

    // Text of the current paragraph in one style: never empty, no paragraph
    // break in it; a soft line break is U+2028.
    virtual void text(QStringView text, const RtfCharStyle &style) = 0;
    // The current paragraph ends. mark is the character style in force at
    // its end: an empty paragraph keeps it for the text typed into it.
    virtual void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &mark) = 0;

    virtual void fontDefined(std::int32_t /*number*/, QStringView /*name*/, int /*codepage*/) {}
    virtual void colorTableStarted() {}
    // automatic: the entry gives no colour (the leading ";" of a table).
    virtual void colorDefined(int /*index*/, QRgb /*color*/, bool /*automatic*/) {}
    // A group whose content is not text of the document; starred for {\*\word ...}.
    virtual void groupSkipped(QByteArrayView /*word*/, bool /*starred*/) {}
    // Something unusual that the reader mended, in a few words.
    virtual void remark(QStringView /*what*/) {}
};

} // namespace quorv
