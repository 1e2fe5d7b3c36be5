#include "shell/borderless_window.h"

#include "shell/twips.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace quorv
{

BorderlessWindow::BorderlessWindow(const QPixmap &background, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_background(background)
{
    setCursor(Qt::SizeAllCursor);
}

void BorderlessWindow::setArrowPointer(QWidget *control)
{
    control->setCursor(Qt::ArrowCursor);
}

void BorderlessWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void BorderlessWindow::mousePressEvent(QMouseEvent *event)
{
    // A press that a control passed on (a label ignores mouse presses) is not on the
    // bare surface and does not move the window.
    if (childAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    event->accept();
    // On Wayland a program cannot place its own window: the compositor moves it.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        if (QWindow *handle = windowHandle())
            handle->startSystemMove();
        return;
    }
    PriseX = event->position().x() * TwipsPerPixel;
    PriseY = event->position().y() * TwipsPerPixel;
    EnDeplacement = true;
    // Keep the pointer's moves and the release coming even outside the window.
    grabMouse();
}

void BorderlessWindow::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!EnDeplacement)
        return;
    const double left = x() * TwipsPerPixel + event->position().x() * TwipsPerPixel - PriseX;
    const double top = y() * TwipsPerPixel + event->position().y() * TwipsPerPixel - PriseY;
    move(static_cast<int>(std::lround(left / TwipsPerPixel)),
         static_cast<int>(std::lround(top / TwipsPerPixel)));
}

void BorderlessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Any button's release ends the drag, even while another is still held.
    if (EnDeplacement) {
        EnDeplacement = false;
        releaseMouse();
    }
}

} // namespace quorv
