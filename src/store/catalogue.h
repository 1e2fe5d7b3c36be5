#pragma once

#include <QList>
#include <QSqlDatabase>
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

// The catalogue: one SQLite file with the tables Quorv (spells) and Personnages
// (characters). Every statement the program issues is one named operation here,
// run with bound values. Operations that fail return false / nullopt and leave
// the engine's message, in French, in lastError(); nothing is half-written.
class Catalogue
{
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    // Where the catalogue lives when none is named: quorv.mdb beside the program,
    // or, for an installed copy or when that folder cannot be written and holds
    // no catalogue, in the user's data folder (quorv/quorv.mdb).
    static QString defaultPath();

    // Opens (and on first start creates) the catalogue file. A file that exists
    // but is no usable catalogue is never changed; the message names it and says why.
    bool open(const QString &path);
    bool isOpen() const;
    QString path() const { return m_path; }
    QString lastError() const { return m_error; }
    // Why every change is refused (a read-only file or medium), or empty when
    // changes can be written.
    QString readOnlyReason() const { return m_readOnlyReason; }
    // Runs before each change is written, once the change is allowed (the daily
    // backup hangs here). It cannot stop the change.
    void setBeforeChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }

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
    // Refuses a change on a read-only catalogue; otherwise runs the before-change hook.
    bool mayChange();
    bool inTransaction(const std::function<bool()> &work);
    std::optional<bool> exists(const char *statement, const QString &key);
    bool checkSchema();
    bool createSchema();

    QString m_connection;
    QString m_path;
    QString m_error;
    QString m_readOnlyReason;
    std::function<void()> m_beforeChange;
};

} // namespace quorv
