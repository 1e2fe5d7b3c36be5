#pragma once

namespace quorv
{

class fQUORV;
struct Services;

// « Montrer à la table… » on the character list (Ctrl+T) and « Montrer le jeu à la
// table… » on the game list: each opens a window that serves the current character's
// spells, or the current game's, to the players' phones until it is closed. The
// server runs while at least one such window is open.
void installTable(fQUORV &f, const Services &services);

} // namespace quorv
