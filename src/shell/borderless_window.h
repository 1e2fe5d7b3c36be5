#pragma once

#include <QPixmap>
#include <QWidget>

namespace quorv
{

// A window without frame, painted with a background picture, that the user moves
// by pressing any mouse button on its bare surface and dragging. A press on one of
// its controls goes to that control and starts no drag. The size-all pointer shows
// over the surface; setArrowPointer() gives a control the ordinary arrow.
class BorderlessWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BorderlessWindow(const QPixmap &background, QWidget *parent = nullptr);

    static void setArrowPointer(QWidget *control);

    // The drag state: the flag and the grab point (twips, relative to the window).
    bool enDeplacement() const { return EnDeplacement; }
    double priseX() const { return PriseX; }
    double priseY() const { return PriseY; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_background;
    bool EnDeplacement = false;
    double PriseX = 0;
    double PriseY = 0;
};

} // namespace quorv
