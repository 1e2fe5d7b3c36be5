#pragma once

#include "commands/bquorv.h"

// The new-spell and modify-spell commands: they open the spell editor of the
// services over the main window, which stays hidden while the editor is shown.
namespace quorv::bQuorv
{

// Nouveau for a spell: a new spell of the current game, refused at 10000 spell
// records, then without a current game.
void NouveauSort(fQUORV &f, const Services &s);

// Modifier for a spell: the spell selected in LS(0), opened in the editor.
void ModifierSort(fQUORV &f, const Services &s);

} // namespace quorv::bQuorv
