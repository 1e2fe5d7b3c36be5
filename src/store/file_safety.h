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

namespace quorv
{

// A hidden file beside target, where a new catalogue is written before it takes
// its name: ".NAME.WHAT-PID-N" (WHAT: conversion or copy), never a name that exists.
QString workFilePath(const QString &target, const QString &what);

// Removes from folder the work files (and their journals) that a program stopped
// in the middle of a conversion or a copy left behind. Only files that are
// provably such leftovers go: the program's name pattern, a process that is no
// longer running, a regular file of this user that holds an SQLite database or
// journal (or nothing).
void removeStaleWorkFiles(const QString &folder);

} // namespace quorv
