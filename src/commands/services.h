#pragma once

namespace quorv
{

class Catalogue;
class Dialogs;
class HelpOpener;
class Printer;

// What the commands of the main window work with besides the window itself. The
// program passes the real ones, the tests their scripted stand-ins; each must
// outlive the window the commands are installed on.
struct Services {
    Catalogue &catalogue;
    Dialogs &dialogs;
    HelpOpener &help;
    Printer &printer;
};

} // namespace quorv
