#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorv
{

// A spell as the lists show it: its name and the number that names it for good.
struct SpellRef {
    int num = 0;
    QString name;
    friend bool operator==(const SpellRef &, const SpellRef &) = default;
};

// The order of the spell lists: French order of names, equal names by number.
bool spellBefore(const SpellRef &a, const SpellRef &b);
// Sorts spells in that order.
void sortByName(QList<SpellRef> &spells);

// A character record: its name and its game, as stored (upper case).
struct CharacterRef {
    QString name;
    QString game;
    friend bool operator==(const CharacterRef &, const CharacterRef &) = default;
};

// A whole spell record, as the editor and the sheet read it.
struct Spell {
    int num = 0;
    QString game;
    QString name;
    QString description;
};

struct Dialect;

// How a guarded write of a chosen-spell list ended.
enum class ChosenWrite {
    Written,
    Changed, // the stored list was no longer the one the new list was built from
    Failed,  // see lastError()
};

// The catalogue: the tables Quorv (spells) and Personnages (characters), in one
// SQLite file or in a database on a PostgreSQL server. Every statement the program
// issues is one named operation here, run with bound values. Operations that fail
// return false / nullopt and leave the engine's message, in French, in lastError();
// nothing is half-written.
class Catalogue
{
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    // Where the catalogue lives when none is named: quorv.mdb beside the program,
    // or, when that folder cannot be written and holds no catalogue, in the
    // user's data folder (quorv/quorv.mdb).
    static QString defaultPath();

    // Opens (and on first start creates) the catalogue file. A file that exists
    // but is no usable catalogue is never changed; the message names it and says why.
    // A location of the form postgresql://user@host:port/database opens a catalogue
    // on a server instead: an empty database receives the tables, one that holds
    // other tables is refused untouched. The password, when the server asks for one,
    // comes from PostgreSQL's own password file (~/.pgpass, PGPASSFILE) or PGPASSWORD.
    bool open(const QString &path);
    // Whether a location names a catalogue on a server rather than a file.
    static bool isServerLocation(const QString &location);
    bool isOpen() const;
    // The file's path, or the server's address (never with a password).
    QString path() const { return m_path; }
    QString lastError() const { return m_error; }

    // Game list: distinct games of the spell table, in French order.
    QStringList games();
    // Character list: every character with its game, in French order of names.
    QList<CharacterRef> characters();
    // Spells of one game, in French order of names (ties by number).
    QList<SpellRef> spellsOfGame(const QString &game);
    // The stored chosen-spell list of a character; nullopt when there is no such
    // character (or on failure: see lastError()).
    std::optional<QString> chosenOf(const QString &character);
    // Resolves chosen-spell pieces ("0012") to spells, in the order of the pieces.
    // A piece that is not a number, or names no spell any more, gives nothing.
    QList<SpellRef> resolve(const QStringList &pieces);
    // Writes a character's chosen-spell list. False when no such character exists.
    bool setChosen(const QString &character, const QString &chosen);
    // Writes a character's chosen-spell list only over `readFrom`, the stored list
    // the new one was built from, so that another user's write in between is never lost.
    ChosenWrite replaceChosen(const QString &character, const QString &readFrom,
                              const QString &chosen);
    // Applies `change` to a character's known spells and writes them as a chosen-spell
    // list, over `readFrom` (the stored list the caller's spells came from). When
    // someone else wrote the list meanwhile, it is read again and `change` applied to
    // that list instead. Returns the known spells as written, in the lists' order;
    // nullopt on failure (lastError()).
    std::optional<QList<SpellRef>>
    changeKnown(const QString &character, const QString &readFrom,
                const std::function<void(QList<SpellRef> &)> &change);
    // Number of spell records; -1 on failure.
    int spellCount();
    // Whether a game or a character of that exact name exists.
    std::optional<bool> gameExists(const QString &game);
    std::optional<bool> characterExists(const QString &character);
    // Adds a character with no known spell.
    bool addCharacter(const QString &name, const QString &game);
    // Adds a game: its placeholder spell "<vide>" with the given description.
    // Returns the placeholder's number, or nullopt.
    std::optional<int> addGame(const QString &name, const QString &placeholderRtf);
    // Renames a character (its record only).
    bool renameCharacter(const QString &oldName, const QString &newName);
    // Renames a game in its spells and then in its characters: all or nothing.
    bool renameGame(const QString &oldName, const QString &newName);
    // Deletes a game's spells and then its characters: all or nothing.
    bool deleteGame(const QString &name);
    bool deleteCharacter(const QString &name);
    bool deleteSpell(int num);
    // One spell by number; nullopt when none carries it (lastError() is empty then).
    std::optional<Spell> spell(int num);
    // Saves an existing spell under a game; false when the number names no spell.
    bool updateSpell(int num, const QString &game, const QString &name, const QString &description);
    // Adds a spell; returns the number the database gave it.
    std::optional<int> addSpell(const QString &game, const QString &name,
                                const QString &description);

    // The underlying connection, for benchmarks and tests that compare against it.
    QSqlDatabase database() const;

private:
    bool fail(const QString &what, const QString &engineMessage);
    QString explain(const QSqlError &error);
    bool openServer(const QString &address);
    // The connection for the next statement; a server connection that was lost is
    // opened again first, unless a transaction was under way on it.
    QSqlDatabase connection();
    std::optional<int> newNumber(QSqlQuery &insert);
    bool inTransaction(const std::function<bool()> &work);
    bool lockGames();
    std::optional<bool> exists(const char *statement, const QString &key);
    bool checkSchema();
    bool createSchema();

    QString m_connection;
    QString m_path;
    QString m_error;
    const Dialect *m_dialect = nullptr;
    bool m_server = false;
    bool m_lost = false;
    bool m_inTransaction = false;
};

} // namespace quorv
