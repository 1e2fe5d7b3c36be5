#pragma once

#include "richtext/twips_per_pixel.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

class QWidget;

namespace quorv
{

// Positions and sizes are written in twips; TwipsPerPixel make one logical pixel.

// Places a widget from real twips, rounding each figure once to whole pixels.
void placeTwips(QWidget *widget, double left, double top, double width, double height);

// A widget's geometry (relative to its parent, or the screen for a window) in twips.
QRectF twipsGeometry(const QWidget *widget);

// The centring rule, in twips: left = (screen width − window width) \ 2 and
// top = (screen height − window height) \ 2 − 300, the differences rounded to whole
// twips and \ truncating toward zero.
QPoint centredTwips(const QSize &screenTwips, double windowWidth, double windowHeight);

// Moves a window by the centring rule on its screen, from its current size.
void centreWindow(QWidget *window);

} // namespace quorv
