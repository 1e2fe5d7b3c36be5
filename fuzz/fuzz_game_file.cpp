// libFuzzer target for the files a game is imported from (a shared game, a whole
// QUORV catalogue): an SQLite file from somebody else, read as untrusted input.
// Each input is written to a file, read by the reader the reading process runs
// (in this process, under the same bound on the engine's memory), its games listed
// and the first few imported into a catalogue of the fuzzer's own, then removed
// from it again. Besides crashes, hangs and leaks it checks the importer's
// promises: a refusal is a French sentence, the source file is never written,
// nothing that comes in is longer than a catalogue keeps or holds a control
// character, and the engine's memory stays under its bound.
//
// Its mutator writes schemas as well as bytes: most inputs are catalogues changed
// by a few statements (generated columns, views, virtual tables, odd types, huge
// values, numbers repeated, missing or textual), the others bytes changed at random.
//
// Inputs that do not start as an SQLite file are left alone: the Access files of
// the Windows program have a fuzzer of their own.
#include "store/catalogue.h"
#include "store/sharing/game_file.h"
#include "store/sharing/game_transfer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace
{

QCoreApplication *app = nullptr;
QString inputPath;
quorv::Catalogue *receiving = nullptr;
QString receivingPath;
const QString kImported = QStringLiteral("FUZZ");
// The engine's memory, as bounded in the reading process.
constexpr sqlite3_int64 kEngineHeap = sqlite3_int64(64) << 20;
constexpr sqlite3_int64 kMutatorHeap = sqlite3_int64(256) << 20;

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// A refusal or a failure: one French sentence about the file or the game.
void checkRefusal(const QString &message, const char *what)
{
    check(message.endsWith(QLatin1Char('.')), what);
    check(message.startsWith(QLatin1String("Le fichier ")) ||
              message.startsWith(QLatin1String("Le jeu ")),
          "a refusal names the file or the game");
    check(message.size() < 2000, "a refusal is short");
    check(!message.contains(QLatin1String("SQLITE")) && !message.contains(QLatin1String("error")),
          "a refusal says nothing in the engine's words");
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// --- the mutator -----------------------------------------------------------

const char *const kSchema[] = {
    "PRAGMA page_size = 512",
    "CREATE TABLE Quorv (Num INTEGER PRIMARY KEY AUTOINCREMENT, Jeu TEXT NOT NULL DEFAULT '', "
    "Nom TEXT NOT NULL DEFAULT '', Description TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Num ON Quorv (Num)",
    "CREATE INDEX Jeu ON Quorv (Jeu)",
    "CREATE TABLE Personnages (Perso TEXT NOT NULL, Jeu TEXT NOT NULL DEFAULT '', "
    "Choisis TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Perso ON Personnages (Perso)",
    "INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('DONJONS', 'Boule de feu', "
    "'{\\rtf1\\ansi Une boule.\\par}'), ('DONJONS', 'Soins', '{\\rtf1 Rend.\\par}'), "
    "('AUTRE', 'Lenteur', '{\\rtf1 Lent.\\par}')",
    "INSERT INTO Personnages VALUES ('GANDALF', 'DONJONS', '0001,0002,'), "
    "('ELMINSTER', 'AUTRE', '0003,')",
};

// What a file from somebody else may do to the reader, as statements run on a
// catalogue; %N stands for a number the mutator picks, %R for a number of rows
// (what fits in an input). The schema is changed by
// writing its text, as a file written by hand may hold any.
const char *const kChanges[] = {
    // Generated columns, small declarations of huge values.
    "UPDATE sqlite_schema SET sql = replace(sql, 'Jeu TEXT NOT NULL DEFAULT ''''', "
    "'Jeu TEXT AS (hex(zeroblob(%N))||Num)') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Nom TEXT NOT NULL DEFAULT ''''', "
    "'Nom TEXT GENERATED ALWAYS AS (printf(''%.*c'', %N, ''x'')) STORED') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Choisis TEXT NOT NULL DEFAULT ''''', "
    "'Choisis TEXT AS (hex(randomblob(%N)))') WHERE name = 'Personnages'",
    "ALTER TABLE Quorv ADD COLUMN Autre TEXT AS (zeroblob(%N))",
    // Numbers repeated, missing, textual, negative, not whole.
    "UPDATE sqlite_schema SET sql = replace(sql, 'Num INTEGER PRIMARY KEY AUTOINCREMENT', "
    "'Num INTEGER') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Num INTEGER PRIMARY KEY AUTOINCREMENT', "
    "'Num TEXT') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Num INTEGER PRIMARY KEY AUTOINCREMENT', 'Num') "
    "WHERE name = 'Quorv'",
    "DROP INDEX IF EXISTS Num",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) SELECT Num, Jeu, Nom || ' bis', Description "
    "FROM Quorv LIMIT %R",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES ('douze', 'DONJONS', 'Texte', "
    "'{\\rtf1 t}')",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (NULL, 'DONJONS', 'Vide', '{\\rtf1 v}')",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (-%N, 'DONJONS', 'Neg', '{\\rtf1 n}')",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (%N.5, 'DONJONS', 'Demi', '{\\rtf1 d}')",
    "INSERT INTO Quorv (Num, Jeu, Nom, Description) VALUES (9223372036854775807, 'DONJONS', "
    "'Grand', '{\\rtf1 g}')",
    "UPDATE Quorv SET Num = Num + %N WHERE rowid % 2 = 0",
    // Views, triggers, virtual tables, tables of another shape.
    "CREATE VIEW Vue AS SELECT * FROM Quorv",
    "CREATE TRIGGER Declencheur AFTER INSERT ON Quorv BEGIN DELETE FROM Personnages; END",
    "CREATE VIRTUAL TABLE Mots USING fts5(a, b)",
    "INSERT INTO sqlite_schema VALUES ('table', 'Inconnue', 'Inconnue', 0, "
    "'CREATE VIRTUAL TABLE Inconnue USING nulle_part(a)')",
    "UPDATE sqlite_schema SET sql = 'CREATE VIRTUAL TABLE Quorv USING fts5(Num, Jeu, Nom, "
    "Description)' WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET type = 'view', sql = 'CREATE VIEW Personnages AS SELECT Nom AS "
    "Perso, Jeu, '''' AS Choisis FROM Quorv' WHERE name = 'Personnages'",
    "CREATE TABLE Large (a WITHOUT, b) WITHOUT ROWID",
    "UPDATE sqlite_schema SET sql = sql || ' WITHOUT ROWID' WHERE name = 'Personnages'",
    // Odd types and defaults, deep expressions.
    "UPDATE sqlite_schema SET sql = replace(sql, 'Nom TEXT', 'Nom BLOB') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Description TEXT', 'Description REAL') "
    "WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Perso TEXT', 'Perso VARCHAR(20)') "
    "WHERE name = 'Personnages'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'DEFAULT ''''', 'DEFAULT ''' || "
    "hex(zeroblob(%N)) || '''') WHERE name = 'Quorv'",
    "UPDATE sqlite_schema SET sql = replace(sql, 'Choisis TEXT NOT NULL', 'Choisis TEXT CHECK (' "
    "|| replace(hex(zeroblob(%N)), '00', '(') || '1' || replace(hex(zeroblob(%N)), '00', ')') || "
    "')') WHERE name = 'Personnages'",
    "UPDATE sqlite_schema SET sql = 'CREATE INDEX Jeu ON Quorv (' || replace(hex(zeroblob(%N)), "
    "'00', 'abs(') || 'Jeu' || replace(hex(zeroblob(%N)), '00', ')') || ')' WHERE name = 'Jeu'",
    // Values: huge, of another type, with control characters, many.
    "UPDATE Quorv SET Nom = hex(randomblob(%N)) WHERE rowid = (SELECT min(rowid) FROM Quorv)",
    "UPDATE Quorv SET Description = '{\\rtf1 ' || hex(zeroblob(%N)) || '}' WHERE rowid % 3 = 1",
    "UPDATE Quorv SET Jeu = 'J' || hex(zeroblob(%N)) WHERE rowid = (SELECT max(rowid) FROM Quorv)",
    "UPDATE Quorv SET Jeu = 'A' || char(10) || 'B' WHERE rowid = (SELECT min(rowid) FROM Quorv)",
    "UPDATE Quorv SET Jeu = char(8238) || 'JEU' WHERE Jeu = 'AUTRE'",
    "UPDATE Quorv SET Nom = zeroblob(%N) WHERE rowid % 2 = 1",
    "UPDATE Quorv SET Jeu = %N WHERE Jeu = 'AUTRE'",
    "UPDATE Quorv SET Jeu = NULL WHERE Jeu = 'AUTRE'",
    "UPDATE Personnages SET Choisis = hex(zeroblob(%N))",
    "UPDATE Personnages SET Choisis = (SELECT group_concat(printf('%04d', Num), ',') FROM Quorv)",
    "UPDATE Personnages SET Perso = char(9) || Perso",
    "UPDATE Personnages SET Perso = zeroblob(%N)",
    "INSERT INTO Personnages SELECT 'P' || rowid, Jeu, '' FROM Quorv LIMIT %R",
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %R) "
    "INSERT INTO Quorv (Jeu, Nom, Description) SELECT 'G' || (x % 97), 'S' || x, '{\\rtf1 }' FROM "
    "c",
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %R) "
    "INSERT INTO Quorv (Jeu, Nom, Description) SELECT 'J' || x, '', '' FROM c",
    "DELETE FROM Quorv WHERE rowid % 2 = 0",
    "DROP TABLE Personnages",
};

// A number for %N: mostly small, sometimes large.
std::string pickNumber(std::mt19937 &random)
{
    static const unsigned kSizes[] = {1,   2,    3,    5,     20,     21,      41,     100,
                                      101, 1000, 4000, 65001, 200000, 1999999, 5000000};
    return std::to_string(kSizes[random() % (sizeof kSizes / sizeof *kSizes)]);
}

std::string filled(const char *change, std::mt19937 &random)
{
    static const unsigned kRows[] = {1, 2, 10, 100, 1000, 3000};
    std::string out;
    for (const char *p = change; *p; ++p) {
        if (p[0] == '%' && p[1] == 'N') {
            out += pickNumber(random);
            ++p;
        } else if (p[0] == '%' && p[1] == 'R') {
            out += std::to_string(kRows[random() % (sizeof kRows / sizeof *kRows)]);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The input as a database, changed by a few statements, written back when it fits.
size_t changeSchema(uint8_t *data, size_t size, size_t maxSize, std::mt19937 &random)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 8 << 20);
    bool fresh = random() % 4 == 0 || size < 100;
    if (!fresh) {
        auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(size));
        if (!copy) {
            sqlite3_close(db);
            return 0;
        }
        std::memcpy(copy, data, size);
        fresh = sqlite3_deserialize(db, "main", copy, sqlite3_int64(size), sqlite3_int64(size),
                                    SQLITE_DESERIALIZE_FREEONCLOSE |
                                        SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK ||
                sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
                    SQLITE_OK;
        if (fresh) {
            sqlite3_close(db);
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        }
    }
    if (fresh)
        for (const char *statement : kSchema)
            sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    const int changes = 1 + int(random() % 3);
    for (int c = 0; c < changes; ++c) {
        const std::string statement =
            filled(kChanges[random() % (sizeof kChanges / sizeof *kChanges)], random);
        sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    sqlite3_int64 written = 0;
    unsigned char *bytes = sqlite3_serialize(db, "main", &written, 0);
    size_t result = 0;
    if (bytes && written > 0 && size_t(written) <= maxSize) {
        std::memcpy(data, bytes, size_t(written));
        result = size_t(written);
    }
    sqlite3_free(bytes);
    sqlite3_close(db);
    return result;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    std::mt19937 random(seed);
    if (random() % 3 != 0) {
        // The mutator's own statements may ask for gigabytes (a huge value on every
        // row): they fail instead, as nothing that large fits an input.
        const sqlite3_int64 previousLimit = sqlite3_hard_heap_limit64(kMutatorHeap);
        const size_t changed = changeSchema(data, size, maxSize, random);
        sqlite3_hard_heap_limit64(previousLimit);
        if (changed > 0)
            return changed;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    app = new QCoreApplication(*argc, *argv);
    // TMPDIR=/dev/shm keeps the receiving catalogue's writes off the disk.
    const QString dir = QDir::tempPath() + QStringLiteral("/fuzz-game-file-%1").arg(::getpid());
    QDir().mkpath(dir);
    inputPath = dir + QStringLiteral("/shared.quorv");
    receivingPath = dir + QStringLiteral("/receiving.db");
    receiving = new quorv::Catalogue;
    if (const quorv::Result<void> opened =
            receiving->open(receivingPath, quorv::Catalogue::OpenMode::ReadWrite);
        !opened) {
        std::fprintf(stderr, "no receiving catalogue: %s\n", qPrintable(opened.message()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char kHeader[] = "SQLite format 3";
    if (size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0)
        return 0;
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QByteArray before = digestOf(inputPath);

    // The engine's memory, bounded as in the reading process; the receiving
    // catalogue's own work is not counted.
    const sqlite3_int64 previousLimit = sqlite3_hard_heap_limit64(kEngineHeap);
    sqlite3_memory_highwater(1);
    {
        quorv::GameFileReader source;
        if (const quorv::Result<void> opened = source.open(inputPath); !opened) {
            checkRefusal(opened.message(), "a refusal is a sentence");
        } else if (const quorv::Result<QStringList> games = source.games(); !games) {
            checkRefusal(games.message(), "a failed read says why");
        } else {
            check(games->size() <= quorv::kMostGamesInFile, "games within their number");
            for (const QString &game : *games) {
                check(!game.isEmpty() && !quorv::hasControlCharacters(game),
                      "a listed game has a name");
                check(game.size() <= 2 * quorv::kGameNameLimit, "a game's name within its limit");
            }
            for (qsizetype g = 0; g < games->size() && g < 3; ++g) {
                quorv::ImportChoice choice;
                choice.game = games->at(g);
                choice.as = kImported;
                choice.merge = g > 0;
                choice.onExisting = quorv::OnExistingSpell(g % 3);
                const quorv::Result<quorv::ImportReport> report =
                    quorv::importGame(source, *receiving, choice);
                if (!report) {
                    checkRefusal(report.message(), "a failed import says why");
                    continue;
                }
                check(!report->summary().isEmpty(), "an import has a summary");
            }
        }
    }
    check(sqlite3_memory_highwater(0) <= kEngineHeap, "the engine's memory under its bound");
    sqlite3_hard_heap_limit64(previousLimit);
    // What came in is what a catalogue may hold.
    for (const quorv::SpellRef &spell : receiving->spellsOfGame(kImported).valueOr({})) {
        check(spell.name.size() <= quorv::kSpellNameLimit, "a spell name within its limit");
        check(!quorv::hasControlCharacters(spell.name), "no control character in a name");
    }
    (void)receiving->deleteGame(kImported);
    check(digestOf(inputPath) == before, "the source file is never written");
    return 0;
}
