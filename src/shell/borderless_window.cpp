#include "shell/borderless_window.h"

#include "shell/accessibility.h"

#include "shell/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWindow>

#include <cmath>

namespace quorv
{

BorderlessWindow::BorderlessWindow(const QPixmap &background, QWidget *parent)
    : BorderlessWindow(background, Movable::Yes, Qt::Window, parent)
{
}

BorderlessWindow::BorderlessWindow(const QPixmap &background, Movable movable,
                                   Qt::WindowFlags flags, QWidget *parent)
    : BorderlessWindow(background, std::nullopt, movable, flags, parent)
{
}

BorderlessWindow::BorderlessWindow(Picture background, QWidget *parent)
    : BorderlessWindow(background, Movable::Yes, Qt::Window, parent)
{
}

BorderlessWindow::BorderlessWindow(Picture background, Movable movable, Qt::WindowFlags flags,
                                   QWidget *parent)
    : BorderlessWindow(QPixmap(), background, movable, flags, parent)
{
}

BorderlessWindow::BorderlessWindow(const QPixmap &background, std::optional<Picture> picture,
                                   Movable movable, Qt::WindowFlags flags, QWidget *parent)
    : QWidget(parent, flags | Qt::FramelessWindowHint), m_background(background),
      m_picture(picture), m_movable(movable)
{
    installAccessibility();
    if (m_movable == Movable::Yes)
        setCursor(Qt::SizeAllCursor);
    // Key releases are seen at the application's door, so that every control of the
    // window, also one created later or inside another, is covered.
    if (qApp)
        qApp->installEventFilter(this);
}

bool BorderlessWindow::Form_KeyUp(int, Qt::KeyboardModifiers)
{
    return false;
}

bool BorderlessWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A key pressed in the window shows where the focus is; a mouse button pressed
    // there hides it again, so that the mouse user sees the window as it always was.
    const bool keyPress = event->type() == QEvent::KeyPress;
    if ((keyPress || event->type() == QEvent::MouseButtonPress) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        testAttribute(Qt::WA_KeyboardFocusChange) != keyPress) {
        setAttribute(Qt::WA_KeyboardFocusChange, keyPress);
        if (QWidget *focus = focusWidget())
            showFocusChange(focus);
    }
    if (event->type() != QEvent::KeyRelease || m_passingOn || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != this)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return false;
    if (Form_KeyUp(key->key(), key->modifiers())) {
        key->accept();
        return true;
    }
    // The control gets the release now, and its parents after it if it ignores it,
    // without the window seeing it a second time on the way up.
    const QScopedValueRollback passingOn(m_passingOn, true);
    QCoreApplication::sendEvent(watched, event);
    key->accept();
    return true;
}

void BorderlessWindow::setArrowPointer(QWidget *control)
{
    control->setCursor(Qt::ArrowCursor);
}

void BorderlessWindow::paintEvent(QPaintEvent *)
{
    if (m_picture) {
        m_background = picture(*m_picture);
        m_picture.reset();
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void BorderlessWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_movable == Movable::No)
        return QWidget::mousePressEvent(event);
    // A press that a control passed on (a label ignores mouse presses) is not on the
    // bare surface and does not move the window.
    if (childAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    event->accept();
    // On Wayland a program cannot place its own window: the compositor moves it.
    if (QApplication::platformName() == QLatin1String("wayland")) {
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
    if (m_movable == Movable::No)
        return QWidget::mouseMoveEvent(event);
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
    if (m_movable == Movable::No)
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    // Any button's release ends the drag, even while another is still held.
    if (EnDeplacement) {
        EnDeplacement = false;
        releaseMouse();
    }
}

} // namespace quorv
