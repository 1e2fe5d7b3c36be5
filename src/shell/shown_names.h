#pragma once

#include <QString>

// Names of games, characters and spells as the windows take and show them.
namespace quorv::names
{

// Whether a name holds a tab, a line break or another control character,
// which a new or renamed name may not.
bool hasControlCharacter(const QString &name);

// A stored name as a list or a label shows it: each control character or line
// break (a name stored before they were refused) becomes one space, so that a
// name stays one line of its list.
QString shown(const QString &name);

// A tooltip that shows text as it is, markup and all, on one line.
QString plainToolTip(const QString &text);

} // namespace quorv::names
