#include "shell/help_opener.h"

#include "store/locations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace quorv
{

QString DesktopHelpOpener::helpPagePath()
{
    return helpPageLocation();
}

void DesktopHelpOpener::open(QWidget *)
{
    // The viewer is another program; whether it found the page is not our concern.
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(helpPagePath()));
}

} // namespace quorv
