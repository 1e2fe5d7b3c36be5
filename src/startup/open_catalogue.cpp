#include "startup/open_catalogue.h"

#include "shell/dialogs.h"
#include "store/access_catalogue.h"
#include "store/access_conversion.h"
#include "store/catalogue.h"
#include "store/file_safety.h"
#include "store/quoting.h"

#include <QDir>
#include <QFileInfo>

namespace quorv
{

namespace
{

const QString kTitle = QStringLiteral("QUORV");

QString conversionQuestion(const QString &path, const QString &backupPath)
{
    return QStringLiteral(
               "Ce catalogue vient de la version Windows de QUORV :\n%1\n\n"
               "Le convertir pour cette version ? L'ancien fichier sera gardé tel "
               "quel à côté du nouveau, sous le nom %2.")
        .arg(quotedPath(QFileInfo(path).absoluteFilePath()),
             quoted(QFileInfo(backupPath).fileName()));
}

} // namespace

bool openCatalogueAtStart(Catalogue &catalogue, const QString &path, Dialogs &dialogs)
{
    // What a conversion or a copy stopped half-way (the program killed, the
    // machine stopped) left beside the catalogue goes first.
    if (!Catalogue::isServerLocation(path))
        removeStaleWorkFiles(QFileInfo(path).absolutePath());
    if (AccessCatalogue::isAccessFile(path)) {
        {
            // Only a file that holds the old catalogue's tables is offered.
            AccessCatalogue old;
            if (!old.open(path)) {
                dialogs.error(old.damaged() ? accessRefusal(path, true, old.lastError())
                                            : old.lastError(),
                              kTitle);
                return false;
            }
        }
        const QString backupPath = accessBackupPath(path);
        // "Non" changes nothing: the file is then refused below like any file
        // that is not a catalogue.
        if (dialogs.questionDefaultYes(conversionQuestion(path, backupPath), kTitle)) {
            const AccessConversion conversion = convertAccessCatalogue(path, backupPath);
            if (!conversion.ok) {
                dialogs.error(conversion.message, kTitle);
                return false;
            }
        }
    }
    if (!catalogue.open(path)) {
        dialogs.error(catalogue.lastError(), kTitle);
        return false;
    }
    return true;
}

} // namespace quorv
