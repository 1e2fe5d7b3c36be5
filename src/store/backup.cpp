/*
 * Makes at most one engine-made copy of an SQLite catalogue a day, triggered by the first change.
 * install registers takeIfDue as the catalogue's before-change hook. takeIfDue asks the injected
 * clock for the day and skips days already done or already failed. Otherwise it writes the copy
 * under a provisional name with VACUUM INTO, renames it to the day's name, and calls prune to keep
 * only the newest kKept copies. failed sends at most one message to the report callback over the
 * object's whole life, whatever the day.
 */
#include "store/backup.h"

#include "store/catalogue.h"
#include "store/quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <algorithm>

namespace quorv
{

DailyBackup::DailyBackup(Catalogue &catalogue, std::function<void(const QString &)> reportFailure,
                         std::function<QDate()> today)
    : m_catalogue(catalogue), m_reportFailure(std::move(reportFailure)), m_today(std::move(today))
{
}

void DailyBackup::install()
{
    // The hook is set only for the QSQLITE driver. It captures this, so the DailyBackup must live
    // as long as the catalogue may call it. Its result is dropped, so a failed copy never stops
    // the change.
    if (m_catalogue.database().driverName() != QLatin1String("QSQLITE"))
        return;
    m_catalogue.setBeforeChange([this] { (void)takeIfDue(); });
}

QString DailyBackup::folderFor(const QString &cataloguePath)
{
    return QFileInfo(cataloguePath).absoluteDir().filePath(QStringLiteral("sauvegardes"));
}

// For example, a catalogue named notes.v2.db gives sauvegardes/notes.v2-<day>.db beside it, with
// the day in ISO form; a name without a suffix gets no trailing dot.
QString DailyBackup::copyPath(const QString &cataloguePath, QDate day)
{
    const QFileInfo info(cataloguePath);
    QString name = info.completeBaseName() + QLatin1Char('-') + day.toString(Qt::ISODate);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return QDir(folderFor(cataloguePath)).filePath(name);
}

bool DailyBackup::takeIfDue()
{
    const QDate day = m_today();
    if (day == m_doneFor)
        return true;
    // One attempt a day: a copy that cannot be made does not slow every change.
    if (day == m_failedFor)
        return false;
    const QString path = m_catalogue.path();
    const QString copy = copyPath(path, day);
    if (QFileInfo::exists(copy)) { // made by an earlier run, or by another copy of QUORV
        m_doneFor = day;
        return true;
    }
    // Today is marked failed before any step is tried, so every early return below leaves it
    // failed, and no new attempt is made until the day changes; success clears the mark.
    m_failedFor = day;
    const QString folder = folderFor(path);
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("le dossier ne peut pas être créé"));

    // Written under a provisional name: a copy cut short never bears a day's name.
    const QString partial = copy + QStringLiteral(".partiel");
    // Removes what an earlier copy cut short may have left, so the copy starts with no file in its
    // way.
    QFile::remove(partial);
    QSqlQuery vacuum(m_catalogue.database());
    if (!vacuum.prepare(QStringLiteral("VACUUM INTO ?"))) {
        return failed(QStringLiteral("le moteur de base de données a répondu : %1")
                          .arg(vacuum.lastError().text()));
    }
    vacuum.addBindValue(partial);
    if (!vacuum.exec()) {
        const QSqlError error = vacuum.lastError();
        QFile::remove(partial);
        // SQLite's extended result codes keep the primary code in their low byte, so masking
        // groups them under the cases below.
        switch (error.nativeErrorCode().toInt() & 0xff) {
        case 13: // SQLITE_FULL
            return failed(QStringLiteral("le disque est plein"));
        case 10: // SQLITE_IOERR: for want of room too, when there is none left
            // An I/O error when less than 256 KiB is free on the folder's volume is reported as a
            // full disk.
            if (const QStorageInfo disk(folder); disk.isValid() && disk.bytesAvailable() < 256 * 1024)
                return failed(QStringLiteral("le disque est plein"));
            return failed(QStringLiteral("le disque a refusé une écriture"));
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return failed(QStringLiteral("le catalogue est verrouillé par un autre programme"));
        case 14: // SQLITE_CANTOPEN
            return failed(QStringLiteral("le fichier de la copie ne peut pas être créé"));
        default:
            return failed(QStringLiteral("le moteur de base de données a répondu : %1")
                              .arg(error.databaseText()));
        }
    }
    // Ends the statement before the file it wrote is renamed.
    vacuum.finish();
    // QFile::rename does not replace an existing file, so a copy of the same day made meanwhile
    // makes the rename fail.
    if (!QFile::rename(partial, copy)) {
        QFile::remove(partial);
        return failed(QStringLiteral("le fichier de la copie ne peut pas être nommé"));
    }
    m_failedFor = QDate();
    m_doneFor = day;
    prune(folder);
    return true;
}

bool DailyBackup::failed(const QString &cause)
{
    // Only the first failure in this object's life is reported; later failures still return false.
    if (!m_reported && m_reportFailure) {
        m_reported = true;
        m_reportFailure(
            QStringLiteral("La sauvegarde du jour du catalogue n'a pas pu être faite "
                           "dans %1 : %2. Le catalogue lui-même n'est pas "
                           "touché : vos modifications y sont enregistrées comme "
                           "d'habitude.")
                .arg(quotedPath(folderFor(m_catalogue.path())), cause));
    }
    return false;
}

void DailyBackup::prune(const QString &folder) const
{
    const QFileInfo info(m_catalogue.path());
    // Matches only the names copyPath produces for this catalogue, anchored at both ends, so other
    // files and any leftover .partiel file are left alone.
    const QRegularExpression ours(
        QStringLiteral("^%1-\\d{4}-\\d{2}-\\d{2}%2$")
            .arg(QRegularExpression::escape(info.completeBaseName()),
                 info.suffix().isEmpty()
                     ? QString()
                     : QRegularExpression::escape(QLatin1Char('.') + info.suffix())));
    QStringList copies = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Only this catalogue's copies remain in the list, and the loop below removes all but the last
    // kKept; with twelve copies, it removes the first two.
    copies.erase(
        std::remove_if(copies.begin(), copies.end(),
                       [&ours](const QString &name) { return !ours.match(name).hasMatch(); }),
        copies.end());
    // Day names in ISO form sort as the days do: the oldest come first.
    for (qsizetype i = 0; i + kKept < copies.size(); ++i)
        QFile::remove(QDir(folder).filePath(copies[i]));
}

} // namespace quorv
