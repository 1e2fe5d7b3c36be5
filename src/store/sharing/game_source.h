#pragma once

#include "store/catalogue_copy.h"
#include "store/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorv
{

// A catalogue a game is imported from: a shared game file (itself a QUORV
// catalogue holding one game), a whole QUORV catalogue, the Access file of the
// Windows program or a catalogue on a server. It is only ever read; what it holds
// is untrusted and checked record by record by the importer.
class GameSource
{
public:
    virtual ~GameSource() = default;
    // The games it holds, in French order.
    virtual Result<QStringList> games() = 0;
    // Hands every spell of a game to visit (numbers as the source gives them);
    // stops when visit returns false, which is no failure of the source.
    virtual Result<void> readSpells(const QString &game,
                                    const std::function<bool(const SpellRecord &)> &visit) = 0;
    // The same for the characters of a game.
    virtual Result<void>
    readCharacters(const QString &game,
                   const std::function<bool(const CharacterRecord &)> &visit) = 0;
};

// Opens the file or server catalogue at `location` for reading a game out of it.
// A file that is no catalogue, or one that holds what a QUORV catalogue never holds
// (views, triggers, tables of another shape, generated columns, numbers that are
// no spell's, more than a catalogue holds), is refused with the French reason and
// left untouched. SQLite files are read by a process of its own with a time and a
// memory limit (GameFileChild), read-only and immutable, with the schema
// untrusted, so nothing in them ever runs or writes, nor costs the program.
// `receiving` is the location of the catalogue the game goes into: the same file is
// refused, as it cannot be read steadily while it is written.
Result<std::unique_ptr<GameSource>> openGameSource(const QString &location,
                                                   const QString &receiving = QString());

// Whether a name holds characters that no name typed in QUORV can hold (control
// characters, line and paragraph separators).
bool hasControlCharacters(const QString &name);

} // namespace quorv
