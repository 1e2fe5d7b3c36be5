#pragma once

#include <QString>

namespace quorv
{

// Why the catalogue file at `path` cannot take changes, in French (to follow
// "le catalogue … :"), or an empty text when it can. A file on a read-only
// medium, a file marked read-only (even for the administrator) and a folder
// where the journal of a change cannot be written are all refused for writing;
// such a catalogue is still opened for reading.
QString readOnlyReason(const QString &path);

} // namespace quorv
