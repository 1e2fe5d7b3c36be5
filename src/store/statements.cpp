/*
 * Defines the two `Dialect` tables of statement texts, one for the SQLite file and one for the
 * PostgreSQL server, and the helpers the catalogue's sources share. `describe` turns an engine
 * error into a French message a user can act on; it asks `primaryCode` for SQLite's primary result
 * code and falls back to the engine's own words. `appendArrayText` builds server array literals.
 * `Statement::runOn` prepares and runs a statement, using `bindValues` to bind null texts as empty
 * ones and to drop NUL where the dialect asks.
 */
#include "store/statements.h"

namespace quorv
{

// The file dialect binds number lists as a JSON array that `json_each` reads. It has no RETURNING,
// so a new number comes from the last insert id. It needs no game lock, and it adds numbered
// spells one statement at a time, since `addNumberedSpells` is null.
const Dialect kFileDialect{
    .resolve = "SELECT Num, Nom FROM Quorv WHERE Num IN (SELECT value FROM json_each(?))",
    .arrayOpen = '[',
    .arrayClose = ']',
    .addGame = "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, '<vide>', ?)",
    .addSpell = "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?)",
    .addSpellToGame = "INSERT INTO Quorv (Jeu, Nom, Description) SELECT ?, ?, ? "
                      "WHERE EXISTS (SELECT 1 FROM Quorv WHERE Jeu = ?)",
    .insertReturnsNumber = false,
    .lockGames = nullptr,
    .allCharacters = "SELECT Perso, Jeu, Choisis FROM Personnages ORDER BY rowid",
    // The AUTOINCREMENT counter of the spell table.
    .highestNumberGiven = "SELECT seq FROM sqlite_sequence WHERE name = 'Quorv'",
    .raiseNumbering = "UPDATE sqlite_sequence SET seq = ? WHERE name = 'Quorv' AND seq < ?",
    .startNumbering = "INSERT INTO sqlite_sequence (name, seq) SELECT 'Quorv', ? "
                      "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Quorv')",
    .addNumberedSpells = nullptr,
    .textsWithoutNul = false,
    .journalTable = "CREATE TABLE IF NOT EXISTS Journal (Seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "Genre TEXT NOT NULL, Nom TEXT NOT NULL DEFAULT '', "
                    "Nouveau TEXT NOT NULL DEFAULT '', Num INTEGER NOT NULL DEFAULT 0, "
                    "Auteur TEXT NOT NULL DEFAULT '', Ecrit INTEGER NOT NULL DEFAULT 0)",
    .journalPresent = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Journal'",
    // The file's writers already take turns: a row numbered before another is
    // committed before it.
    .appendJournal = "INSERT INTO Journal (Genre, Nom, Nouveau, Num, Auteur, Ecrit) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
};

// The server dialect binds lists as array literals cast to `integer[]` or `text[]` and returns new
// numbers from the insert itself. It locks both tables before a whole-game change. It has no
// `startNumbering`, because `setval` on the serial sequence both raises and starts the numbering.
const Dialect kServerDialect{
    .resolve = "SELECT Num, Nom FROM Quorv WHERE Num = ANY (CAST(? AS integer[]))",
    .arrayOpen = '{',
    .arrayClose = '}',
    .addGame = "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, '<vide>', ?) RETURNING Num",
    .addSpell = "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?) RETURNING Num",
    .addSpellToGame = "INSERT INTO Quorv (Jeu, Nom, Description) SELECT ?, ?, ? "
                      "WHERE EXISTS (SELECT 1 FROM Quorv WHERE Jeu = ?) RETURNING Num",
    .insertReturnsNumber = true,
    .lockGames = "LOCK TABLE Quorv, Personnages IN SHARE ROW EXCLUSIVE MODE",
    .allCharacters = "SELECT Perso, Jeu, Choisis FROM Personnages ORDER BY Perso",
    // The sequence that numbers the spells.
    .highestNumberGiven =
        "SELECT COALESCE(pg_sequence_last_value(CAST(pg_get_serial_sequence('quorv', 'num') AS "
        "regclass)), 0)",
    .raiseNumbering =
        "SELECT setval(pg_get_serial_sequence('quorv', 'num'), ?) WHERE ? > COALESCE("
        "pg_sequence_last_value(CAST(pg_get_serial_sequence('quorv', 'num') AS regclass)), 0)",
    .startNumbering = nullptr,
    .addNumberedSpells =
        "INSERT INTO Quorv (Num, Jeu, Nom, Description) SELECT * FROM unnest(CAST(? AS "
        "integer[]), CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]))",
    .textsWithoutNul = true,
    .journalTable = "CREATE TABLE IF NOT EXISTS Journal (Seq bigint GENERATED ALWAYS AS IDENTITY "
                    "PRIMARY KEY, Genre text NOT NULL, Nom text NOT NULL DEFAULT '', "
                    "Nouveau text NOT NULL DEFAULT '', Num integer NOT NULL DEFAULT 0, "
                    "Auteur text NOT NULL DEFAULT '', Ecrit bigint NOT NULL DEFAULT 0)",
    .journalPresent = "SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename = 'journal' "
                      "AND schemaname = ANY (current_schemas(false))",
    // The lock is taken just before the commit and held until it ends, before the
    // row is numbered: a row numbered before another is committed before it, so that
    // a reader never passes over a row still to come. NOTIFY is sent by the server
    // when the transaction commits, never for one rolled back; earlier versions
    // read its text, this one reads the journal when woken.
    .appendJournal =
        "WITH turn AS (SELECT pg_advisory_xact_lock(7512651)), "
        "written AS (INSERT INTO Journal (Genre, Nom, Nouveau, Num, Auteur, Ecrit) "
        "SELECT CAST(? AS text), CAST(? AS text), CAST(? AS text), CAST(? AS integer), "
        "CAST(? AS text), CAST(? AS bigint) FROM turn RETURNING Seq) "
        "SELECT pg_notify(CAST(? AS text), CAST(? AS text)) FROM written",
};

QString diskFullMessage()
{
    return QStringLiteral("le disque est plein, rien n'a été changé ; libérez de la place, puis "
                          "recommencez");
}

// Example: appending `a` and then `b"c` to an empty string gives `{"a","b\"c"`; the caller still
// adds the closing brace.
void appendArrayText(QString &array, const QString &value)
{
    array += array.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
    array += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            array += QLatin1Char('\\');
        array += c;
    }
    array += QLatin1Char('"');
}

// A native code may be an extended result code, and its low eight bits are the primary one: 2067 &
// 0xff and 1555 & 0xff are both 19, a constraint failure. A code that is not a number converts to
// 0.
int primaryCode(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (!code.isEmpty())
        return code.toInt() & 0xff;
    // The driver's own transaction errors (a COMMIT that could not write) carry the
    // engine's English text without its code.
    const QString text = error.databaseText();
    // Maps the engine's English text to the code it would have carried, so that `describe` gives
    // the same message either way.
    if (text.contains(QLatin1String("database or disk is full")))
        return 13;
    if (text.contains(QLatin1String("disk I/O error")))
        return 10;
    if (text.contains(QLatin1String("database is locked")))
        return 5;
    if (text.contains(QLatin1String("readonly database")))
        return 8;
    return 0;
}

QString describe(const QSqlError &error)
{
    const int primary = primaryCode(error);
    switch (primary) {
    // Busy and locked share one message, since both mean another connection holds the file.
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("le fichier est verrouillé par un autre programme (une autre copie "
                              "de QUORV, peut-être) ; réessayez dans un instant");
    case 8: // SQLITE_READONLY
        return QStringLiteral("le fichier est en lecture seule");
    case 10: // SQLITE_IOERR
        return QStringLiteral("le disque a refusé une lecture ou une écriture");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("le fichier est endommagé");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("le fichier est endommagé ou n'est pas un catalogue (son en-tête "
                              "n'est pas celui d'une base de données SQLite)");
    case 19: // SQLITE_CONSTRAINT
        // The full extended code is compared here, unmasked. Only UNIQUE and PRIMARYKEY failures
        // get the duplicate message; any other constraint falls through to the engine's text.
        if (const int extended = error.nativeErrorCode().toInt();
            extended == 2067 || extended == 1555) // UNIQUE, PRIMARYKEY
            return QStringLiteral("un enregistrement y figurerait deux fois (un numéro de sort "
                                  "ou un nom de personnage déjà pris)");
        break;
    case 13: // SQLITE_FULL
        return diskFullMessage();
    default:
        break;
    }
    // Prefers the engine's own text and falls back to the driver's whole text when the engine gave
    // none.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("le moteur de base de données a répondu : %1").arg(text);
}

bool Statement::runOn(const QSqlDatabase &db, bool withoutNul, QSqlQuery &query) const
{
    // Assigning a fresh query discards any rows or error a previous run left in the caller's
    // query.
    query = QSqlQuery(db);
    query.setForwardOnly(true);
    // Values are bound even if prepare failed; the && then skips `exec`, and the query keeps the
    // prepare error for `describe`.
    const bool ok = query.prepare(QString::fromLatin1(text));
    bindValues(query, values, withoutNul);
    return ok && query.exec();
}

void bindValues(QSqlQuery &query, const QVariantList &values, bool withoutNul)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // A null QString would bind as SQL NULL.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            query.bindValue(int(i), QString(QLatin1String("")));
        else if (withoutNul && v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            query.bindValue(int(i), QString(v.toString()).remove(QChar(0)));
        else
            query.bindValue(int(i), v);
    }
}

} // namespace quorv
