// A catalogue shared by two programs. Measured in one run:
// - refreshing the main window's list of a 10000-spell game after a change made
//   elsewhere, and reading and replaying 1000 journal rows of changes made
//   elsewhere, against ChargerJeu reading the same game (ratios, goal <= 2x);
// - from one program's commit to the other's refreshed list, over 100 changes,
//   on a file and on a server of the benchmark's own (distribution, goal <= 1 s);
// - an idle program watching the catalogue, on a file and on the server: the whole
//   process's CPU time (getrusage, every thread) over 60 s of its own event loop,
//   as a share of one core (goal <= 1%).
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "window_bench.h"

#include "../tests/support/pg_server.h"
#include "commands/bquorv.h"
#include "commands/live_refresh.h"
#include "main_window_parts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using namespace quorv;

constexpr int kSpells = 10000;
const QString kGame = QStringLiteral("GRIMOIRE");

Result<void> fill(Catalogue &catalogue)
{
    return catalogue.inTransaction([&]() -> Result<void> {
        for (int i = 0; i < kSpells; ++i)
            if (Result<int> added = catalogue.addSpell(
                    kGame, QStringLiteral("sort numéro %1").arg(i), QStringLiteral("{\\rtf1 x}"));
                !added)
                return added.failure();
        return catalogue.addCharacter(QStringLiteral("ALDO"), kGame);
    });
}

// The window over a 10000-spell game, its commands (and live refresh) installed.
struct Fixture : WindowBench {
    QString why; // empty when ready
    LiveRefresh *live = nullptr;
    QString location;

    explicit Fixture(const QString &serverLocation = QString())
    {
        location =
            serverLocation.isEmpty() ? dir.filePath(QStringLiteral("quorv.mdb")) : serverLocation;
        Result<void> done = catalogue.open(location);
        if (done)
            done = fill(catalogue);
        if (!done) {
            why = done.message();
            return;
        }
        showWindow();
        live = window->findChild<LiveRefresh *>();
        if (!live || !window->chooseGame(kGame)) {
            why = QStringLiteral("the window did not show the game");
            return;
        }
        window->showSpell(catalogue.spellsOfGame(kGame)->value(kSpells / 2).num);
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

void chargerJeu(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state) {
        if (!bQuorv::ChargerJeu(*f.window, f.services, kGame))
            state.SkipWithError("the game was not read");
    }
}
BENCHMARK(chargerJeu)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// A spell of the current game changed on a server: its list is read again.
void refreshSpellsOfTheGame(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state)
        f.live->apply({CatalogueChange{CatalogueChange::What::Spells, kGame, QString()}});
    if (quorv::testing::ui(*f.window).LS[0]->count() != kSpells)
        state.SkipWithError("the list was not refilled");
}
BENCHMARK(refreshSpellsOfTheGame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// A file tells only that something changed: every list is read again.
void refreshEverything(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state)
        f.live->apply({CatalogueChange{}});
    if (quorv::testing::ui(*f.window).LS[0]->count() != kSpells)
        state.SkipWithError("the list was not refilled");
}
BENCHMARK(refreshEverything)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Another program made 1000 changes of the game's spells since the window last
// looked: the window reads them from the journal and replays them.
void replayThousandJournalRows(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    Catalogue other;
    if (const Result<void> opened = other.open(f.location); !opened) {
        state.SkipWithError("the other program could not open the catalogue");
        return;
    }
    const QList<SpellRef> spells = *f.catalogue.spellsOfGame(kGame);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < 1000; ++i) {
            const SpellRef &s = spells.at(i * 7 % spells.size());
            if (!other.updateSpell(s.num, kGame, s.name,
                                   QStringLiteral("{\\rtf1 tour %1}").arg(round)))
                state.SkipWithError("a change failed");
        }
        state.ResumeTiming();
        f.live->catchUp();
    }
    if (quorv::testing::ui(*f.window).LS[0]->count() != kSpells)
        state.SkipWithError("the list was not refilled");
}
BENCHMARK(replayThousandJournalRows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Runs an event loop of its own for a time: it sleeps until something happens, as
// the program does. (QCoreApplication::processEvents with a time would not: it
// drops WaitForMoreEvents and turns over and over, which is no idle program.)
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// From the other program's commit to this window's refreshed list, 100 times.
void latency(const char *where, Fixture &f)
{
    Catalogue other;
    if (const Result<void> opened = other.open(f.location); !opened) {
        std::printf("%s: the other program could not open the catalogue: %s\n", where,
                    qPrintable(opened.message()));
        return;
    }
    std::vector<double> ms;
    const int num = f.catalogue.spellsOfGame(kGame)->value(10).num;
    for (int i = 0; i < 100; ++i) {
        // Changes come at uneven moments, as users make them.
        runEventLoopFor(37 + (i * 53) % 200);
        QEventLoop loop;
        bool seen = false;
        const QMetaObject::Connection done =
            QObject::connect(f.live, &LiveRefresh::refreshed, &loop, [&] {
                seen = true;
                loop.quit();
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        if (const Result<void> changed = other.updateSpell(
                num, kGame, QStringLiteral("sort renommé %1").arg(i), QStringLiteral("{\\rtf1 x}"));
            !changed) {
            std::printf("%s: the change failed: %s\n", where, qPrintable(changed.message()));
            return;
        }
        // The program's own event loop, as it waits for anything.
        if (!seen)
            loop.exec();
        QObject::disconnect(done);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%-6s commit to refreshed list over %zu changes (ms): min %.1f  median %.1f  "
                "p90 %.1f  p99 %.1f  max %.1f  (goal <= 1000: %s)\n",
                where, ms.size(), ms.front(), at(0.5), at(0.9), at(0.99), ms.back(),
                ms.back() <= 1000 ? "goal met" : "goal missed");
}

// The CPU time of the whole process, every thread of it, user and system.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window shown and watching, nobody changing anything, for a minute: the
// program's own event loop runs, and waits, as it does between a user's actions.
void idle(const char *where, int seconds)
{
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runEventLoopFor(seconds * 1000);
    const double used = cpuSeconds() - before;
    const double share = 100.0 * used / (clock.elapsed() / 1000.0);
    std::printf("%-6s idle for %d s: %.3f s of CPU, %.3f%% of one core (goal <= 1%%: %s)\n", where,
                seconds, used, share, share <= 1.0 ? "goal met" : "goal missed");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    int idleSeconds = 60;
    if (const QByteArray s = qgetenv("QUORV_BENCH_IDLE_SECONDS"); !s.isEmpty())
        idleSeconds = s.toInt();
    benchmark::Initialize(&argc, argv);
    if (!theFixture.get().why.isEmpty()) {
        std::fprintf(stderr, "the catalogue could not be filled: %s\n",
                     qPrintable(theFixture.get().why));
        return 1;
    }
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"refreshSpellsOfTheGame/repeats:7_median", "chargerJeu/repeats:7_median"},
         {"refreshEverything/repeats:7_median", "chargerJeu/repeats:7_median"},
         {"replayThousandJournalRows/repeats:7_median", "chargerJeu/repeats:7_median"}},
        2.0);
    benchmark::Shutdown();
    std::printf("\n");

    latency("file", theFixture.get());
    idle("file", idleSeconds);
    theFixture.drop();

    quorv::testing::PrivateServer server;
    if (!server.ok) {
        std::printf("server not started: %s\n", qPrintable(server.output));
        return 0;
    }
    {
        quorv::testing::ServerDatabase db(server.url());
        Fixture onServer(db.url);
        if (!onServer.why.isEmpty()) {
            std::printf("server catalogue not filled: %s\n", qPrintable(onServer.why));
            return 0;
        }
        latency("server", onServer);
        idle("server", idleSeconds);
    }
    return 0;
}
