#include "shell/picture_button.h"

#include <QMouseEvent>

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
    m_held = false;
    return wasHeld && rect.contains(event->position().toPoint());
}

PictureButton::PictureButton(int index, const QPixmap &face, const QString &toolTip,
                             QWidget *parent)
    : QLabel(parent), m_index(index)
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
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_click.press(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The border comes off before the click is handled.
    setFrameStyle(QFrame::NoFrame);
    if (m_click.release(event, rect()))
        emit clicked(m_index);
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
    if (on)
        adjustSize();
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    if (m_autoSize)
        adjustSize();
}

} // namespace quorv
