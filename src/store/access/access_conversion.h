#pragma once

#include "store/catalogue_copy.h"

#include <QString>

#include <functional>

namespace quorv
{

// The name under which the Windows program's catalogue is kept once converted,
// beside it: quorv.mdb gives quorv-access.mdb, then quorv-access-2.mdb and so on,
// never the name of a file that exists.
QString accessBackupPath(const QString &path);

// A conversion done: where the old file now is, and what was carried over.
struct AccessConversion {
    QString backupPath;
    CopyCount count;
};

// Why the Access catalogue at path was not converted, in French: its first line
// says whether the file is damaged, why follows.
QString accessRefusal(const QString &path, bool damaged, const QString &why);

// Turns the Access catalogue at path into a QUORV catalogue at the same path, with
// every record. The old file is kept byte for byte under backupPath. All or nothing:
// on failure the old file is still at path, unchanged, and nothing new remains; the
// message says why in French.
Result<AccessConversion> convertAccessCatalogue(const QString &path, const QString &backupPath);

// Renames a file within its folder; false when it could not.
using RenameFile = std::function<bool(const QString &from, const QString &to)>;
// The same, with the renames of the final swap (old file aside, new one in its
// place, and the old one back if that failed) made by rename: tests fail them.
Result<AccessConversion> convertAccessCatalogue(const QString &path, const QString &backupPath,
                                                const RenameFile &rename);

} // namespace quorv
