#pragma once

// The statements the catalogue runs and what differs between its engines:
// private to the catalogue's own source files.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace quorv
{

namespace sql
{
inline constexpr const char *kGames = "SELECT DISTINCT Jeu FROM Quorv";
inline constexpr const char *kCharacters = "SELECT Perso, Jeu FROM Personnages";
inline constexpr const char *kSpellsOfGame = "SELECT Num, Nom FROM Quorv WHERE Jeu = ?";
inline constexpr const char *kChosenOf = "SELECT Choisis FROM Personnages WHERE Perso = ?";
inline constexpr const char *kSetChosen = "UPDATE Personnages SET Choisis = ? WHERE Perso = ?";
// Writes only over the list the new one was built from.
inline constexpr const char *kReplaceChosen =
    "UPDATE Personnages SET Choisis = ? WHERE Perso = ? AND Choisis = ?";
inline constexpr const char *kSpellCount = "SELECT count(*) FROM Quorv";
inline constexpr const char *kGameExists = "SELECT 1 FROM Quorv WHERE Jeu = ? LIMIT 1";
inline constexpr const char *kCharacterExists = "SELECT 1 FROM Personnages WHERE Perso = ? LIMIT 1";
inline constexpr const char *kAddCharacter =
    "INSERT INTO Personnages (Perso, Jeu, Choisis) VALUES (?, ?, '')";
inline constexpr const char *kRenameCharacter = "UPDATE Personnages SET Perso = ? WHERE Perso = ?";
inline constexpr const char *kRenameGameSpells = "UPDATE Quorv SET Jeu = ? WHERE Jeu = ?";
inline constexpr const char *kRenameGameCharacters = "UPDATE Personnages SET Jeu = ? WHERE Jeu = ?";
inline constexpr const char *kDeleteGameSpells = "DELETE FROM Quorv WHERE Jeu = ?";
inline constexpr const char *kDeleteGameCharacters = "DELETE FROM Personnages WHERE Jeu = ?";
inline constexpr const char *kDeleteCharacter = "DELETE FROM Personnages WHERE Perso = ?";
inline constexpr const char *kDeleteSpell = "DELETE FROM Quorv WHERE Num = ?";
inline constexpr const char *kSpell = "SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Num = ?";
// Announces a committed change to the programs listening on the channel (sent with
// the transaction's commit, never for one rolled back).
inline constexpr const char *kAnnounce = "SELECT pg_notify(?, ?)";
// Writes only over the name and description the new ones were written from.
inline constexpr const char *kReplaceSpell =
    "UPDATE Quorv SET Jeu = ?, Nom = ?, Description = ? "
    "WHERE Num = ? AND Jeu = ? AND Nom = ? AND Description = ?";
inline constexpr const char *kUpdateSpell =
    "UPDATE Quorv SET Jeu = ?, Nom = ?, Description = ? WHERE Num = ?";

// The change journal: what each change did, in the order of the commits, for the
// programs that share the catalogue (see catalogue_journal.cpp).
inline constexpr const char *kJournalAfter = "SELECT Seq, Genre, Nom, Nouveau, Num, Auteur "
                                             "FROM Journal WHERE Seq > ? ORDER BY Seq LIMIT ?";
inline constexpr const char *kJournalBounds =
    "SELECT COALESCE(MIN(Seq), 0), COALESCE(MAX(Seq), 0) FROM Journal";
// Whether this program's change of that order was committed (a COMMIT whose answer was lost).
inline constexpr const char *kJournalWritten =
    "SELECT 1 FROM Journal WHERE Auteur = ? AND Ecrit = ? LIMIT 1";
// Whether a server process still runs (the one a lost connection had: until it
// ends, its last commit may still be under way).
inline constexpr const char *kBackendRuns = "SELECT count(*) FROM pg_stat_activity WHERE pid = ?";
inline constexpr const char *kJournalTrim = "DELETE FROM Journal WHERE Seq < ?";

// Whole-catalogue copy.
inline constexpr const char *kAllSpells =
    "SELECT Num, Jeu, Nom, Description FROM Quorv ORDER BY Num";
inline constexpr const char *kIsEmpty = "SELECT NOT EXISTS (SELECT 1 FROM Quorv) "
                                        "AND NOT EXISTS (SELECT 1 FROM Personnages)";
inline constexpr const char *kAddNumberedSpell =
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (?, ?, ?, ?)";
inline constexpr const char *kAddCharacterRecord =
    "INSERT INTO Personnages (Perso, Jeu, Choisis) VALUES (?, ?, ?)";

// AUTOINCREMENT: a deleted spell's number, which characters' lists may still
// hold, never comes to name a new spell.
inline constexpr const char *kSchema[] = {
    "CREATE TABLE Quorv (Num INTEGER PRIMARY KEY AUTOINCREMENT, Jeu TEXT NOT NULL DEFAULT '', "
    "Nom TEXT NOT NULL DEFAULT '', Description TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Num ON Quorv (Num)",
    "CREATE INDEX Jeu ON Quorv (Jeu)",
    "CREATE TABLE Personnages (Perso TEXT NOT NULL, Jeu TEXT NOT NULL DEFAULT '', "
    "Choisis TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Perso ON Personnages (Perso)",
    "PRAGMA user_version = 1",
};
} // namespace sql

// The statements whose text differs between the file and the server.
struct Dialect {
    // Spells of a list of numbers, bound as one array value written between
    // `arrayOpen` and `arrayClose`.
    const char *resolve;
    char arrayOpen, arrayClose;
    const char *addGame;
    const char *addSpell;
    // The same, only into a game that has spells at the time of the insert (its
    // game's name bound a second time).
    const char *addSpellToGame;
    // The inserts return the new spell's number as their one row (else: the last insert id).
    bool insertReturnsNumber;
    // Taken first by a change of a whole game, so that a spell another user adds
    // meanwhile is either changed with the game or added after it, never missed
    // (the file needs none: its writers already take turns over the whole file).
    const char *lockGames;
    // Whole-catalogue copy: every character in a steady order; the highest spell
    // number ever given; making new numbers start after a given one (raising the
    // counter, bound twice, then starting it when there was none: file only).
    const char *allCharacters;
    const char *highestNumberGiven;
    const char *raiseNumbering;
    const char *startNumbering;
    // Many spells with their numbers in one statement, from four bound arrays
    // (numbers, games, names, descriptions); none: one statement per spell.
    const char *addNumberedSpells;
    // The engine's texts cannot hold the character NUL (U+0000): it is left out of
    // texts written. It means nothing in a name or in RTF, whose readers skip it
    // (descriptions of the old program ended with one).
    bool textsWithoutNul;
    // The change journal's table, made when missing; whether it is there.
    const char *journalTable;
    const char *journalPresent;
    // Writes one journal row (kind, name, new name, number, writer, count). On a
    // server the same statement takes the journal's lock, so that rows are numbered
    // in the order of the commits, and wakes the other programs with the change's
    // text (two more values: the channel and the text), all in one round trip.
    const char *appendJournal;
};

// The file's engine (SQLite) and the server's (PostgreSQL).
extern const Dialect kFileDialect;
extern const Dialect kServerDialect;

// Appends a text to a server array literal being built ("{" before the first
// element): quoted, with its quotes and backslashes escaped. Close it with "}".
void appendArrayText(QString &array, const QString &value);

// The engine's refusal in words a user can act on.
QString describe(const QSqlError &error);
// The SQLite result code of an error (SQLITE_IOERR is 10, SQLITE_FULL 13), also
// for the driver's errors that carry only the engine's text; 0 when unknown.
int primaryCode(const QSqlError &error);
// What a change refused for want of room says.
QString diskFullMessage();

// One statement of the catalogue with its values, bound in order, and whether it
// may be run a second time: a read changes nothing, so a read that met a lost
// server connection is run again on a new one; a change never is, since it may
// have been done before the connection broke.
struct Statement {
    const char *text;
    QVariantList values;
    bool mayRunAgain;

    // Prepares and runs the statement on db; the query then holds the rows or the error.
    bool runOn(const QSqlDatabase &db, bool withoutNul, QSqlQuery &query) const;
};

// Binds the values in order: a null text as an empty one (the fields hold texts,
// possibly empty), and without NUL where the engine's texts cannot hold it.
void bindValues(QSqlQuery &query, const QVariantList &values, bool withoutNul);

inline Statement readStatement(const char *text, QVariantList values = {})
{
    return {text, std::move(values), true};
}

inline Statement changeStatement(const char *text, QVariantList values = {})
{
    return {text, std::move(values), false};
}

} // namespace quorv
