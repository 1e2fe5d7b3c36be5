/*
 * Converts figures in twips to whole logical pixels and back, to place widgets, read their
 * geometry and centre windows. Placing rounds each figure once, while reading back multiplies
 * without rounding; centring works out the position in twips by the shared rule, then converts it
 * to pixels.
 */
#include "shell/twips.h"

#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quorv
{

namespace
{
int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}
} // namespace

void placeTwips(QWidget *widget, double left, double top, double width, double height)
{
    const int x = toPixels(left);
    const int y = toPixels(top);
    const int w = toPixels(width);
    const int h = toPixels(height);
    // For a window, move() sets the frame's position, which twipsGeometry reads back through
    // pos().
    if (widget->isWindow()) {
        widget->resize(w, h);
        widget->move(x, y);
    } else {
        widget->setGeometry(x, y, w, h);
    }
}

QRectF twipsGeometry(const QWidget *widget)
{
    const QPoint p = widget->isWindow() ? widget->pos() : widget->geometry().topLeft();
    return QRectF(p.x() * TwipsPerPixel, p.y() * TwipsPerPixel, widget->width() * TwipsPerPixel,
                  widget->height() * TwipsPerPixel);
}

QPoint centredTwips(const QSize &screenTwips, double windowWidth, double windowHeight)
{
    const long dx = std::lround(screenTwips.width() - windowWidth);
    const long dy = std::lround(screenTwips.height() - windowHeight);
    // Long division truncates toward zero: a difference of −5 gives −2, not −3.
    return QPoint(static_cast<int>(dx / 2), static_cast<int>(dy / 2 - 300));
}

void centreWindow(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize screenTwips(qRound(area.width() * TwipsPerPixel),
                            qRound(area.height() * TwipsPerPixel));
    const QPoint at = centredTwips(screenTwips, window->width() * TwipsPerPixel,
                                   window->height() * TwipsPerPixel);
    // The position is relative to the screen, so the screen's own origin is added.
    window->move(area.x() + toPixels(at.x()), area.y() + toPixels(at.y()));
}

} // namespace quorv
