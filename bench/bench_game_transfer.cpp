// Sharing a game of 10000 spells, against the whole-catalogue copy of the same
// records (copyCatalogueFile, what --copy-catalogue runs): exporting it to a file,
// and importing that file into a catalogue that already holds 10000 other spells.
// The import reads the file in a process of its own: against the same import read
// in this process, as files were read before. Then the hostile files: each refused,
// its time and the reading process's memory beyond the program's own, the slowest
// and the largest said against their goals (2 s, 100 MB). QUORV_HOSTILE_FILES may
// name a folder of more (the game-file fuzzer's corpus).
#include "ratio_reporter.h"
#include "shared_fixture.h"

#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"
#include "store/chosen_list.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include "store/sharing/game_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// kSpells spells go into each catalogue. kCharacters characters go only into the source game, each
// knowing 20 of its spells.
constexpr int kSpells = 10000;
constexpr int kCharacters = 100;
constexpr int kDescription = 2048;

// A catalogue holding one game of kSpells spells and its characters; a catalogue
// of kSpells spells of another game to import into; the game exported once.
struct Fixture {
    QTemporaryDir dir;
    QString source, other, exported;
    bool ok = true;

    // Builds one catalogue at path in a single transaction. It returns false if the file cannot be
    // opened or any step in the transaction fails. The spells are numbered 1 to kSpells
    // explicitly, so the characters' chosen lists can name them.
    static bool fill(const QString &path, const QString &game, int characters)
    {
        quorv::Catalogue c;
        if (!c.open(path))
            return false;
        return c.inTransaction([&]() -> quorv::Result<void> {
            QList<quorv::SpellRecord> batch;
            for (int num = 1; num <= kSpells; ++num)
                batch.append({num, game, QStringLiteral("Sort d'Éole %1").arg(num),
                              quorv::bench::frenchDescription(num, kDescription)});
            if (quorv::Result<void> added = c.addNumberedSpells(batch); !added)
                return added;
            for (int i = 0; i < characters; ++i) {
                QList<int> known;
                for (int k = 1; k <= 20; ++k)
                    known << (i * 31 + k * 17) % kSpells + 1;
                if (quorv::Result<void> added = c.addCharacterRecord(
                        {QStringLiteral("PERSO %1").arg(i), game, quorv::buildChosenList(known)});
                    !added)
                    return added;
            }
            // This is the last step, so its result becomes the lambda's result. Any earlier
            // failure is returned before it, and .ok() turns the outcome into fill's bool.
            return c.numberNewSpellsAfter(kSpells);
        }).ok();
    }

    Fixture()
    {
        source = dir.filePath(QStringLiteral("source.mdb"));
        other = dir.filePath(QStringLiteral("autre.mdb"));
        exported = dir.filePath(QStringLiteral("GRIMOIRE.quorv"));
        // The && means the second catalogue is only written once the source was written. The
        // target catalogue gets another game and no characters.
        ok = fill(source, QStringLiteral("GRIMOIRE"), kCharacters) &&
             fill(other, QStringLiteral("AUTRE"), 0);
        // The game is exported once, here, so that both import cases read the same file.
        if (ok) {
            quorv::Catalogue c;
            ok = c.open(source, quorv::Catalogue::OpenMode::ReadOnly).ok() &&
                 quorv::exportGame(c, QStringLiteral("GRIMOIRE"), exported, true).ok();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The baseline: the same records copied whole into a new catalogue file.
void copyCatalogue(benchmark::State &state)
{
    Fixture &f = fixture();
    // The copy goes to its own path, so the source file is never touched.
    const QString target = f.dir.filePath(QStringLiteral("copie.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        if (!quorv::copyCatalogueFile(f.source, target).ok())
            state.SkipWithError("copy failed");
    }
}

void exportGame(benchmark::State &state)
{
    Fixture &f = fixture();
    // The export goes to a different path from the fixture's exported file, which the import cases
    // keep reading.
    const QString target = f.dir.filePath(QStringLiteral("export.quorv"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        quorv::Catalogue c;
        if (!c.open(f.source, quorv::Catalogue::OpenMode::ReadOnly) ||
            !quorv::exportGame(c, QStringLiteral("GRIMOIRE"), target, true))
            state.SkipWithError("export failed");
    }
}

void importGame(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = f.dir.filePath(QStringLiteral("cible.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, so the remove has to come first. Both
        // steps stay untimed, and each import starts from the 10000 spells of the other game.
        QFile::remove(target);
        QFile::copy(f.other, target);
        state.ResumeTiming();
        quorv::Catalogue c;
        // Per the file's header, this is the path that reads the game file in a separate process.
        // importGameInProcess below reads it with GameFileReader instead.
        const quorv::Result<std::unique_ptr<quorv::GameSource>> source =
            quorv::openGameSource(f.exported);
        // The || stops at the first failure. If the source does not open, the target catalogue is
        // never opened.
        if (!source || !c.open(target) ||
            !quorv::importGame(**source, c, {.game = QStringLiteral("GRIMOIRE")}))
            state.SkipWithError("import failed");
    }
}

// The same import, the file read in this process.
void importGameInProcess(benchmark::State &state)
{
    Fixture &f = fixture();
    // Same target as importGame. Each iteration rebuilds it before timing, so the two cases do not
    // affect each other.
    const QString target = f.dir.filePath(QStringLiteral("cible.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(f.other, target);
        state.ResumeTiming();
        quorv::Catalogue c;
        quorv::GameFileReader source;
        if (!source.open(f.exported) || !c.open(target) ||
            !quorv::importGame(source, c, {.game = QStringLiteral("GRIMOIRE")}))
            state.SkipWithError("import failed");
    }
}

// --- hostile files ------------------------------------------------------------

const char *const kSchemaQuorv =
    "CREATE TABLE Quorv (Num INTEGER PRIMARY KEY AUTOINCREMENT, Jeu TEXT NOT NULL DEFAULT '', "
    "Nom TEXT NOT NULL DEFAULT '', Description TEXT NOT NULL DEFAULT '')";
// Both tables have the column names that the statements below write to. Most of the hostile kinds
// reuse them, so only the rows differ.
const char *const kSchemaPersonnages = "CREATE TABLE Personnages (Perso TEXT NOT NULL, Jeu TEXT "
                                       "NOT NULL DEFAULT '', Choisis TEXT NOT NULL DEFAULT '')";

// Uses a named connection. The inner scope destroys db and every query before removeDatabase,
// which Qt needs so the connection is no longer in use. After the first failure, the remaining
// statements are skipped but each failure is still printed.
bool writeSqlite(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &statement : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(statement)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(statement),
                             qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
    return ok;
}

// Prefixes insert with a recursive CTE whose c yields x from 1 to n. For example, n = 3 gives rows
// with x = 1, 2 and 3 for the insert to select from.
QString rows(int n, const QString &insert)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                          "x < %1) %2")
        .arg(n)
        .arg(insert);
}

// The kinds of file that expand or would cost: each written small.
QStringList hostileFiles(const QDir &dir)
{
    const QString q = QString::fromLatin1(kSchemaQuorv);
    const QString p = QString::fromLatin1(kSchemaPersonnages);
    // hex of 1999999 zero bytes is 3999998 characters, plus the digits of Num. The file stores
    // little, but reading 300 rows produces about 1.2 GB of text, and 3000 rows about 12 GB.
    const QString generated = QStringLiteral(
        "CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT AS (hex(zeroblob(1999999)) || "
        "Num), Nom TEXT, Description TEXT)");
    const QString someRows =
        QStringLiteral("INSERT INTO Quorv (Nom, Description) SELECT 'S' || x, '{\\rtf1 x}' FROM c");
    // numbers-repeated has no primary key, so x % 50000 over 100000 rows gives each Num twice (x =
    // 1 and x = 50001 both give 1). The other kinds give 250000 spells, 20000 games, 20 game names
    // of 200000 characters each, a CHECK with 900 joined terms, and 5000 extra tables.
    const QList<std::pair<QString, QStringList>> kinds{
        {QStringLiteral("generated-300"), {generated, p, rows(300, someRows)}},
        {QStringLiteral("generated-3000"), {generated, p, rows(3000, someRows)}},
        {QStringLiteral("generated-description"),
         {QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT DEFAULT 'A', Nom "
                         "TEXT, Description TEXT AS (printf('%.*c', 50000000, 'x')))"),
          p, rows(50, QStringLiteral("INSERT INTO Quorv (Nom) SELECT 'S' || x FROM c"))}},
        {QStringLiteral("numbers-repeated"),
         {QStringLiteral("CREATE TABLE Quorv (Num INTEGER, Jeu TEXT, Nom TEXT, Description TEXT)"),
          p,
          rows(100000, QStringLiteral("INSERT INTO Quorv SELECT x % 50000, 'J', 'S', '' FROM c"))}},
        {QStringLiteral("too-many-spells"),
         {q, p,
          rows(250000, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) SELECT 'J', '', "
                                      "'' FROM c"))}},
        {QStringLiteral("too-many-games"),
         {q, p,
          rows(20000, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) SELECT 'J' || x, "
                                     "'', '' FROM c"))}},
        {QStringLiteral("long-game-names"),
         {q, p,
          rows(20, QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) SELECT "
                                  "hex(randomblob(100000)), '', '' FROM c"))}},
        {QStringLiteral("deep-schema"),
         {QStringLiteral("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, Nom TEXT CHECK "
                         "(Nom%1 <> ''), Description TEXT)")
              .arg(QStringLiteral(" || 'a'").repeated(900)),
          p}},
        {QStringLiteral("many-tables"),
         [] {
             // BEGIN and COMMIT wrap the 5000 CREATE TABLE statements in one transaction.
             QStringList many{QStringLiteral("BEGIN"), QString::fromLatin1(kSchemaQuorv),
                              QString::fromLatin1(kSchemaPersonnages)};
             for (int i = 0; i < 5000; ++i)
                 many << QStringLiteral("CREATE TABLE t%1 (a, b, c)").arg(i);
             return many << QStringLiteral("COMMIT");
         }()},
    };
    QStringList paths;
    for (const auto &[name, statements] : kinds) {
        const QString path = dir.filePath(name + QStringLiteral(".quorv"));
        // A file that already exists is reused as it is. A kind whose statements fail is left out
        // of the list.
        if (QFile::exists(path) || writeSqlite(path, statements))
            paths << path;
    }
    // More from outside: the fuzzer's corpus, say.
    if (const QByteArray more = qgetenv("QUORV_HOSTILE_FILES"); !more.isEmpty())
        for (const QFileInfo &file : QDir(QString::fromLocal8Bit(more)).entryInfoList(QDir::Files))
            paths << file.absoluteFilePath();
    return paths;
}

// Each file opened through the reading process, as an import opens it: checked,
// then refused or its games listed. The slowest and the largest opening over all.
void refuseHostileFiles(benchmark::State &state)
{
    Fixture &f = fixture();
    // Static, so the files are written only on the first call.
    static const QStringList files = hostileFiles(QDir(f.dir.path()));
    double slowest = 0, largest = 0, refused = 0;
    for (auto _ : state) {
        for (const QString &file : files) {
            QElapsedTimer timer;
            timer.start();
            // A new GameFileChild for each file. The timer covers both its construction and open,
            // and a false result from open counts as refused.
            quorv::GameFileChild source;
            if (!source.open(file))
                ++refused;
            // slowest is in seconds (nanoseconds divided by 1e9). largest is lastReadingMemory
            // divided by 1048576. Both keep the maximum over every file and iteration.
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e9);
            largest = std::max(largest, source.lastReadingMemory() / 1048576.0);
        }
    }
    state.counters["files"] = double(files.size());
    // This is refusals per iteration. With Iterations(1) it is the count of refused files, to set
    // against the files counter.
    state.counters["refused"] = refused / double(state.iterations());
    state.counters["slowest_s"] = slowest;
    state.counters["largest_MB"] = largest;
}

} // namespace

// Each run once, nine times, the runs taking turns; the medians are compared.
#define QUORV_COMPARED(f)                                                                          \
    BENCHMARK(f)                                                                                   \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseRealTime()                                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(9)                                                                           \
        ->ReportAggregatesOnly(true)
// These options give run names like "exportGame/iterations:1/repeats:9/real_time_median", which
// the median suffix in main must match.
QUORV_COMPARED(copyCatalogue);
QUORV_COMPARED(exportGame);
QUORV_COMPARED(importGame);
QUORV_COMPARED(importGameInProcess);
// Not part of any ratio pair; its results are reported only through its counters.
BENCHMARK(refuseHostileFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The runs take turns, so that whatever else the machine does weighs on all alike.
    std::vector<char *> args(argv, argv + argc);
    // A writable array, because benchmark::Initialize takes char pointers like argv. The flag is
    // inserted just after the program name.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // The fixture is built here, before any run. If it fails, the program stops with exit code 1
    // instead of every case failing.
    if (!fixture().ok) {
        std::fputs("the catalogues could not be written\n", stderr);
        return 1;
    }
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must stay in step with the options in QUORV_COMPARED.
    const std::string median = "/iterations:1/repeats:9/real_time_median";
    // The limits are 1.5 for export against the copy, 2.0 for the import against the copy, and 1.2
    // for the import read in a separate process against the one read in this process.
    reporter.printRatios({{"exportGame" + median, "copyCatalogue" + median}}, 1.5);
    reporter.printRatios({{"importGame" + median, "copyCatalogue" + median}}, 2.0);
    reporter.printRatios({{"importGame" + median, "importGameInProcess" + median}}, 1.2);
    benchmark::Shutdown();
    return 0;
}
