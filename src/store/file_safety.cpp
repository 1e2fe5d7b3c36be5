/*
 * Tells whether a catalogue file can be written, and if not, why, giving the reason in French.
 * Picks unused hidden work-file names beside a target, with the process id embedded in each name.
 * removeStaleWorkFiles parses that id back out and deletes a work file or journal only when its
 * process is gone, the file is a regular file of this user and its header looks like SQLite.
 */
#include "store/file_safety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quorv
{

QString readOnlyReason(const QString &path)
{
    const QFileInfo info(path);
    struct statvfs medium {
    };
    // The medium is checked first, so a read-only mount is reported ahead of the file's own bits.
    if (statvfs(QFile::encodeName(info.absoluteFilePath()).constData(), &medium) == 0 &&
        (medium.f_flag & ST_RDONLY))
        return QStringLiteral("il se trouve sur un support en lecture seule");
    // The permission bits, not access(): a catalogue marked read-only stays so, even for root.
    const QFile::Permissions p = info.permissions();
    if (!(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        return QStringLiteral("le fichier est en lecture seule");
    // The folder must be writable because the change's journal is created beside the catalogue.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("son dossier est en lecture seule (le journal d'une modification "
                              "ne peut pas y être écrit)");
    return {};
}

} // namespace quorv

namespace quorv
{

QString workFilePath(const QString &target, const QString &what)
{
    const QFileInfo info(QFileInfo(target).absoluteFilePath());
    const QDir folder = info.absoluteDir();
    // n rises until a free name turns up: if ".cat.db.copy-1234-1" exists, ".cat.db.copy-1234-2"
    // is tried.
    for (int n = 1;; ++n) {
        const QString candidate = folder.filePath(
            QStringLiteral(".%1.%2-%3-%4")
                .arg(info.fileName(), what, QString::number(QCoreApplication::applicationPid()),
                     QString::number(n)));
        // exists() follows links, so a dangling symlink looks absent, and isSymLink catches that
        // case.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

namespace
{

bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > 0x3fffffff)
        return true; // not a process id: not ours to judge, kept
    // Signal 0 only probes. Any error other than ESRCH, such as EPERM for another user's process,
    // counts as running, so the file is kept.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Whether the file starts as an SQLite database or a rollback journal does (or is empty).
bool holdsSqlite(const QString &path, bool journal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    // An empty file counts as a leftover.
    if (head.isEmpty())
        return true;
    if (journal)
        return head.startsWith(QByteArrayLiteral("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7")) ||
               head.count('\0') == head.size();
    return head == QByteArrayLiteral("SQLite format 3\0");
}

} // namespace

void removeStaleWorkFiles(const QString &folder)
{
    // Group 2 is the pid and group 3 the journal suffix, as in
    // ".cat.db.conversion-4321-2-journal".
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.(conversion|copy)-([0-9]{1,10})-[0-9]{1,9}(-journal)?$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch() || processRuns(match.captured(2).toLongLong()))
            continue;
        const QString path = dir.filePath(name);
        struct stat st {
        };
        // lstat does not follow symlinks, so only regular files owned by the real user go further.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (holdsSqlite(path, !match.captured(3).isEmpty()))
            QFile::remove(path);
    }
}

} // namespace quorv
