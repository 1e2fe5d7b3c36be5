#pragma once

#include <QImage>

namespace quorv
{

// The thirteen images of the editor's formatting toolbar, 23 × 22 pixels. Even
// indexes are the "off" images (a black glyph on a transparent ground), odd ones
// the "on" images (the same glyph pressed into a light dotted ground); 12 is the
// colour square. Painted once per run.
QImage toolbarImage(int index);

inline constexpr int ToolbarImageWidth = 23;
inline constexpr int ToolbarImageHeight = 22;

} // namespace quorv
