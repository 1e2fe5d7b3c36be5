#include "store/locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorv
{

QString installedShareFolder()
{
    const QDir program(QCoreApplication::applicationDirPath());
    if (program.dirName() != QLatin1String("bin"))
        return {};
    const QString share = QDir::cleanPath(program.filePath(QStringLiteral("../share/quorv")));
    return QFileInfo::exists(QDir(share).filePath(QStringLiteral("quorv.html"))) ? share
                                                                                 : QString();
}

QString helpPageLocation()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorv.html"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString share = installedShareFolder();
    return share.isEmpty() ? beside : QDir(share).filePath(QStringLiteral("quorv.html"));
}

} // namespace quorv
