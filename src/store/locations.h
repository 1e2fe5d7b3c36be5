#pragma once

#include <QString>

namespace quorv
{

// Where an installed copy keeps its shared files: <prefix>/share/quorv beside
// <prefix>/bin, when the program folder is such a bin folder and the help page
// is there; empty otherwise (a copy run from its build folder or from a folder
// of its own). The folder defaults to the running program's.
QString installedShareFolder(const QString &programFolder = QString());

// The help page: quorv.html beside the program, or in the installed share folder.
QString helpPageLocation(const QString &programFolder = QString());

} // namespace quorv
