/*
 * Shrinks a font in quarter-point steps until the caller's fits test passes or the floor is
 * reached.
 */
#include "shell/fitted_font.h"

namespace quorv
{

QFont fittedFont(QFont font, double least, const std::function<bool(const QFontMetrics &)> &fits)
{
    for (double points = font.pointSizeF(); !fits(QFontMetrics(font)) && points > least;
         points -= 0.25)
        font.setPointSizeF(points - 0.25);
    return font;
}

} // namespace quorv
