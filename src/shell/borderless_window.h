#pragma once

#include "shell/pictures.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace quorv
{

// A window without frame, painted with a background picture. A picture of the
// program's is painted when the window is first painted, not when it is built: a
// window built at start and shown later costs nothing at start.
//
// A movable window (the main window, the editor) is moved by pressing any mouse
// button on its bare surface and dragging; a press on one of its controls goes to
// that control and starts no drag. The size-all pointer shows over the surface;
// setArrowPointer() gives a control the ordinary arrow.
//
// Every such window sees each key release before the control that has the focus,
// whichever of its controls that is, through Form_KeyUp().
class BorderlessWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Movable { Yes, No };

    explicit BorderlessWindow(const QPixmap &background, QWidget *parent = nullptr);
    BorderlessWindow(const QPixmap &background, Movable movable, Qt::WindowFlags flags,
                     QWidget *parent = nullptr);
    explicit BorderlessWindow(Picture background, QWidget *parent = nullptr);
    BorderlessWindow(Picture background, Movable movable, Qt::WindowFlags flags,
                     QWidget *parent = nullptr);

    static void setArrowPointer(QWidget *control);

    // The drag state: the flag and the grab point (twips, relative to the window).
    bool enDeplacement() const { return EnDeplacement; }
    double priseX() const { return PriseX; }
    double priseY() const { return PriseY; }

protected:
    // A key was released in the window (auto-repeats are not reported): Qt's key code
    // and the modifiers held. Runs once per release, before the control that has the
    // focus sees it. Returning true takes the key: the control never sees the release.
    virtual bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    BorderlessWindow(const QPixmap &background, std::optional<Picture> picture, Movable movable,
                     Qt::WindowFlags flags, QWidget *parent);

    QPixmap m_background;
    // The picture still to paint into m_background.
    std::optional<Picture> m_picture;
    Movable m_movable;
    bool m_passingOn = false;
    bool EnDeplacement = false;
    double PriseX = 0;
    double PriseY = 0;
};

} // namespace quorv
