#pragma once

#include "commands/services.h"

namespace quorv
{
class fQUORV;
} // namespace quorv

// The character sheet in the main window's box R: showing and hiding it, and
// printing it.
namespace quorv::bQuorv
{

// Hides the sheet when it is shown. Else builds the sheet of the current
// character (L(1)) from the spells that LS(1) lists, in the list's order, and
// shows it over the spell lists; with no current character or no known spell a
// warning says so and the sheet stays hidden.
void Feuille(fQUORV &f, const Services &s);

// Prints the whole sheet on the default printer, whatever part of it is
// selected, and puts the caret back where it stood. With the sheet hidden a
// warning asks to show it first. When there is no default printer or printing
// fails, a question says so and offers to save the sheet as a PDF file instead.
void Imprimer(fQUORV &f, const Services &s);

} // namespace quorv::bQuorv
