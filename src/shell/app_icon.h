#pragma once

#include <QIcon>
#include <QImage>

namespace quorv
{

// The program's icon for the desktop (menus, launchers, task bars): a carved
// stone tile with a white Q and a golden spark, drawn at any square size.
QImage applicationIcon(int size);

// The icon as the windows and dialogs show it, drawn at each size when first shown.
QIcon applicationIconSet();

// The sizes installed in the desktop's icon theme.
inline constexpr int kApplicationIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace quorv
