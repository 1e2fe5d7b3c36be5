#include "store/file_safety.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace quorv
{

QString readOnlyReason(const QString &path)
{
    const QFileInfo info(path);
    struct statvfs medium {
    };
    if (statvfs(QFile::encodeName(info.absoluteFilePath()).constData(), &medium) == 0 &&
        (medium.f_flag & ST_RDONLY))
        return QStringLiteral("il se trouve sur un support en lecture seule");
    // The permission bits, not access(): a catalogue marked read-only stays so, even for root.
    const QFile::Permissions p = info.permissions();
    if (!(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
        return QStringLiteral("le fichier est en lecture seule");
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("son dossier est en lecture seule (le journal d'une modification "
                              "ne peut pas y être écrit)");
    return {};
}

} // namespace quorv
