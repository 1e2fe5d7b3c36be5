#pragma once

#include "store/child_reading.h"
#include "store/sharing/game_source.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace quorv
{

// What a file a game is imported from may hold at most. No QUORV catalogue comes
// near these; a file beyond any of them is refused before anything is listed.
inline constexpr int kMostSpellsInFile = 200000;
inline constexpr int kMostCharactersInFile = 100000;
inline constexpr int kMostGamesInFile = 10000;
// The longest value read, in bytes: a description holds at most 65000 characters,
// a character's list of known spells a few characters per spell.
inline constexpr int kLongestValueInFile = 2 * 1024 * 1024;

// A QUORV catalogue file from somebody else (a shared game, a whole catalogue)
// read in this process, through SQLite's own interface: read-only and immutable,
// the schema untrusted, every length, count and depth bounded, and the work of the
// engine counted. Before anything is listed the schema is checked (the two tables
// plain, no generated or hidden column, the expected types) and so are the counts,
// the spells' numbers and the games' names; every refusal is a French sentence
// quoting at most a short, cleaned excerpt of what the file holds.
//
// The program reads such files through GameFileChild, which runs this reader in a
// process of its own.
class GameFileReader final : public GameSource
{
public:
    GameFileReader();
    ~GameFileReader() override;
    GameFileReader(const GameFileReader &) = delete;
    GameFileReader &operator=(const GameFileReader &) = delete;

    // Opens the file and checks it; shown is the name messages give it.
    Result<void> open(const QString &path, const QString &shown = QString());

    Result<QStringList> games() override;
    // Names longer than a catalogue keeps, descriptions longer than it keeps or
    // not RTF, values of another type: handed on as records the importer refuses.
    Result<void> readSpells(const QString &game,
                            const std::function<bool(const SpellRecord &)> &visit) override;
    Result<void> readCharacters(const QString &game,
                                const std::function<bool(const CharacterRecord &)> &visit) override;

private:
    Failure fail(const QString &why) const;
    Failure engineFailure() const;
    Result<void> checkSchema();
    Result<void> checkTable(const char *table, const char *const (*columns)[2], int count);
    Result<void> checkValues();
    Result<void> run(const char *statement, const QString &value,
                     const std::function<bool(sqlite3_stmt *)> &visit);

    sqlite3 *m_db = nullptr;
    QString m_shown;
    qint64 m_ticks = 0;
};

// The same file read by a process of its own, with a time and a memory limit:
// whatever the file makes the engine do, it costs that process, never the
// program. The records come through a local socket, each checked before it is used.
class GameFileChild final : public GameSource
{
public:
    // Seconds of work and memory a reading may take beyond the program's.
    static ChildLimits defaultLimits() { return {10, qint64(256) << 20}; }

    GameFileChild();
    ~GameFileChild() override;

    // Opens and checks the file and lists its games, in the reading process.
    Result<void> open(const QString &path, const ChildLimits &limits = defaultLimits());

    Result<QStringList> games() override { return m_games; }
    // The spells, then the characters of the same game, are one reading.
    Result<void> readSpells(const QString &game,
                            const std::function<bool(const SpellRecord &)> &visit) override;
    Result<void> readCharacters(const QString &game,
                                const std::function<bool(const CharacterRecord &)> &visit) override;

    // The most memory the reading process (the last one, or the one that still
    // waits to be asked) held beyond what the program held when it started it, in
    // bytes.
    qint64 lastReadingMemory() const;

private:
    // Starts the reading process, which checks the file and lists its games.
    Result<void> begin();
    // Asks the process for a game's spells and characters.
    Result<void> ask(const QString &game);
    // The next frame of the reading: true with a frame of the `record` kind, false
    // at the `end` frame; a refusal or any other frame ends the reading.
    Result<bool> nextRecord(quint32 record, quint32 end, QByteArray &payload);
    Failure failed();
    Failure refused(const QByteArray &payload);
    void collect();

    std::unique_ptr<ChildReading> m_reading;
    ChildLimits m_limits;
    QString m_path;
    QString m_readingGame;
    QStringList m_games;
    // What the process sends next: nothing until asked, a game's spells, or its
    // characters.
    enum class Phase { Idle, Spells, Characters };
    Phase m_phase = Phase::Idle;
    qint64 m_lastMemory = 0;
};

} // namespace quorv
