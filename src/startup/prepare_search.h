#pragma once

namespace quorv
{

class Catalogue;
class Dialogs;

// Makes the catalogue's search index whole once it is open and its daily copy is
// hooked: a catalogue without one gets it now. A build that lasts longer than
// half a second shows its progress. A failure is reported and stops nothing:
// the search then builds the index when it is first used.
void prepareSearchAtStart(Catalogue &catalogue, Dialogs &dialogs);

} // namespace quorv
