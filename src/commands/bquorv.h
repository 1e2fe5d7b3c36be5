#pragma once

#include <QString>

#include "store/chosen_list.h"

namespace quorv
{
class Catalogue;
class fQUORV;
} // namespace quorv

// The procedures that several windows share. They work on the main window's
// labels and lists and on the catalogue, both given by the caller.
namespace quorv::bQuorv
{

// Refills the game list (index 0) or the character list (any other index); the
// refilled list has no selected item.
void ChargerListe(fQUORV &f, Catalogue &catalogue, int index);

// Makes a game current: L(0) and the window's caption take its name, LS(0) lists
// its spells, LS(1) is emptied. The current character (L(1)) is left as it is:
// a caller that keeps one current follows with ChargerConnus.
void ChargerJeu(fQUORV &f, Catalogue &catalogue, const QString &jeu);

// Lists in LS(1) the spells that the current character knows, read from its stored
// chosen-spell list; numbers that no spell carries any more are not shown. With no
// current character LS(1) is emptied.
void ChargerConnus(fQUORV &f, Catalogue &catalogue);

} // namespace quorv::bQuorv
