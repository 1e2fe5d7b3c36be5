#pragma once

namespace quorv
{

class fQUORV;
class LiveRefresh;
struct Services;

// Spell search: Ctrl+F in the main window, and "Chercher un sort…" in the right-click
// menu of the spell lists, open the search window over the main window. A result
// chosen there becomes the spell selected in its game's list; Ctrl+Enter opens it
// in the editor as the modify-spell command does. The results shown follow the
// changes other programs make to the catalogue (live).
void installSearch(fQUORV &f, const Services &services, LiveRefresh &live);

} // namespace quorv
