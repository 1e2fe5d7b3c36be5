#pragma once

#include "shell/picture_button.h"

#include <QImage>
#include <QLabel>

namespace quorv
{

// The thirteen images of the editor's formatting toolbar, 23 × 22 pixels. Even
// indexes are the "off" images (a black glyph on a transparent ground), odd ones
// the "on" images (the same glyph pressed into a light dotted ground); 12 is the
// colour square. Painted once per run.
QImage toolbarImage(int index);

inline constexpr int ToolbarImageWidth = 23;
inline constexpr int ToolbarImageHeight = 22;

// An image of the formatting toolbar: reports a click of the left button.
class ToolbarImage : public PictureControl
{
    Q_OBJECT
public:
    ToolbarImage(int index, const QString &toolTip, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LeftClick m_click;
};

} // namespace quorv
