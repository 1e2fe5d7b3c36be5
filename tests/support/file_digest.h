#pragma once

// The SHA-256 of a file's bytes, to show that something left a file untouched.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace quorv::testing
{

// Empty when the file cannot be read.
inline QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace quorv::testing
