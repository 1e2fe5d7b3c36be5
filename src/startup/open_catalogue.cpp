#include "startup/open_catalogue.h"

#include "shell/dialogs.h"
#include "store/access/access_catalogue.h"
#include "store/access/access_conversion.h"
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
            if (const Result<void> opened = old.open(path); !opened) {
                dialogs.error(old.damaged() ? accessRefusal(path, true, opened.message())
                                            : opened.message(),
                              kTitle);
                return false;
            }
        }
        const QString backupPath = accessBackupPath(path);
        // "Non" changes nothing: the file is then refused below like any file
        // that is not a catalogue.
        if (dialogs.questionDefaultYes(conversionQuestion(path, backupPath), kTitle)) {
            if (!succeeded(convertAccessCatalogue(path, backupPath), dialogs, kTitle))
                return false;
        }
    }
    return succeeded(catalogue.open(path), dialogs, kTitle);
}

} // namespace quorv
