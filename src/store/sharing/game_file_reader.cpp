/*
 * Reads a shared catalogue file through SQLite's C interface and refuses anything unexpected
 * before handing out records. open checks the path, the 16-byte header and the size. It then opens
 * the file read-only and immutable, turns off what could run code, bounds lengths and counts, and
 * installs a progress handler that counts the engine's work in m_ticks. After that it runs
 * checkSchema, which calls checkTable for each table, then checkValues; games, readSpells and
 * readCharacters come only after these pass. Every statement goes through run, which turns engine
 * errors into French sentences through engineFailure.
 */
#include "store/sharing/game_file.h"

#include "store/french_order.h"
#include "store/quoting.h"
#include "store/sharing/game_transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <climits>

namespace quorv
{

namespace
{

// No catalogue QUORV writes comes near these; a file beyond them is refused.
constexpr qint64 kLargestFile = qint64(1) << 30;
// The engine's work, counted every kTick steps of its programs: well over what
// reading the largest catalogue allowed takes, well under a few seconds.
constexpr int kTick = 1000;
// With kTick at 1000, the engine is stopped after about 400000 × 1000 = 400 million steps. These
// are counted from open over every statement together, never per statement.
constexpr qint64 kMostTicks = 400000;
// A column's default value, as the schema gives it: '' in a QUORV catalogue.
constexpr int kLongestDefault = 64;
// What a message quotes of a text from the file, in characters.
constexpr int kExcerpt = 30;

// Sorts with frenchSortBy, using each name itself as the key; the second lambda always returns
// false.
void sortFrench(QStringList &names)
{
    frenchSortBy(
        names, [](const QString &n) -> const QString & { return n; },
        [](const QString &, const QString &) { return false; });
}

// A text from the file as a message quotes it: its first characters (whole ones),
// "…" when there were more, cleaned of what would not show as itself.
QString excerpt(const QString &text)
{
    // units counts UTF-16 units and characters counts whole characters, so a surrogate pair moves
    // units by two but counts once, and the cut never splits a pair.
    qsizetype units = 0;
    int characters = 0;
    while (units < text.size() && characters < kExcerpt) {
        // A high surrogate with no low one after it, for instance at the very end, counts as a
        // single unit.
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                  text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
        ++characters;
    }
    // Example: a 31-letter name stops with units at 30 < 31 and is quoted as its first 30 letters
    // plus "…"; a name of exactly 30 characters is quoted whole.
    return quoted(units < text.size() ? text.left(units) + QStringLiteral("…") : text);
}

// SQL NULL gives a null QString. The byte count is taken after sqlite3_column_text, so it is the
// length of the UTF-8 text just fetched.
QString text(sqlite3_stmt *s, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(s, column)) : QString();
}

// A text column of at most `longest` UTF-16 units; a longer one, a number or a
// blob where text belongs reads as a text that the importer refuses (a control
// character).
QString textOrInvalid(sqlite3_stmt *s, int column, qsizetype longest)
{
    // A number or a blob reads as "\x01", which the importer refuses; NULL passes through as a
    // null QString.
    const int type = sqlite3_column_type(s, column);
    if (type != SQLITE_TEXT && type != SQLITE_NULL)
        return QStringLiteral("\x01");
    // Each UTF-16 unit takes at least one byte of UTF-8.
    if (sqlite3_column_bytes(s, column) > 3 * longest)
        return QStringLiteral("\x01");
    // The byte check above only spares decoding very large values; the decoded size decides. For a
    // limit of 40, 100 bytes of two-byte letters pass the byte check but decode to 50 units and
    // read as "\x01".
    const QString value = text(s, column);
    return value.size() > longest ? QStringLiteral("\x01") : value;
}

// A number of the file as a message names it.
QString shownNumber(sqlite3_stmt *s, int column)
{
    // Integers are shown exactly and floats with 17 significant digits. Text is shown as a quoted
    // excerpt, and a blob or NULL gives an empty string, which checkValues words as a number made
    // of bytes.
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(s, column), 'g', 17);
    case SQLITE_TEXT:
        return excerpt(text(s, column));
    default:
        return QString();
    }
}

// The progress handler, called every kTick steps. A nonzero return interrupts the statement with
// SQLITE_INTERRUPT. The counter is never reset after open, so once it passes kMostTicks every
// later statement stops at its first call.
int countTick(void *ticks)
{
    return ++*static_cast<qint64 *>(ticks) > kMostTicks ? 1 : 0;
}

// The columns of the two tables, with the type each is declared with.
constexpr const char *kSpellColumns[][2] = {
    {"Num", "INTEGER"}, {"Jeu", "TEXT"}, {"Nom", "TEXT"}, {"Description", "TEXT"}};
// Each entry pairs a column's name with its declared type, both compared without regard to case.
// The counts passed to checkTable (4 and 3) must match these arrays' lengths.
constexpr const char *kCharacterColumns[][2] = {
    {"Perso", "TEXT"}, {"Jeu", "TEXT"}, {"Choisis", "TEXT"}};

} // namespace

GameFileReader::GameFileReader() = default;

GameFileReader::~GameFileReader()
{
    // sqlite3_close_v2 also handles a handle left by a failed sqlite3_open_v2; run finalizes every
    // statement it prepares.
    if (m_db)
        sqlite3_close_v2(m_db);
}

Failure GameFileReader::fail(const QString &why) const
{
    // The second member is the bare reason, without the sentence around it.
    return {QStringLiteral("Le fichier %1 ne peut pas être importé : %2.")
                .arg(quotedPath(m_shown), why),
            why};
}

Failure GameFileReader::engineFailure() const
{
    // Only the primary code picks the wording. For example, SQLITE_IOERR_READ (266) & 0xff gives
    // SQLITE_IOERR (10). With no handle at all, the failure is worded as one that cannot open.
    const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_CANTOPEN;
    switch (code) {
    case SQLITE_TOOBIG:
        return fail(QStringLiteral("il contient un texte démesuré, qu'aucun catalogue QUORV "
                                   "ne contient"));
    case SQLITE_INTERRUPT:
        return fail(QStringLiteral("sa lecture demande bien plus de travail que celle "
                                   "d'aucun catalogue QUORV"));
    // The engine's own words are English: each case is said in French, the
    // engine's code kept for whoever looks further.
    case SQLITE_CORRUPT:
        // A schema beyond the bounds set on reading it is said as such, not as damage.
        if (const QByteArray said(sqlite3_errmsg(m_db));
            said.contains("too large") || said.contains("too many") || said.contains("too long"))
            return fail(QStringLiteral("il déclare ses tables de façon plus complexe qu'aucun "
                                       "catalogue QUORV"));
        // Any other corruption is worded as a damaged file.
        [[fallthrough]];
    case SQLITE_NOTADB:
        return fail(QStringLiteral("il est endommagé : une partie de son contenu manque ou "
                                   "est illisible (il a peut-être été coupé en chemin)"));
    case SQLITE_NOMEM:
        return fail(QStringLiteral("la mémoire permise ne suffit pas à le lire"));
    case SQLITE_CANTOPEN:
        return fail(QStringLiteral("il ne peut pas être ouvert"));
    case SQLITE_IOERR:
        return fail(QStringLiteral("il ne peut pas être lu : le disque a refusé de le lire "
                                   "jusqu'au bout"));
    case SQLITE_ERROR:
        // The engine's generic error, for instance when a statement names a table or column the
        // file lacks.
        return fail(QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV"));
    default:
        // A code with no wording of its own is shown as a number.
        return fail(QStringLiteral("il ne peut pas être lu (erreur %1 de SQLite)").arg(code));
    }
}

Result<void> GameFileReader::open(const QString &path, const QString &shown)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Messages name the file by the absolute path unless the caller gives another name.
    m_shown = shown.isEmpty() ? absolute : shown;
    const QFileInfo info(absolute);
    if (!info.isFile())
        return fail(QStringLiteral("ce fichier n'existe pas"));
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("il ne peut pas être lu (%1)").arg(file.errorString()));
    // A file shorter than 16 bytes gives a shorter head and fails the comparison. The literal is
    // SQLite's header, including its final NUL byte.
    const QByteArray head = file.read(16);
    file.close();
    if (head != QByteArrayLiteral("SQLite format 3\0"))
        return fail(QStringLiteral("ce n'est ni un jeu ni un catalogue QUORV"));
    // The size is checked only once the header has shown the file is an SQLite database.
    if (info.size() > kLargestFile)
        return fail(QStringLiteral("il pèse plus de 1 Go, plus qu'aucun catalogue QUORV"));

    // QUrl percent-encodes the path for the URI. immutable=1 tells SQLite the file cannot change
    // while it is read, so it takes no locks and looks for no journal.
    const QByteArray uri =
        QUrl::fromLocalFile(absolute).toEncoded() + QByteArrayLiteral("?mode=ro&immutable=1");
    // On failure the handle may still be set; the destructor closes it.
    if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        return engineFailure();
    // Nothing in the file runs or writes; whatever it declares is bounded before
    // the engine reads its schema.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Any value longer than kLongestValueInFile makes the engine fail with SQLITE_TOOBIG, which
    // engineFailure words as an oversized text.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kLongestValueInFile);
    sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_limit(m_db, SQLITE_LIMIT_COLUMN, 100);
    sqlite3_limit(m_db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(m_db, SQLITE_LIMIT_COMPOUND_SELECT, 5);
    // Bounds the size of each compiled statement, including what the file's schema makes the
    // engine build.
    sqlite3_limit(m_db, SQLITE_LIMIT_VDBE_OP, 25000);
    sqlite3_limit(m_db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    // With zero attached databases, no statement can reach another file.
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    // The statements here bind at most one parameter, ?1.
    sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, 4);
    sqlite3_limit(m_db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(m_db, SQLITE_LIMIT_WORKER_THREADS, 0);
    // The work budget starts here, before the schema is first read.
    m_ticks = 0;
    sqlite3_progress_handler(m_db, kTick, countTick, &m_ticks);
    // The values are checked only once the schema has shown the tables and columns exist with the
    // expected types.
    if (Result<void> schema = checkSchema(); !schema)
        return schema;
    return checkValues();
}

Result<void> GameFileReader::run(const char *statement, const QString &value,
                                 const std::function<bool(sqlite3_stmt *)> &visit)
{
    sqlite3_stmt *s = nullptr;
    // On a failed prepare, s stays null and finalizing it does nothing. The connection still holds
    // the error that engineFailure reads.
    if (sqlite3_prepare_v2(m_db, statement, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return engineFailure();
    }
    // Only statements with ?1 get the value. SQLITE_TRANSIENT makes SQLite copy the bytes, since
    // utf8 dies at the end of this block.
    if (sqlite3_bind_parameter_count(s) > 0) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        // A visitor that returns false ends the reading early, and this counts as success; the
        // checks use it to take a single row.
        if (!visit(s)) {
            sqlite3_finalize(s);
            return {};
        }
    }
    if (step != SQLITE_DONE) {
        // The failure is worded before finalizing, while the connection still holds the step's
        // error.
        const Failure failed = engineFailure();
        sqlite3_finalize(s);
        return failed;
    }
    sqlite3_finalize(s);
    return {};
}

// Before anything is read: the two tables must be plain tables of the expected
// columns, and nothing a QUORV catalogue never holds (a view, a trigger) may be
// there. Other tables (the search index) are left alone: they are never read.
Result<void> GameFileReader::checkSchema()
{
    QSet<QString> tables;
    bool foreign = false;
    int entries = 0;
    const Result<void> read =
        run("SELECT type, name, substr(sql, 1, 40) FROM sqlite_schema", {}, [&](sqlite3_stmt *s) {
            const QString type = text(s, 0);
            // Names are lowercased, so a table written "QUORV" or "Quorv" matches the check below.
            const QString name = text(s, 1).toLower();
            const QString sql = text(s, 2).simplified().toUpper();
            if (type == QLatin1String("view") || type == QLatin1String("trigger"))
                foreign = true;
            else if (type == QLatin1String("table") &&
                     sql.startsWith(QLatin1String("CREATE TABLE")))
                tables.insert(name);
            // The visitor stops at the 1001st entry; entries is then 1001 and the check below
            // refuses the file.
            return ++entries <= 1000;
        });
    if (!read)
        return read;
    if (entries > 1000)
        return fail(QStringLiteral("il déclare plus de 1000 tables et index, bien plus "
                                   "qu'aucun catalogue QUORV"));
    // Views and triggers are refused even though they are turned off on this connection.
    if (foreign)
        return fail(QStringLiteral("il contient des vues ou des déclencheurs, qu'un "
                                   "catalogue QUORV ne contient jamais"));
    if (!tables.contains(QStringLiteral("quorv")) ||
        !tables.contains(QStringLiteral("personnages")))
        return fail(QStringLiteral("ce n'est ni un jeu ni un catalogue QUORV (les tables "
                                   "Quorv et Personnages n'y sont pas)"));
    if (Result<void> spells = checkTable("Quorv", kSpellColumns, 4); !spells)
        return spells;
    return checkTable("Personnages", kCharacterColumns, 3);
}

Result<void> GameFileReader::checkTable(const char *table, const char *const (*columns)[2],
                                        int count)
{
    const QString tableName = QString::fromLatin1(table);
    QString wrong;
    QSet<QString> found;
    const QByteArray statement =
        QByteArrayLiteral("SELECT name, type, hidden, length(dflt_value) FROM "
                          "pragma_table_xinfo('") +
        table + QByteArrayLiteral("')");
    const Result<void> read = run(statement.constData(), {}, [&](sqlite3_stmt *s) {
        const QString name = text(s, 0);
        const QString column = excerpt(name);
        // A generated column computes its values when read: a small file could
        // make them as long as it likes.
        if (sqlite3_column_int(s, 2) != 0) {
            wrong = QStringLiteral("la colonne %1 de la table %2 est calculée ou cachée, ce "
                                   "qu'aucun catalogue QUORV ne contient")
                        .arg(column, quoted(tableName));
            return false;
        }
        // A column with no default has a NULL length, which reads as 0.
        if (sqlite3_column_int(s, 3) > kLongestDefault) {
            wrong = QStringLiteral("la colonne %1 de la table %2 a une valeur par défaut "
                                   "démesurée")
                        .arg(column, quoted(tableName));
            return false;
        }
        // Types are compared trimmed and without regard to case, so "integer" passes but "INT"
        // does not. Columns beyond those listed are let through.
        for (int c = 0; c < count; ++c) {
            if (name.compare(QLatin1String(columns[c][0]), Qt::CaseInsensitive) != 0)
                continue;
            if (text(s, 1).trimmed().compare(QLatin1String(columns[c][1]), Qt::CaseInsensitive) !=
                0) {
                wrong = QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV (la "
                                       "colonne %1 de la table %2 n'est pas du type %3)")
                            .arg(column, quoted(tableName), QLatin1String(columns[c][1]));
                return false;
            }
            // found keeps the expected spelling, so the check below holds whatever case the file
            // uses.
            found.insert(QString::fromLatin1(columns[c][0]));
        }
        return true;
    });
    if (!read)
        return read;
    // A wrong column is reported before any missing one.
    if (!wrong.isEmpty())
        return fail(wrong);
    for (int c = 0; c < count; ++c)
        if (!found.contains(QString::fromLatin1(columns[c][0])))
            return fail(QStringLiteral("ses tables ne sont pas celles d'un catalogue QUORV (la "
                                       "colonne %1 manque à la table %2)")
                            .arg(quoted(QLatin1String(columns[c][0])), quoted(tableName)));
    return {};
}

// What is counted and checked before anything is listed: how many records, the
// spells' numbers (each a whole number of its own) and the games' names.
Result<void> GameFileReader::checkValues()
{
    qint64 spells = 0, characters = 0;
    Result<void> read = run("SELECT (SELECT count(*) FROM Quorv), "
                            "(SELECT count(*) FROM Personnages)",
                            {}, [&](sqlite3_stmt *s) {
                                // A single row holds both counts; the visitor stops after it.
                                spells = sqlite3_column_int64(s, 0);
                                characters = sqlite3_column_int64(s, 1);
                                return false;
                            });
    if (!read)
        return read;
    // Counts are written as French writes them, with its thousands separator.
    const QLocale french(QLocale::French);
    if (spells > kMostSpellsInFile)
        return fail(QStringLiteral("il contient %1 sorts, plus que les %2 qu'un catalogue "
                                   "QUORV peut tenir")
                        .arg(french.toString(spells), french.toString(kMostSpellsInFile)));
    if (characters > kMostCharactersInFile)
        return fail(QStringLiteral("il contient %1 personnages, plus que les %2 qu'un "
                                   "catalogue QUORV peut tenir")
                        .arg(french.toString(characters), french.toString(kMostCharactersInFile)));

    // A spell's number names it in the characters' lists: each is a whole number
    // from 1 on, and no two spells share one.
    QString wrong;
    // Only the first bad number is reported. Nom is fetched, up to 40 characters, only when it is
    // text, to name the spell. A value stored as a float, such as 3.5, fails the integer test. The
    // upper bound keeps each number within an int, which readSpells relies on.
    read = run(
        "SELECT Num, CASE typeof(Nom) WHEN 'text' THEN substr(Nom, 1, 40) END FROM Quorv "
        "WHERE typeof(Num) <> 'integer' OR Num < 1 OR Num > 2147483647 LIMIT 1",
        {}, [&](sqlite3_stmt *s) {
            const QString spell = excerpt(text(s, 1));
            const QString range =
                QStringLiteral(", qui n'est pas un nombre entier de 1 à 2147483647");
            const QString number = shownNumber(s, 0);
            // Example: a spell with Num 0 gives "le sort … porte le numéro 0" followed by the
            // range, a NULL gives "n'a pas de numéro", and a blob gives "fait d'octets".
            if (sqlite3_column_type(s, 0) == SQLITE_NULL)
                wrong = QStringLiteral("le sort %1 n'a pas de numéro").arg(spell);
            else if (number.isEmpty())
                wrong =
                    QStringLiteral("le sort %1 porte un numéro fait d'octets").arg(spell) + range;
            else
                wrong = QStringLiteral("le sort %1 porte le numéro %2").arg(spell, number) + range;
            return false;
        });
    if (!read)
        return read;
    // Duplicates are looked for only once every number is valid. Example: two spells numbered 7
    // give "2 sorts y portent le même numéro 7".
    if (wrong.isEmpty())
        read = run("SELECT Num, count(*) FROM Quorv GROUP BY Num HAVING count(*) > 1 LIMIT 1", {},
                   [&](sqlite3_stmt *s) {
                       wrong = QStringLiteral("%1 sorts y portent le même numéro %2, alors que "
                                              "chaque sort a le sien")
                                   .arg(sqlite3_column_int64(s, 1))
                                   .arg(sqlite3_column_int64(s, 0));
                       return false;
                   });
    // When the first query set wrong, read still holds that success, so this check passes and the
    // next one refuses the file.
    if (!read)
        return read;
    if (!wrong.isEmpty())
        return fail(wrong);

    // The games' names, before any is listed.
    read =
        run("SELECT Jeu, CASE typeof(Nom) WHEN 'text' THEN substr(Nom, 1, 40) END FROM Quorv "
            "WHERE typeof(Jeu) <> 'text' OR length(Jeu) > 20 LIMIT 1",
            {}, [&](sqlite3_stmt *s) {
                // A text game longer than 20 characters, as SQLite counts them, is reported by its
                // own excerpt. A game of any other type, NULL included, is reported by naming the
                // spell.
                wrong =
                    sqlite3_column_type(s, 0) == SQLITE_TEXT
                        ? QStringLiteral("le nom du jeu %1 est plus long que les %2 "
                                         "caractères qu'un nom de jeu peut avoir")
                              .arg(excerpt(text(s, 0)))
                              .arg(kGameNameLimit)
                        : QStringLiteral("le sort %1 n'est d'aucun jeu").arg(excerpt(text(s, 1)));
                return false;
            });
    if (!read)
        return read;
    if (!wrong.isEmpty())
        return fail(wrong);
    return {};
}

Result<QStringList> GameFileReader::games()
{
    QStringList names;
    QString wrong;
    const Result<void> read = run("SELECT DISTINCT Jeu FROM Quorv", {}, [&](sqlite3_stmt *s) {
        const QString name = text(s, 0);
        // Counts whole characters: each low surrogate is one fewer. Example: 19 letters and one
        // emoji are 21 units but 20 characters.
        qsizetype typed = name.size();
        for (const QChar c : name)
            typed -= c.isLowSurrogate() ? 1 : 0;
        // The checks run in order: length, then empty or control characters, then how many games.
        // Once 10000 names are kept, the next distinct game is refused.
        if (typed > kGameNameLimit)
            wrong = QStringLiteral("le nom du jeu %1 est plus long que les %2 caractères qu'un "
                                   "nom de jeu peut avoir")
                        .arg(excerpt(name))
                        .arg(kGameNameLimit);
        else if (name.isEmpty() || hasControlCharacters(name))
            wrong = QStringLiteral("le nom de jeu %1 est vide ou contient des caractères de "
                                   "contrôle, qu'un nom ne peut pas contenir")
                        .arg(excerpt(name));
        else if (names.size() >= kMostGamesInFile)
            wrong = QStringLiteral("il contient plus de %1 jeux, plus qu'un catalogue QUORV "
                                   "peut en tenir")
                        .arg(QLocale(QLocale::French).toString(kMostGamesInFile));
        else
            names.append(name);
        // The visitor stops at the first wrong name.
        return wrong.isEmpty();
    });
    if (!read)
        return read.failure();
    if (!wrong.isEmpty())
        return fail(wrong);
    // The names are sorted only once all are read.
    sortFrench(names);
    return names;
}

Result<void> GameFileReader::readSpells(const QString &game,
                                        const std::function<bool(const SpellRecord &)> &visit)
{
    SpellRecord record;
    // Rows come in number order for the game bound as ?1. One record is reused for every row.
    return run("SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Jeu = ?1 ORDER BY Num", game,
               [&](sqlite3_stmt *s) {
                   // The numbers were checked on opening: each is one of its own.
                   record.num = int(sqlite3_column_int64(s, 0));
                   // The game is read as it is, since checkValues found every Jeu in Quorv to be
                   // text of at most 20 characters.
                   record.game = text(s, 1);
                   // A name or description that is too long or not text becomes "\x01", which the
                   // importer refuses.
                   record.name = textOrInvalid(s, 2, kSpellNameLimit);
                   record.description = textOrInvalid(s, 3, kDescriptionLimit);
                   return visit(record);
               });
}

Result<void>
GameFileReader::readCharacters(const QString &game,
                               const std::function<bool(const CharacterRecord &)> &visit)
{
    CharacterRecord record;
    // Characters come in the order their rows were stored.
    return run("SELECT Perso, Jeu, Choisis FROM Personnages WHERE Jeu = ?1 ORDER BY rowid", game,
               [&](sqlite3_stmt *s) {
                   // A name is held to 2 × kGameNameLimit units, the same bound the reading
                   // process uses for the names it takes.
                   record.name = textOrInvalid(s, 0, 2 * kGameNameLimit);
                   record.game = text(s, 1);
                   // The list of known spells is read as it is; its length is bounded only by the
                   // value length set in open.
                   record.chosen = text(s, 2);
                   return visit(record);
               });
}

} // namespace quorv
