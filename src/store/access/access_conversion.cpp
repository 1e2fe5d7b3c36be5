/*
 * Converts the Access catalogue in place: the old file is opened through AccessCatalogue, every
 * record is copied into a work file by copyCatalogue, and two renames then put the old file under
 * the backup name and the work file under the old name. Failures are built by accessRefusal, whose
 * first line depends on whether reading judged the file damaged, with the bare reason kept beside
 * the message. The renames of the swap are made by a function passed in, so that each of them can
 * be made to fail.
 */
#include "store/access/access_conversion.h"

#include "store/access/access_catalogue.h"
#include "store/catalogue.h"
#include "store/file_safety.h"
#include "store/quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorv
{

namespace
{

// Removes the work file and its "-journal" companion, so nothing of a failed conversion stays
// beside the old file.
void removeWork(const QString &work)
{
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
}

} // namespace

// For /x/quorv.mdb the base is quorv and the suffix .mdb: n = 1 gives quorv-access.mdb, n = 2
// quorv-access-2.mdb. A dangling symbolic link counts as taken, since exists() follows links. The
// loop has no bound.
QString accessBackupPath(const QString &path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir folder = info.absoluteDir();
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("%1-access%2").arg(base, suffix)
                   : QStringLiteral("%1-access-%2%3").arg(base, QString::number(n), suffix);
        const QString candidate = folder.filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString accessRefusal(const QString &path, bool damaged, const QString &why)
{
    const QString head = damaged ? QStringLiteral("Le catalogue %1 est endommagé et n'a pas été "
                                                  "converti ; il est resté tel quel.")
                                 : QStringLiteral("Le catalogue %1 n'a pas été converti ; il est "
                                                  "resté tel quel.");
    return head.arg(quotedPath(QFileInfo(path).absoluteFilePath())) + QLatin1Char('\n') + why;
}

Result<AccessConversion> convertAccessCatalogue(const QString &path, const QString &backupPath)
{
    return convertAccessCatalogue(path, backupPath, [](const QString &from, const QString &to) {
        return QFile::rename(from, to);
    });
}

Result<AccessConversion> convertAccessCatalogue(const QString &path, const QString &backupPath,
                                                const RenameFile &rename)
{
    const QFileInfo target(QFileInfo(path).absoluteFilePath());
    const QString oldPath = target.absoluteFilePath();
    AccessConversion result;
    AccessCatalogue old;
    // damaged() is read when the failure is built, so a reading fault met during the copy also
    // marks the message as damaged.
    auto failed = [&](const QString &why) {
        return Failure{accessRefusal(oldPath, old.damaged(), why), why};
    };

    if (Result<void> opened = old.open(oldPath); !opened)
        return failed(opened.message());
    // Checked after the old file opened and before anything is written.
    if (QFileInfo::exists(backupPath) || QFileInfo(backupPath).isSymLink())
        return failed(QStringLiteral("Le fichier %1, où l'ancien catalogue devait être gardé, "
                                     "existe déjà.")
                          .arg(quotedPath(backupPath)));

    if (!QFileInfo(target.absolutePath()).isWritable())
        return failed(QStringLiteral("Son dossier %1 n'accepte pas d'écriture : le nouveau "
                                     "catalogue ne peut pas y être créé.")
                          .arg(quotedPath(target.absolutePath())));

    // The new catalogue is written beside the old file under a name of its own and
    // takes the old file's name only once it is complete.
    const QString work = workFilePath(oldPath, QStringLiteral("conversion"));
    {
        Catalogue fresh;
        if (Result<void> opened = fresh.open(work); !opened) {
            removeWork(work);
            // The message names the work file; it is shown with the old file's name instead.
            return failed(QString(opened.message()).replace(quotedPath(work), quotedPath(oldPath)));
        }
        const Result<CopyCount> count = copyCatalogue(old, fresh);
        if (!count) {
            // The half-written file goes, whatever stopped the copy. It was to become
            // the catalogue: the message names it so.
            removeWork(work);
            return failed(QString(count.message()).replace(quotedPath(work), quotedPath(oldPath)));
        }
        // The block ends here so that fresh is destroyed before its file is renamed.
        result.count = *count;
    }

    // Two renames in the same folder: the old file keeps every byte, and the
    // catalogue's name never points at a half-written file.
    if (!rename(oldPath, backupPath)) {
        removeWork(work);
        return failed(QStringLiteral("L'ancien catalogue ne peut pas être renommé en %1.")
                          .arg(quotedPath(backupPath)));
    }
    if (!rename(work, oldPath)) {
        // When the new file cannot take the name, the old one is put back; if that too fails, the
        // message is built by hand, since the usual refusal would say the old file is still at its
        // place.
        const bool restored = rename(backupPath, oldPath);
        removeWork(work);
        if (!restored)
            return Failure{QStringLiteral("Le catalogue %1 n'a pas été converti.\nLe nouveau "
                                          "catalogue n'a pas pu prendre sa place ; l'ancien, "
                                          "intact, est sous le nom %2.")
                               .arg(quotedPath(oldPath), quotedPath(backupPath)),
                           {}};
        return failed(QStringLiteral("Le nouveau catalogue n'a pas pu prendre la place de "
                                     "l'ancien."));
    }
    result.backupPath = backupPath;
    return result;
}

} // namespace quorv
