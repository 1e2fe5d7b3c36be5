#pragma once

#include "commands/bquorv.h"
#include "editor/fmodif.h"

// The new-spell and modify-spell commands: they open the spell editor of the
// services over the main window, which stays hidden while the editor is shown.
namespace quorv::bQuorv
{

// Nouveau for a spell: a new spell of the current game, refused at 10000 spell
// records, then without a current game.
void NouveauSort(fQUORV &f, const Services &s);

// Modifier for a spell: the spell selected in LS(0), opened in the editor.
void ModifierSort(fQUORV &f, const Services &s);

// Writes a spell saved in the editor: a new spell of its game, or the stored one
// changed, never over a change made elsewhere since the editor opened it (the user
// chooses then). How it ended, or why it was not written.
Result<SpellSaved> EnregistrerSort(fQUORV &f, const Services &s, const SpellDraft &draft);

// Gives the editor of the services its writer, and brings the main window back
// when it closes, reloading the game's spells after a change of name.
void installEditor(fQUORV &f, const Services &s);

} // namespace quorv::bQuorv
