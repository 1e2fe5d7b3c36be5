// What the change journal costs, measured in one run on a file and on a server of
// the benchmark's own: a spell's save and an import of 10000 spells, each with the
// journal kept against the same without it (ratios, goal <= 1.1x).
#include "ratio_reporter.h"

#include "../tests/support/pg_server.h"
#include "store/catalogue.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace quorv;

constexpr int kImported = 10000;
const QString kGame = QStringLiteral("GRIMOIRE");

// Made static so that one temporary folder, holding the game file and every file catalogue, lives
// until the program exits.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The game file every import reads.
QString gameFile()
{
    // The file is written once, on the first call, so that no import run times its writing. An
    // empty path means the catalogue could not be opened, and main stops on that.
    static const QString file = [] {
        const QString path = folder().filePath(QStringLiteral("GRIMOIRE.quorv"));
        Catalogue source;
        if (!source.open(path))
            return QString();
        (void)source.inTransaction([&]() -> Result<void> {
            for (int i = 0; i < kImported; ++i)
                if (Result<int> added = source.addSpell(
                        kGame, QStringLiteral("sort numéro %1").arg(i),
                        QStringLiteral("{\\rtf1\\ansi description du sort %1\\par}").arg(i));
                    !added)
                    return added.failure();
            return {};
        });
        return path;
    }();
    return file;
}

// Where the catalogues go: files in the folder, or databases of the server.
QString g_server;
// Each file catalogue gets its own numbered name (c1.mdb, c2.mdb, …), so that no run reuses a
// catalogue another run has written.
int g_count = 0;

// A fresh catalogue place for each save benchmark and each import iteration. On the server it owns
// a new database, which goes when the Place is destroyed.
struct Place {
    std::unique_ptr<testing::ServerDatabase> database;
    QString location;
    explicit Place(bool onServer)
    {
        if (!onServer) {
            location = folder().filePath(QStringLiteral("c%1.mdb").arg(++g_count));
        } else {
            database = std::make_unique<testing::ServerDatabase>(g_server);
            location = database->url;
        }
    }
};

// One spell is added before the timed loop, so each iteration times only the replacement of that
// spell's description with a new text.
void save(benchmark::State &state, bool onServer, bool journal)
{
    Place place(onServer);
    Catalogue c;
    if (!c.open(place.location)) {
        state.SkipWithError("not opened");
        return;
    }
    c.setKeepsJournal(journal);
    const Result<int> num =
        c.addSpell(kGame, QStringLiteral("Boule de feu"), QStringLiteral("{\\rtf1 a}"));
    if (!num) {
        state.SkipWithError("not added");
        return;
    }
    // Holds what was last written, and is passed to replaceSpell as the text read.
    Spell read{*num, kGame, QStringLiteral("Boule de feu"), QStringLiteral("{\\rtf1 a}")};
    int i = 0;
    for (auto _ : state) {
        const QString next = QStringLiteral("{\\rtf1 texte %1}").arg(++i);
        if (const Result<SpellWrite> w = c.replaceSpell(*num, kGame, read.name, next, read);
            !w || *w != SpellWrite::Written)
            state.SkipWithError("not saved");
        // After each save this keeps read equal to the text just written, so the next replace is
        // given the current description as the one read.
        read.description = next;
    }
}

void import(benchmark::State &state, bool onServer, bool journal)
{
    // Timing is paused around the setup and teardown, so each iteration measures importGame alone,
    // on a new empty catalogue.
    for (auto _ : state) {
        state.PauseTiming();
        auto place = std::make_unique<Place>(onServer);
        auto c = std::make_unique<Catalogue>();
        if (!c->open(place->location)) {
            state.SkipWithError("not opened");
            return;
        }
        c->setKeepsJournal(journal);
        Result<std::unique_ptr<GameSource>> source = openGameSource(gameFile());
        if (!source) {
            state.SkipWithError("no game file");
            return;
        }
        state.ResumeTiming();
        const Result<ImportReport> report = importGame(**source, *c, {.game = kGame});
        state.PauseTiming();
        if (!report || report->spellsAdded != kImported)
            state.SkipWithError("not imported");
        // The catalogue is destroyed before its Place, so it is closed before that Place's server
        // database goes.
        c.reset();
        place.reset();
        state.ResumeTiming();
    }
}

// Registers four benchmarks for a place (save and import, each with and without the journal) and
// adds two name pairs to pairs, the journal run first and its baseline second.
void registerOn(const std::string &where, bool onServer,
                std::vector<std::pair<std::string, std::string>> &pairs)
{
    for (const bool journal : {false, true}) {
        const std::string kept = journal ? "WithJournal" : "WithoutJournal";
        benchmark::RegisterBenchmark((where + "/save" + kept).c_str(), save, onServer, journal)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
        // Each repetition is a single import of all 10000 spells, repeated nine times.
        benchmark::RegisterBenchmark((where + "/import" + kept).c_str(), import, onServer, journal)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    // The names Google Benchmark gives the medians of repeated runs.
    const std::string saves = "/repeats:9_median", imports = "/iterations:1/repeats:9_median";
    pairs.push_back({where + "/saveWithJournal" + saves, where + "/saveWithoutJournal" + saves});
    pairs.push_back(
        {where + "/importWithJournal" + imports, where + "/importWithoutJournal" + imports});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Calling gameFile here writes the game file before any benchmark runs, and stops the program
    // if it cannot be written.
    if (gameFile().isEmpty()) {
        std::fprintf(stderr, "the game file could not be written\n");
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    registerOn("file", false, pairs);
    // The server lives until main returns, so the server benchmarks registered below run while it
    // is up. g_server must be set before any Place is built on it.
    quorv::testing::PrivateServer server;
    if (server.ok) {
        g_server = server.url();
        registerOn("server", true, pairs);
    } else {
        std::printf("server not started: %s\n", qPrintable(server.output));
    }
    // The runs with and without the journal take turns, so that whatever else the
    // machine does weighs on both alike.
    std::vector<char *> args(argv, argv + argc);
    // args keeps a pointer into this string, so the string must outlive Initialize.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // The flag goes right after the program's name, ahead of the user's own arguments.
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Compares each journal run's median with the median of the same run without the journal,
    // against the 1.1 goal.
    reporter.printRatios(pairs, 1.1);
    benchmark::Shutdown();
    return 0;
}
