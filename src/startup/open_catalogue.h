#pragma once

#include <QString>

namespace quorv
{

class Catalogue;
class Dialogs;

// Opens the catalogue QUORV starts on, before the start-up screen. The catalogue
// of the Windows program (an Access file) is first offered for conversion. False
// when QUORV cannot start; the reason has then been shown.
bool openCatalogueAtStart(Catalogue &catalogue, const QString &path, Dialogs &dialogs);

} // namespace quorv
