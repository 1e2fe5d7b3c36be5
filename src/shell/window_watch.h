#pragma once

#include <QCoreApplication>

#include <functional>

namespace quorv
{

// Ends the program once no window of it is shown any more. Qt alone would end it
// when the main window closes even with the start-up screen (a tool window) still
// open; the start-up screen counts as a window like the others.
// quit is what ends the program (QCoreApplication::quit unless a test says otherwise).
void quitWhenNoWindowLeft(std::function<void()> quit = &QCoreApplication::quit);

} // namespace quorv
