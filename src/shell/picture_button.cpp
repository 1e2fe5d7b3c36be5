/*
 * Provides the program's clickable pictures and self-sizing labels. LeftClick counts a left
 * release as a click only after a left press on the control. PictureButton feeds LeftClick its
 * mouse events and shows a sunken frame while pressed. PictureControl adds pressing from the
 * keyboard, a painted focus ring and check-state events for assistive technology. AutoSizeLabel
 * re-fits whenever its text, flag or limit changes.
 */
#include "shell/picture_button.h"

#include "shell/accessibility.h"
#include "shell/fitted_font.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quorv
{

void LeftClick::press(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_held = true;
}

bool LeftClick::release(const QMouseEvent *event, const QRect &rect)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const bool wasHeld = m_held;
    // The held state is cleared on every left release, inside or outside rect, so a later release
    // without a new press gives no click.
    m_held = false;
    return wasHeld && rect.contains(event->position().toPoint());
}

PictureControl::PictureControl(int index, QWidget *parent) : QLabel(parent), m_index(index)
{
    setFocusPolicy(Qt::TabFocus);
}

void PictureControl::setChecked(bool checked)
{
    // Setting the same state again sends no state-change event.
    if (m_checked == checked)
        return;
    m_checked = checked;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void PictureControl::press()
{
    if (isEnabled())
        emit clicked(m_index);
}

void PictureControl::keyPressEvent(QKeyEvent *event)
{
    // Only bare keys, or keypad Enter, which carries KeypadModifier, press the control; with Ctrl,
    // Alt or Shift the key goes on to QLabel.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            // A key held down presses once, not again with every repeat.
            if (!event->isAutoRepeat())
                press();
            return;
        default:
            break;
        }
    }
    QLabel::keyPressEvent(event);
}

void PictureControl::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!focusShown(this))
        return;
    QPainter p(this);
    // The ring is three nested one-pixel rectangles: shade outermost, then two gold ones; the -1
    // offsets keep each drawRect inside the widget.
    const QRect r = rect();
    p.setPen(ringShade());
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(ringGold());
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.drawRect(r.adjusted(2, 2, -3, -3));
}

void PictureControl::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    update();
}

void PictureControl::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    update();
}

PictureButton::PictureButton(int index, const QPixmap &face, const QString &toolTip,
                             QWidget *parent)
    : PictureControl(index, parent)
{
    setPixmap(face);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setToolTip(toolTip);
    setFrameStyle(QFrame::NoFrame);
    setCursor(Qt::ArrowCursor);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Any mouse button sinks the frame, though only the left one can make a click.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_click.press(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The border comes off before the click is handled.
    setFrameStyle(QFrame::NoFrame);
    if (m_click.release(event, rect()))
        emit clicked(index());
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click looks pressed but gives no second click.
    event->accept();
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void AutoSizeLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    fit();
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fit();
}

void AutoSizeLabel::setWidthLimit(int pixels)
{
    m_widthLimit = pixels;
    fit();
}

void AutoSizeLabel::fit()
{
    if (!m_autoSize)
        return;
    if (m_widthLimit > 0) {
        // The full font and top are taken once, at the first fit with a limit, and stay the base
        // for every later shrink.
        if (!m_fullFont) {
            m_fullFont = font();
            m_fullTop = y();
        }
        const int frame = width() - contentsRect().width();
        // For example, a limit of 100 with 2 pixels of frame leaves 98 pixels for the text's
        // advance.
        const int room = m_widthLimit - frame;
        // 4 points is the least that still reads.
        const QFont shown = fittedFont(*m_fullFont, 4, [&](const QFontMetrics &metrics) {
            return metrics.horizontalAdvance(text()) <= room;
        });
        if (shown != font())
            setFont(shown);
        // For example, a full height of 20 and a shrunk height of 14 move the top down by (20 -
        // 14) / 2 = 3 pixels.
        const int fullHeight = QFontMetrics(*m_fullFont).height();
        adjustSize();
        // A smaller text stands on the same middle line as a full-size one.
        move(x(), shown == *m_fullFont
                      ? m_fullTop
                      : m_fullTop + (fullHeight - QFontMetrics(shown).height()) / 2);
        return;
    }
    adjustSize();
}

} // namespace quorv
