/*
 * Locates the help page and the shared-files folder of an installed copy, starting from the given
 * program folder or, when none is given, from the running program's folder.
 */
#include "store/locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorv
{

namespace
{

QDir programDir(const QString &programFolder)
{
    return QDir(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
}

} // namespace

QString installedShareFolder(const QString &programFolder)
{
    const QDir program = programDir(programFolder);
    // Only a folder named exactly "bin" counts as an installed layout.
    if (program.dirName() != QLatin1String("bin"))
        return {};
    const QString share = QDir::cleanPath(program.filePath(QStringLiteral("../share/quorv")));
    return QFileInfo::exists(QDir(share).filePath(QStringLiteral("quorv.html"))) ? share
                                                                                 : QString();
}

QString helpPageLocation(const QString &programFolder)
{
    // The copy beside the program is preferred; when neither copy exists, this path is still
    // returned even though no file is there.
    const QString beside = programDir(programFolder).filePath(QStringLiteral("quorv.html"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString share = installedShareFolder(programFolder);
    return share.isEmpty() ? beside : QDir(share).filePath(QStringLiteral("quorv.html"));
}

} // namespace quorv
