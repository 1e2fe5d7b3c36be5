#pragma once

#include <QDir>
#include <QString>

namespace quorv
{

// A name or a text as the messages quote it: between French quotation marks, held
// to it by no-break spaces.
inline QString quoted(const QString &text)
{
    return QStringLiteral("«\u00A0") + text + QStringLiteral("\u00A0»");
}

// A file's path as the messages quote it, written with the system's separators.
inline QString quotedPath(const QString &path)
{
    return quoted(QDir::toNativeSeparators(path));
}

} // namespace quorv
