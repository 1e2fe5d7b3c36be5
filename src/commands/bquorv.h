#pragma once

#include <QString>

#include "commands/services.h"
#include "main_window/fquorv.h"
#include "store/chosen_list.h"

namespace quorv
{

// The kind a command works on; the command buttons are numbered 3 × kind + action.
enum Genre : int { Jeu = 0, Perso = 1, Sort = 2 };

} // namespace quorv

// The procedures that several windows share. They work on the main window's
// labels and lists and on the catalogue, both given by the caller. A read that
// fails shows the engine's message and leaves no character current, so that no
// later change can write a known-spell list that was not read.
namespace quorv::bQuorv
{

// Makes the game clicked in the game list current. A click on the current game
// reads it afresh (others may share the catalogue), its current character staying
// current; another game leaves no character current.
void ChoisirJeu(fQUORV &f, const Services &s, const QString &jeu);

// Makes the character clicked in the character list current. A character of another
// game makes its game current first, which reads the character's spells as well.
void ChoisirPerso(fQUORV &f, const Services &s, const QString &perso, const QString &jeu);

// A double click on a spell list: from the game's spells (GameSpells) the selected
// spell is taught to the current character, from its known spells it is forgotten.
// The change is written over the chosen list as last read, so that another user's
// change made meanwhile is kept; the list then shows what was written.
void ChangerConnus(fQUORV &f, const Services &s, fQUORV::Place place);

// Refills the game list (index 0) or the character list (any other index); the
// refilled list has no selected item. When the read fails the list keeps what it
// showed.
void ChargerListe(fQUORV &f, const Services &s, int index);

// Makes a game current: L(0) and the window's caption take its name, LS(0) lists
// its spells. A character that stays current (L(1)) gets its known spells read
// again into LS(1): every reload of the game's spells goes through here, so none
// leaves LS(1) out of step with what is stored. False when a read failed; no game
// and no character are current then.
bool ChargerJeu(fQUORV &f, const Services &s, const QString &jeu);

// Lists in LS(1) the spells that the current character knows, read from its stored
// chosen-spell list; numbers that no spell carries any more are not shown. With no
// current character LS(1) is emptied. False when a read failed; no character is
// current then.
bool ChargerConnus(fQUORV &f, const Services &s);

// Creates a game (kind 0) or a character of the current game (kind 1) from a name
// the user types. Kind 2 opens a new spell in the spell editor (NouveauSort).
void Nouveau(fQUORV &f, const Services &s, Genre genre);

// Renames the current game (kind 0) or the current character (kind 1). Kind 2 opens
// the selected spell in the spell editor (ModifierSort).
void Modifier(fQUORV &f, const Services &s, Genre genre);

// Deletes the current game with its spells and characters (kind 0), the current
// character (kind 1) or the selected spell of the current game (kind 2), once the
// user has confirmed.
void Supprimer(fQUORV &f, const Services &s, Genre genre);

} // namespace quorv::bQuorv
