#pragma once

#include "editor/fmodif.h"
#include "store/result.h"

namespace quorv
{

class Catalogue;
class Dialogs;

// Saves the spell editor's text without ever writing over a change the user has
// not seen, nor bringing back a game renamed or deleted meanwhile:
// - a spell whose stored name or description changed since it was opened: the user
//   keeps their text, takes the other one, or saves their text as a copy ("Nom (2)");
// - a spell deleted meanwhile: saved again as a new spell, or let go;
// - an existing spell is saved in its game as stored now, which follows a rename;
// - a spell whose game is gone: saved in the game the main window shows now when
//   the user agrees (a game renamed there is followed), otherwise not saved.
// `currentGame` is the main window's current game as it stands. A failure of the
// catalogue is given back, for the editor to show.
Result<SpellSaved> saveSpell(Catalogue &catalogue, Dialogs &dialogs, const SpellDraft &draft,
                             const QString &currentGame);

// The name of a copy of a spell named `name` in `game`: "Nom (2)", or the first
// "Nom (n)" that no spell of the game carries.
Result<QString> copyName(Catalogue &catalogue, const QString &game, const QString &name);

} // namespace quorv
