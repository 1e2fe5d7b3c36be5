#pragma once

#include <QString>

namespace quorv
{

// Where an installed copy keeps its shared files: <prefix>/share/quorv beside
// <prefix>/bin, when the program runs from such a layout; empty otherwise (a
// copy run from its build folder or from a folder of its own).
QString installedShareFolder();

// The help page: quorv.html beside the program, or in the installed share folder.
QString helpPageLocation();

} // namespace quorv
