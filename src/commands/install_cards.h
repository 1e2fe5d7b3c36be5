#pragma once

#include "commands/services.h"

namespace quorv
{

class fQUORV;

// Puts the spell cards and the PDF files of the sheet and the cards in the main
// window's right-click menus, each entry with its shortcut.
void installCards(fQUORV &f, const Services &services);

} // namespace quorv
