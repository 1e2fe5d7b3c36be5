/*
 * Resolves each character property of a QTextCharFormat against a base font: a property the format
 * sets wins, and an unset one takes the font's value. alignmentCode and alignmentOf convert
 * between Qt's horizontal alignment flags and the four alignment codes.
 */
#include "richtext/rich_format.h"

#include <QStringList>

namespace quorv::richformat
{

QString family(const QTextCharFormat &f, const QFont &base)
{
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.fontFamilies().toStringList();
        // A family list that is present but empty counts as unset.
        if (!families.isEmpty())
            return families.first();
    }
    return base.family();
}

double pointSize(const QTextCharFormat &f, const QFont &base)
{
    return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
}

bool bold(const QTextCharFormat &f, const QFont &base)
{
    // DemiBold and anything heavier count as bold, whether the weight comes from the format or
    // from the font.
    return (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : base.weight()) >=
           QFont::DemiBold;
}

bool italic(const QTextCharFormat &f, const QFont &base)
{
    return f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.italic();
}

bool underline(const QTextCharFormat &f, const QFont &base)
{
    // Either underline property counts as set, and fontUnderline() is then read.
    return f.hasProperty(QTextFormat::TextUnderlineStyle) ||
                   f.hasProperty(QTextFormat::FontUnderline)
               ? f.fontUnderline()
               : base.underline();
}

bool strikeOut(const QTextCharFormat &f, const QFont &base)
{
    return f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : base.strikeOut();
}

Alignment alignmentCode(Qt::Alignment a)
{
    // Vertical flags are dropped first. Right is tested before centre, so a value that carries
    // both gives Right.
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return Right;
    if (a & Qt::AlignHCenter)
        return Centre;
    if (a & Qt::AlignJustify)
        return Justified;
    return Left;
}

Qt::Alignment alignmentOf(int code)
{
    // Any code outside 1..3, negative ones included, gives left.
    switch (code) {
    case Right:
        return Qt::AlignRight;
    case Centre:
        return Qt::AlignHCenter;
    case Justified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace quorv::richformat
