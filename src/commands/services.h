#pragma once

namespace quorv
{

class Catalogue;
class Dialogs;
class HelpOpener;
class Printer;
class WorkProgress;
class fModif;

// What the commands of the main window work with besides the window itself. The
// program passes the real ones, the tests their scripted stand-ins; each must
// outlive the window the commands are installed on.
struct Services {
    Catalogue &catalogue;
    Dialogs &dialogs;
    HelpOpener &help;
    Printer &printer;
    // The spell editor that the new-spell and modify-spell buttons open; without
    // one those buttons do nothing.
    fModif *editor = nullptr;
    // The progress of long work (cards, PDF files); without one, a French
    // progress box over the window.
    WorkProgress *progress = nullptr;
};

} // namespace quorv
