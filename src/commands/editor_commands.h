#pragma once

#include "commands/bquorv.h"

// The new-spell and modify-spell commands: they open the spell editor of the
// services over the main window, which stays hidden while the editor is shown.
namespace quorv::bQuorv
{

// A new spell of the current game: refused at 10000 spell records, then without a
// current game. Kinds other than Sort are not handled here.
void Nouveau(fQUORV &f, const Services &s, Genre genre);

// The spell selected in LS(0), opened in the editor. Kinds other than Sort are not
// handled here.
void Modifier(fQUORV &f, const Services &s, Genre genre);

} // namespace quorv::bQuorv
