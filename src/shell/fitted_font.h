#pragma once

#include <QFont>
#include <QFontMetrics>

#include <functional>

namespace quorv
{

// font at the largest size, down from its own in quarter points to least, at which
// fits holds: how the names and notes too wide for their places are shown whole.
// At least when no size fits.
QFont fittedFont(QFont font, double least, const std::function<bool(const QFontMetrics &)> &fits);

} // namespace quorv
