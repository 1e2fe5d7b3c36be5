#pragma once

// Copying a whole catalogue from one place to another, whatever holds it: a file,
// a server, or the Windows program's Access file, which only this library reads.

#include "store/result.h"

#include <QString>

namespace quorv
{

// Copies the catalogue file from into the catalogue file to, which is created when
// missing and must be empty otherwise. The source is only read. On failure a file
// created for the copy is removed again. Gives a French report of what was copied,
// or says in French why nothing was.
Result<QString> copyCatalogueFile(const QString &from, const QString &to);

} // namespace quorv
