#pragma once

#include "commands/services.h"

namespace quorv
{

class fQUORV;

// Installs every command of the main window: buttons 0 to 8 run Nouveau, Modifier
// and Supprimer of their kind, 9 and 10 show and print the sheet, and the window's load, game
// choice and character choice fill its lists. The one place where the window meets its commands;
// call it before the window is first shown.
void installCommands(fQUORV &f, const Services &services);

} // namespace quorv
