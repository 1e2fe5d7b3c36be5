#include "store/catalogue.h"

#include "store/chosen_list.h"
#include "store/file_safety.h"
#include "store/french_order.h"
#include "store/locations.h"
#include "store/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <climits>

namespace quorv
{

namespace
{

// Every statement the program issues, with bound values only.
namespace sql
{
const char *const kGames = "SELECT DISTINCT Jeu FROM Quorv";
const char *const kCharacters = "SELECT Perso, Jeu FROM Personnages";
const char *const kSpellsOfGame = "SELECT Num, Nom FROM Quorv WHERE Jeu = ?";
const char *const kChosenOf = "SELECT Choisis FROM Personnages WHERE Perso = ?";
const char *const kSetChosen = "UPDATE Personnages SET Choisis = ? WHERE Perso = ?";
// Writes only over the list the new one was built from.
const char *const kReplaceChosen =
    "UPDATE Personnages SET Choisis = ? WHERE Perso = ? AND Choisis = ?";
const char *const kSpellCount = "SELECT count(*) FROM Quorv";
const char *const kGameExists = "SELECT 1 FROM Quorv WHERE Jeu = ? LIMIT 1";
const char *const kCharacterExists = "SELECT 1 FROM Personnages WHERE Perso = ? LIMIT 1";
const char *const kAddCharacter = "INSERT INTO Personnages (Perso, Jeu, Choisis) VALUES (?, ?, '')";
const char *const kRenameCharacter = "UPDATE Personnages SET Perso = ? WHERE Perso = ?";
const char *const kRenameGameSpells = "UPDATE Quorv SET Jeu = ? WHERE Jeu = ?";
const char *const kRenameGameCharacters = "UPDATE Personnages SET Jeu = ? WHERE Jeu = ?";
const char *const kDeleteGameSpells = "DELETE FROM Quorv WHERE Jeu = ?";
const char *const kDeleteGameCharacters = "DELETE FROM Personnages WHERE Jeu = ?";
const char *const kDeleteCharacter = "DELETE FROM Personnages WHERE Perso = ?";
const char *const kDeleteSpell = "DELETE FROM Quorv WHERE Num = ?";
const char *const kSpell = "SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Num = ?";
const char *const kUpdateSpell = "UPDATE Quorv SET Jeu = ?, Nom = ?, Description = ? WHERE Num = ?";

// Whole-catalogue copy.
const char *const kAllSpells = "SELECT Num, Jeu, Nom, Description FROM Quorv ORDER BY Num";
const char *const kIsEmpty = "SELECT NOT EXISTS (SELECT 1 FROM Quorv) "
                             "AND NOT EXISTS (SELECT 1 FROM Personnages)";
const char *const kAddNumberedSpell =
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (?, ?, ?, ?)";
const char *const kAddCharacterRecord =
    "INSERT INTO Personnages (Perso, Jeu, Choisis) VALUES (?, ?, ?)";

// AUTOINCREMENT: a deleted spell's number, which characters' lists may still
// hold, never comes to name a new spell.
const char *const kSchema[] = {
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

} // namespace

// The statements whose text differs between the file and the server.
struct Dialect {
    // Spells of a list of numbers, bound as one array value written between `open` and `close`.
    const char *resolve;
    char open, close;
    const char *addGame;
    const char *addSpell;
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
};

namespace
{

const Dialect kFileDialect{
    "SELECT Num, Nom FROM Quorv WHERE Num IN (SELECT value FROM json_each(?))",
    '[',
    ']',
    "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, '<vide>', ?)",
    "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?)",
    false,
    nullptr,
    "SELECT Perso, Jeu, Choisis FROM Personnages ORDER BY rowid",
    // The AUTOINCREMENT counter of the spell table.
    "SELECT seq FROM sqlite_sequence WHERE name = 'Quorv'",
    "UPDATE sqlite_sequence SET seq = ? WHERE name = 'Quorv' AND seq < ?",
    "INSERT INTO sqlite_sequence (name, seq) SELECT 'Quorv', ? "
    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Quorv')",
    nullptr,
    false,
};

const Dialect kServerDialect{
    "SELECT Num, Nom FROM Quorv WHERE Num = ANY (CAST(? AS integer[]))",
    '{',
    '}',
    "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, '<vide>', ?) RETURNING Num",
    "INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?) RETURNING Num",
    true,
    "LOCK TABLE Quorv, Personnages IN SHARE ROW EXCLUSIVE MODE",
    "SELECT Perso, Jeu, Choisis FROM Personnages ORDER BY Perso",
    // The sequence that numbers the spells.
    "SELECT COALESCE(pg_sequence_last_value(CAST(pg_get_serial_sequence('quorv', 'num') AS "
    "regclass)), 0)",
    "SELECT setval(pg_get_serial_sequence('quorv', 'num'), ?) WHERE ? > COALESCE("
    "pg_sequence_last_value(CAST(pg_get_serial_sequence('quorv', 'num') AS regclass)), 0)",
    nullptr,
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) SELECT * FROM unnest(CAST(? AS integer[]), "
    "CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]))",
    true,
};

QString quoted(const QString &path)
{
    return QStringLiteral("«\u00A0%1\u00A0»").arg(QDir::toNativeSeparators(path));
}

// The engine's refusal in words a user can act on.
QString describe(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const int primary = code.toInt() & 0xff;
    switch (primary) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("le fichier est verrouillé par un autre programme (une autre copie "
                              "de QUORV, peut-être) ; réessayez dans un instant");
    case 8: // SQLITE_READONLY
        return QStringLiteral("le fichier est en lecture seule");
    case 10: // SQLITE_IOERR
        return QStringLiteral("le disque a refusé une lecture ou une écriture");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("le fichier est endommagé ou n'est pas un catalogue (%1)")
            .arg(error.databaseText());
    case 13: // SQLITE_FULL
        return QStringLiteral("le disque est plein ; libérez de la place, puis recommencez");
    default:
        break;
    }
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("le moteur de base de données a répondu : %1").arg(text);
}

bool hasColumns(QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    const QSqlRecord record = db.record(table);
    for (const QString &c : columns)
        if (record.indexOf(c) < 0)
            return false;
    return true;
}

} // namespace

Catalogue::Catalogue()
{
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("quorv-catalogue-%1").arg(++counter);
    m_dialect = &kFileDialect;
}

Catalogue::~Catalogue()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString Catalogue::defaultPath()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = QDir(programFolder).filePath(QStringLiteral("quorv.mdb"));
    // An installed copy keeps each user's catalogue in the user's data folder,
    // also when the administrator runs it.
    const bool installed = !installedShareFolder().isEmpty();
    if (!installed && (QFileInfo::exists(beside) || QFileInfo(programFolder).isWritable()))
        return beside;
    // The program's folder is not the user's to write.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("quorv/quorv.mdb"));
}

QSqlDatabase Catalogue::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool Catalogue::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

bool Catalogue::fail(const QString &what, const QString &engineMessage)
{
    m_error = QStringLiteral("%1 %2 : %3.").arg(what, quoted(m_path), engineMessage);
    return false;
}

QString Catalogue::explain(const QSqlError &error)
{
    if (!m_server)
        return describe(error);
    if (server::connectionLost(error) || !database().isOpen()) {
        m_lost = true;
        // A failed reconnection says why better than the statement that could not run.
        if (!database().isOpen() && database().lastError().isValid())
            return server::describe(database().lastError());
    }
    return server::describe(error);
}

bool Catalogue::isServerLocation(const QString &location)
{
    return server::isAddress(location);
}

QString Catalogue::shownLocation(const QString &location)
{
    return server::isAddress(location) ? server::shown(location)
                                       : QFileInfo(location).absoluteFilePath();
}

bool Catalogue::mayReadAgain(const char *statement, const QSqlError &error)
{
    // A server that went away and came back (restarted, or the network dropped the
    // connection while the program was idle) is connected to again, and a read run
    // again at once: it changes nothing. A change is never run twice, since it may
    // have been done before the connection broke.
    const QLatin1String text(statement);
    if (!m_server || m_inTransaction || !server::connectionLost(error) ||
        !text.startsWith(QLatin1String("SELECT")) || text.contains(QLatin1String("setval(")))
        return false;
    m_lost = true;
    return true;
}

QSqlDatabase Catalogue::connection()
{
    QSqlDatabase db = database();
    if (m_server && m_lost && !m_inTransaction) {
        // The server went away since the last statement: a new session, then the statement.
        db.close();
        QString why;
        if (db.open() && server::startSession(db, m_readOnly, &why))
            m_lost = false;
    }
    return db;
}

bool Catalogue::openServer(const QString &address, OpenMode mode)
{
    const QString cannotOpen = QStringLiteral("Impossible d'ouvrir le catalogue");
    QString why;
    const std::optional<server::Address> parsed = server::parseAddress(address, &why);
    if (!parsed) {
        m_path = server::shown(address);
        return fail(cannotOpen, why);
    }
    m_path = parsed->display();
    if (isOpen())
        return fail(cannotOpen, QStringLiteral("un catalogue est déjà ouvert"));

    QSqlDatabase db = server::addConnection(*parsed, m_connection);
    auto abandon = [&](const QString &reason) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return fail(cannotOpen, reason);
    };
    if (!db.open())
        return abandon(server::describe(db.lastError()));
    const bool readOnly = mode == OpenMode::ReadOnly;
    if (!server::startSession(db, readOnly, &why) || !server::prepareSchema(db, !readOnly, &why))
        return abandon(why);
    m_readOnly = readOnly;
    m_server = true;
    m_lost = false;
    m_dialect = &kServerDialect;
    return true;
}

bool Catalogue::mayChange()
{
    if (!m_readOnlyReason.isEmpty()) {
        m_error = QStringLiteral("Modification impossible : le catalogue %1 ne peut être que "
                                 "consulté, car %2.")
                      .arg(quoted(m_path), m_readOnlyReason);
        return false;
    }
    if (m_beforeChange)
        m_beforeChange();
    return true;
}

bool Catalogue::open(const QString &path, OpenMode mode)
{
    m_error.clear();
    m_readOnlyReason.clear();
    if (server::isAddress(path))
        return openServer(path, mode);
    m_path = QFileInfo(path).absoluteFilePath();
    const QString cannotOpen = QStringLiteral("Impossible d'ouvrir le catalogue");

    if (isOpen())
        return fail(cannotOpen, QStringLiteral("un catalogue est déjà ouvert"));

    const QFileInfo info(m_path);
    const bool creating = !info.exists();
    bool readOnly = mode == OpenMode::ReadOnly;
    if (creating && readOnly)
        return fail(cannotOpen, QStringLiteral("le fichier n'existe pas"));
    if (!creating) {
        if (!info.isFile())
            return fail(cannotOpen, QStringLiteral("ce n'est pas un fichier"));
        // SQLite would happily turn an empty file into a database: it is not ours to write.
        if (info.size() == 0)
            return fail(cannotOpen,
                        QStringLiteral("le fichier est vide, ce n'est pas un catalogue"));
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                cannotOpen,
                QStringLiteral("le fichier ne peut pas être lu (%1)").arg(file.errorString()));
        const QByteArray head = file.read(32);
        file.close();
        if (head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") ||
            head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB"))
            return fail(
                cannotOpen,
                QStringLiteral("c'est une base Microsoft Access, d'un autre moteur de base de "
                               "données ; QUORV lit les catalogues SQLite"));
        if (!head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            return fail(cannotOpen,
                        QStringLiteral("ce fichier n'est pas une base de données SQLite"));
        m_readOnlyReason = quorv::readOnlyReason(m_path);
        if (readOnly && m_readOnlyReason.isEmpty())
            m_readOnlyReason = QStringLiteral("il est ouvert en lecture seule");
        readOnly = !m_readOnlyReason.isEmpty();
    } else if (!QDir().mkpath(info.absolutePath())) {
        return fail(cannotOpen, QStringLiteral("son dossier ne peut pas être créé"));
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A change that meets another copy's lock waits for it up to five seconds.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    auto abandon = [&](const QString &why) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        if (creating)
            QFile::remove(m_path);
        return fail(cannotOpen, why);
    };
    if (!db.isOpen() && !db.open())
        return abandon(describe(db.lastError()));
    if (!readOnly) {
        // A rollback journal: at rest the catalogue is one file that users can copy.
        QSqlQuery journal(db);
        (void)journal.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    }

    if (creating) {
        if (!db.transaction())
            return abandon(describe(db.lastError()));
        for (const char *statement : sql::kSchema) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(statement))) {
                const QString why = describe(q.lastError());
                db.rollback();
                return abandon(why);
            }
        }
        if (!db.commit())
            return abandon(describe(db.lastError()));
        return true;
    }

    // Reading the schema never writes to the file.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return abandon(describe(probe.lastError()));
    probe.finish();
    if (!hasColumns(db, QStringLiteral("Quorv"), {"Num", "Jeu", "Nom", "Description"}) ||
        !hasColumns(db, QStringLiteral("Personnages"), {"Perso", "Jeu", "Choisis"}))
        return abandon(QStringLiteral("ce n'est pas un catalogue QUORV (les tables Quorv et "
                                      "Personnages n'y sont pas telles que QUORV les attend)"));
    return true;
}

namespace
{

// One prepared statement with its values bound in order.
struct Statement {
    QSqlQuery query;
    bool ok;
    Statement(const QSqlDatabase &db, const char *text, const QVariantList &values, bool withoutNul)
    {
        run(db, text, values, withoutNul);
    }
    void run(const QSqlDatabase &db, const char *text, const QVariantList &values, bool withoutNul)
    {
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        ok = query.prepare(QString::fromLatin1(text));
        for (const QVariant &v : values) {
            // A null QString would bind as SQL NULL; the fields hold texts, possibly empty.
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                query.addBindValue(QString(QLatin1String("")));
            else if (withoutNul && v.typeId() == QMetaType::QString &&
                     v.toString().contains(QChar(0)))
                query.addBindValue(QString(v.toString()).remove(QChar(0)));
            else
                query.addBindValue(v);
        }
        ok = ok && query.exec();
    }
};

} // namespace

#define QUORV_RUN(name, text, ...)                                                                 \
    const QVariantList name##Values{__VA_ARGS__};                                                  \
    Statement name(connection(), text, name##Values, m_dialect->textsWithoutNul);                  \
    if (!name.ok && mayReadAgain(text, name.query.lastError()))                                    \
        name.run(connection(), text, name##Values, m_dialect->textsWithoutNul);                    \
    if (!name.ok)                                                                                  \
        (void)fail(QStringLiteral("Le catalogue"), explain(name.query.lastError()));

// A read that stops on an error is no shorter list: it fails.
bool Catalogue::readToTheEnd(const QSqlQuery &query)
{
    if (!query.lastError().isValid())
        return true;
    return fail(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

QStringList Catalogue::games()
{
    m_error.clear();
    QUORV_RUN(s, sql::kGames);
    QStringList games;
    if (!s.ok)
        return games;
    while (s.query.next())
        games.append(s.query.value(0).toString());
    if (!readToTheEnd(s.query))
        return {};
    frenchSortBy(
        games, [](const QString &g) -> const QString & { return g; },
        [](const QString &, const QString &) { return false; });
    return games;
}

QList<CharacterRef> Catalogue::characters()
{
    m_error.clear();
    QUORV_RUN(s, sql::kCharacters);
    QList<CharacterRef> list;
    if (!s.ok)
        return list;
    while (s.query.next())
        list.append({s.query.value(0).toString(), s.query.value(1).toString()});
    if (!readToTheEnd(s.query))
        return {};
    frenchSortBy(
        list, [](const CharacterRef &c) -> const QString & { return c.name; },
        [](const CharacterRef &a, const CharacterRef &b) { return a.game < b.game; });
    return list;
}

QList<SpellRef> Catalogue::spellsOfGame(const QString &game)
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpellsOfGame, game);
    QList<SpellRef> spells;
    if (!s.ok)
        return spells;
    while (s.query.next())
        spells.append({s.query.value(0).toInt(), s.query.value(1).toString()});
    if (!readToTheEnd(s.query))
        return {};
    sortByName(spells);
    return spells;
}

std::optional<QString> Catalogue::chosenOf(const QString &character)
{
    m_error.clear();
    QUORV_RUN(s, sql::kChosenOf, character);
    if (!s.ok)
        return std::nullopt;
    if (!s.query.next()) {
        (void)readToTheEnd(s.query);
        return std::nullopt;
    }
    return s.query.value(0).toString();
}

QList<SpellRef> Catalogue::resolve(const QStringList &pieces)
{
    m_error.clear();
    // A piece names a spell when it is a whole number ("0012" is spell 12).
    QList<int> numbers;
    numbers.reserve(pieces.size());
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece.size() > 12)
            continue;
        bool digits = true;
        for (const QChar c : piece)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits)
            continue;
        const qint64 value = piece.toLongLong();
        if (value <= INT_MAX)
            numbers.append(int(value));
    }

    // One statement for the whole list: the numbers travel as one bound array value
    // (JSON for the file, an array literal for the server), built from validated integers.
    QString array;
    array.reserve(numbers.size() * 6 + 2);
    array += QLatin1Char(m_dialect->open);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i)
            array += QLatin1Char(',');
        array += QString::number(numbers[i]);
    }
    array += QLatin1Char(m_dialect->close);
    QUORV_RUN(s, m_dialect->resolve, array);
    if (!s.ok)
        return {};
    QHash<int, QString> names;
    names.reserve(numbers.size());
    while (s.query.next())
        names.insert(s.query.value(0).toInt(), s.query.value(1).toString());
    if (!readToTheEnd(s.query))
        return {};

    QList<SpellRef> found;
    found.reserve(numbers.size());
    for (const int num : numbers) {
        const auto it = names.constFind(num);
        if (it != names.constEnd())
            found.append({num, *it});
    }
    return found;
}

bool Catalogue::setChosen(const QString &character, const QString &chosen)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kSetChosen, chosen, character);
    if (!s.ok)
        return false;
    if (s.query.numRowsAffected() < 1)
        return fail(QStringLiteral("Le catalogue"),
                    QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
    return true;
}

ChosenWrite Catalogue::replaceChosen(const QString &character, const QString &readFrom,
                                     const QString &chosen)
{
    m_error.clear();
    if (!mayChange())
        return ChosenWrite::Failed;
    QUORV_RUN(s, sql::kReplaceChosen, chosen, character, readFrom);
    if (!s.ok)
        return ChosenWrite::Failed;
    if (s.query.numRowsAffected() >= 1)
        return ChosenWrite::Written;
    const std::optional<bool> present = characterExists(character);
    if (!present)
        return ChosenWrite::Failed;
    if (!*present) {
        fail(QStringLiteral("Le catalogue"),
             QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
        return ChosenWrite::Failed;
    }
    return ChosenWrite::Changed;
}

std::optional<QList<SpellRef>>
Catalogue::changeKnown(const QString &character, const QString &readFrom,
                       const std::function<void(QList<SpellRef> &)> &change)
{
    QString base = readFrom;
    // Each round loses only to a write that came in between; a few rounds settle
    // any real contention, and endless contention is reported rather than waited out.
    for (int round = 0; round < 8; ++round) {
        m_error.clear();
        QList<SpellRef> known;
        if (!base.isEmpty()) {
            known = resolve(bQuorv::Decouper(base, QStringLiteral(",")));
            if (!m_error.isEmpty())
                return std::nullopt;
        }
        change(known);
        sortByName(known);
        QList<int> numbers;
        numbers.reserve(known.size());
        for (const SpellRef &s : known)
            numbers.append(s.num);
        switch (replaceChosen(character, base, buildChosenList(numbers))) {
        case ChosenWrite::Written:
            return known;
        case ChosenWrite::Failed:
            return std::nullopt;
        case ChosenWrite::Changed:
            break;
        }
        const std::optional<QString> stored = chosenOf(character);
        if (!stored) {
            if (m_error.isEmpty())
                fail(QStringLiteral("Le catalogue"),
                     QStringLiteral("le personnage «\u00A0%1\u00A0» n'y est plus").arg(character));
            return std::nullopt;
        }
        base = *stored;
    }
    fail(QStringLiteral("Le catalogue"),
         QStringLiteral("d'autres utilisateurs changent sans cesse les sorts de «\u00A0%1\u00A0» ; "
                        "réessayez")
             .arg(character));
    return std::nullopt;
}

int Catalogue::spellCount()
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpellCount);
    if (!s.ok || !s.query.next())
        return -1;
    return s.query.value(0).toInt();
}

std::optional<bool> Catalogue::exists(const char *statement, const QString &key)
{
    m_error.clear();
    QUORV_RUN(s, statement, key);
    if (!s.ok)
        return std::nullopt;
    return s.query.next();
}

std::optional<bool> Catalogue::gameExists(const QString &game)
{
    return exists(sql::kGameExists, game);
}

std::optional<bool> Catalogue::characterExists(const QString &character)
{
    return exists(sql::kCharacterExists, character);
}

bool Catalogue::addCharacter(const QString &name, const QString &game)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kAddCharacter, name, game);
    return s.ok;
}

std::optional<int> Catalogue::addGame(const QString &name, const QString &placeholderRtf)
{
    m_error.clear();
    if (!mayChange())
        return std::nullopt;
    QUORV_RUN(s, m_dialect->addGame, name, placeholderRtf);
    if (!s.ok)
        return std::nullopt;
    return newNumber(s.query);
}

bool Catalogue::renameCharacter(const QString &oldName, const QString &newName)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kRenameCharacter, newName, oldName);
    return s.ok;
}

bool Catalogue::inTransaction(const std::function<bool()> &work)
{
    QSqlDatabase db = connection();
    bool begun = db.transaction();
    if (!begun && m_server && server::connectionLost(db.lastError())) {
        // Nothing was done yet: on a connection made again, the work starts afresh.
        m_lost = true;
        db = connection();
        begun = db.transaction();
    }
    if (!begun)
        return fail(QStringLiteral("Le catalogue"), explain(db.lastError()));
    m_inTransaction = true;
    const bool worked = work();
    m_inTransaction = false;
    if (!worked) {
        const QString error = m_error;
        db.rollback();
        m_error = error;
        return false;
    }
    if (!db.commit()) {
        const QString error = explain(db.lastError());
        db.rollback();
        return fail(QStringLiteral("Le catalogue"), error);
    }
    return true;
}

bool Catalogue::lockGames()
{
    if (!m_dialect->lockGames)
        return true;
    // A lock takes no value and cannot be prepared on the server.
    QSqlQuery q(connection());
    if (q.exec(QString::fromLatin1(m_dialect->lockGames)))
        return true;
    return fail(QStringLiteral("Le catalogue"), explain(q.lastError()));
}

bool Catalogue::renameGame(const QString &oldName, const QString &newName)
{
    m_error.clear();
    if (!mayChange())
        return false;
    return inTransaction([&] {
        if (!lockGames())
            return false;
        QUORV_RUN(spells, sql::kRenameGameSpells, newName, oldName);
        if (!spells.ok)
            return false;
        QUORV_RUN(characters, sql::kRenameGameCharacters, newName, oldName);
        return characters.ok;
    });
}

bool Catalogue::deleteGame(const QString &name)
{
    m_error.clear();
    if (!mayChange())
        return false;
    return inTransaction([&] {
        if (!lockGames())
            return false;
        QUORV_RUN(spells, sql::kDeleteGameSpells, name);
        if (!spells.ok)
            return false;
        QUORV_RUN(characters, sql::kDeleteGameCharacters, name);
        return characters.ok;
    });
}

bool Catalogue::deleteCharacter(const QString &name)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kDeleteCharacter, name);
    return s.ok;
}

bool Catalogue::deleteSpell(int num)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kDeleteSpell, num);
    return s.ok;
}

std::optional<Spell> Catalogue::spell(int num)
{
    m_error.clear();
    QUORV_RUN(s, sql::kSpell, num);
    if (!s.ok || !s.query.next())
        return std::nullopt;
    return Spell{s.query.value(0).toInt(), s.query.value(1).toString(), s.query.value(2).toString(),
                 s.query.value(3).toString()};
}

bool Catalogue::updateSpell(int num, const QString &game, const QString &name,
                            const QString &description)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kUpdateSpell, game, name, description, num);
    if (!s.ok)
        return false;
    if (s.query.numRowsAffected() < 1)
        return fail(QStringLiteral("Le catalogue"),
                    QStringLiteral("le sort numéro %1 n'y est plus").arg(num));
    return true;
}

std::optional<int> Catalogue::newNumber(QSqlQuery &insert)
{
    if (!m_dialect->insertReturnsNumber)
        return insert.lastInsertId().toInt();
    if (!insert.next()) {
        fail(QStringLiteral("Le catalogue"), QStringLiteral("le numéro du nouveau sort manque"));
        return std::nullopt;
    }
    return insert.value(0).toInt();
}

std::optional<int> Catalogue::addSpell(const QString &game, const QString &name,
                                       const QString &description)
{
    m_error.clear();
    if (!mayChange())
        return std::nullopt;
    QUORV_RUN(s, m_dialect->addSpell, game, name, description);
    if (!s.ok)
        return std::nullopt;
    return newNumber(s.query);
}

bool Catalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    m_error.clear();
    QUORV_RUN(s, sql::kAllSpells);
    if (!s.ok)
        return false;
    SpellRecord record;
    while (s.query.next()) {
        record.num = s.query.value(0).toInt();
        record.game = s.query.value(1).toString();
        record.name = s.query.value(2).toString();
        record.description = s.query.value(3).toString();
        if (!visit(record))
            return false;
    }
    if (s.query.lastError().isValid())
        return fail(QStringLiteral("Le catalogue"), explain(s.query.lastError()));
    return true;
}

bool Catalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    m_error.clear();
    QUORV_RUN(s, m_dialect->allCharacters);
    if (!s.ok)
        return false;
    CharacterRecord record;
    while (s.query.next()) {
        record.name = s.query.value(0).toString();
        record.game = s.query.value(1).toString();
        record.chosen = s.query.value(2).toString();
        if (!visit(record))
            return false;
    }
    if (s.query.lastError().isValid())
        return fail(QStringLiteral("Le catalogue"), explain(s.query.lastError()));
    return true;
}

int Catalogue::highestNumberGiven()
{
    m_error.clear();
    QUORV_RUN(s, m_dialect->highestNumberGiven);
    if (!s.ok || !s.query.next())
        return 0;
    return s.query.value(0).toInt();
}

std::optional<bool> Catalogue::isEmpty()
{
    m_error.clear();
    QUORV_RUN(s, sql::kIsEmpty);
    if (!s.ok || !s.query.next())
        return std::nullopt;
    return s.query.value(0).toBool();
}

bool Catalogue::addNumberedSpell(const SpellRecord &spell)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kAddNumberedSpell, spell.num, spell.game, spell.name, spell.description);
    return s.ok;
}

bool Catalogue::addNumberedSpells(const QList<SpellRecord> &spells)
{
    if (!m_dialect->addNumberedSpells) {
        for (const SpellRecord &spell : spells)
            if (!addNumberedSpell(spell))
                return false;
        return true;
    }
    if (!mayChange())
        return false;
    // The whole batch in one statement: four bound arrays, one element per spell.
    auto textArray = [](QString &array, const QString &value) {
        array += array.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        array += QLatin1Char('"');
        for (const QChar c : value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                array += QLatin1Char('\\');
            array += c;
        }
        array += QLatin1Char('"');
    };
    QString nums, games, names, descriptions;
    for (const SpellRecord &spell : spells) {
        nums += (nums.isEmpty() ? QLatin1Char('{') : QLatin1Char(',')) + QString::number(spell.num);
        textArray(games, spell.game);
        textArray(names, spell.name);
        textArray(descriptions, spell.description);
    }
    if (spells.isEmpty())
        return true;
    for (QString *array : {&nums, &games, &names, &descriptions})
        *array += QLatin1Char('}');
    m_error.clear();
    QUORV_RUN(s, m_dialect->addNumberedSpells, nums, games, names, descriptions);
    return s.ok;
}

bool Catalogue::addCharacterRecord(const CharacterRecord &character)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(s, sql::kAddCharacterRecord, character.name, character.game, character.chosen);
    return s.ok;
}

bool Catalogue::numberNewSpellsAfter(int highest)
{
    m_error.clear();
    if (!mayChange())
        return false;
    QUORV_RUN(raise, m_dialect->raiseNumbering, highest, highest);
    if (!raise.ok || !m_dialect->startNumbering)
        return raise.ok;
    QUORV_RUN(start, m_dialect->startNumbering, highest);
    return start.ok;
}

} // namespace quorv
