// The main window while the catalogue makes it wait: the longest gap between two
// ticks of a 10 ms timer, while the user keeps choosing another game every quarter
// of a second, during
// - another program holding the catalogue file's write lock for 10 s,
// - the catalogue's server stopped (SIGSTOP) for 15 s,
// - the import of a 10,000-spell game from a shared file.
// Each gap is held to 50 ms.
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "window_bench.h"

#include "../tests/support/pg_server.h"
#include "../tests/support/main_window_parts.h"

#include "commands/game_sharing.h"
#include "richtext/rtf_bytes.h"
#include "store/records.h"
#include "store/sharing/game_transfer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

namespace
{

using namespace quorv;

constexpr int kGames = 10;
constexpr int kSpellsPerGame = 200;
constexpr int kImported = 10000;

// Fills a catalogue with kGames games of kSpellsPerGame spells.
bool fill(Catalogue &c)
{
    return c.inTransaction([&]() -> Result<void> {
               QList<SpellRecord> batch;
               int num = 0;
               for (int g = 0; g < kGames; ++g)
                   for (int i = 0; i < kSpellsPerGame; ++i) {
                       ++num;
                       batch.append({num, QStringLiteral("JEU %1").arg(g),
                                     QStringLiteral("Sort d'Éole %1").arg(num),
                                     bench::frenchDescription(num, 2000)});
                   }
               if (Result<void> added = c.addNumberedSpells(batch); !added)
                   return added;
               return c.numberNewSpellsAfter(num);
           })
        .ok();
}

// The event loop's longest gap, in milliseconds, while it runs for ms, a game
// being chosen every 250 ms; started tells when the wait begins.
qint64 longestGap(WindowBench &w, int ms, const std::function<void()> &started)
{
    const testing::MainWindowParts parts = testing::ui(*w.window);
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    int chosen = 0;
    QTimer user;
    user.setInterval(250);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const int games = parts.LM[0]->count();
        if (games == 0)
            return;
        parts.LM[0]->setCurrentRow(++chosen % games);
        w.window->LM_Click(0);
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    clock.start();
    tick.start();
    user.start();
    QTimer::singleShot(0, started);
    loop.exec();
    // The last gap counts too, when the loop came back late.
    longest = std::max(longest, clock.elapsed() - last);
    return longest;
}

void showWindow(WindowBench &w)
{
    w.showWindow();
    // Let the window fill its lists before the wait.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Another program holds the file's write lock for 10 s.
void lockHeldElsewhere(benchmark::State &state)
{
    for (auto _ : state) {
        WindowBench w;
        if (!w.openCatalogue() || !fill(w.catalogue)) {
            state.SkipWithError("no catalogue");
            break;
        }
        showWindow(w);
        QProcess holder;
        const qint64 gap = longestGap(w, 12000, [&] {
            holder.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--hold-lock"), w.catalogue.path(),
                          QStringLiteral("10000")});
        });
        holder.waitForFinished(30000);
        state.counters["gap_ms"] = double(gap);
    }
}

// The server stopped for 15 s: its main process and the window's session.
void serverStopped(benchmark::State &state)
{
    for (auto _ : state) {
        testing::PrivateServer server;
        if (!server.ok) {
            state.SkipWithError("no server");
            break;
        }
        testing::ServerDatabase database(server.url());
        WindowBench w;
        if (!database.ok || !w.catalogue.open(database.url) || !fill(w.catalogue)) {
            state.SkipWithError("no catalogue");
            break;
        }
        showWindow(w);
        QList<pid_t> stopped;
        QFile pidFile(server.folder() + QStringLiteral("/data/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly))
            stopped << pid_t(QString::fromLatin1(pidFile.readLine()).trimmed().toLongLong());
        {
            QSqlQuery q(w.catalogue.database());
            if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
                stopped << pid_t(q.value(0).toLongLong());
        }
        const qint64 gap = longestGap(w, 17000, [&] {
            for (const pid_t pid : stopped)
                ::kill(pid, SIGSTOP);
            QTimer::singleShot(15000, [stopped] {
                for (const pid_t pid : stopped)
                    ::kill(pid, SIGCONT);
            });
        });
        for (const pid_t pid : stopped)
            ::kill(pid, SIGCONT);
        state.counters["gap_ms"] = double(gap);
    }
}

// A 10,000-spell game imported from a shared file, as the menu's command does.
void importRunning(benchmark::State &state)
{
    for (auto _ : state) {
        WindowBench w;
        const QString exported = w.dir.filePath(QStringLiteral("GRIMOIRE.quorv"));
        {
            Catalogue source;
            if (!source.open(w.dir.filePath(QStringLiteral("source.mdb"))) ||
                !source
                     .inTransaction([&]() -> Result<void> {
                         QList<SpellRecord> batch;
                         for (int num = 1; num <= kImported; ++num)
                             batch.append({num, QStringLiteral("GRIMOIRE"),
                                           QStringLiteral("Sort d'Éole %1").arg(num),
                                           bench::frenchDescription(num, 2000)});
                         if (Result<void> added = source.addNumberedSpells(batch); !added)
                             return added;
                         return source.numberNewSpellsAfter(kImported);
                     })
                     .ok() ||
                !exportGame(source, QStringLiteral("GRIMOIRE"), exported, true)) {
                state.SkipWithError("no shared file");
                break;
            }
        }
        if (!w.openCatalogue() || !fill(w.catalogue)) {
            state.SkipWithError("no catalogue");
            break;
        }
        showWindow(w);
        QElapsedTimer whole;
        qint64 gap = 0;
        bool ended = false;
        // The import's last box says it is over.
        w.dialogs.whileOpen = [&ended](const ScriptedDialogs::Box &box) {
            ended = ended || box.kind == ScriptedDialogs::Kind::Information ||
                    box.kind == ScriptedDialogs::Kind::Error;
        };
        bool begun = false;
        whole.start();
        while (!ended && whole.elapsed() < 300000)
            gap = std::max(gap, longestGap(w, 1000, [&] {
                               if (!begun) {
                                   begun = true;
                                   bQuorv::ImporterJeu(*w.window, w.services, exported);
                               }
                           }));
        if (!ended)
            state.SkipWithError("the import did not end");
        state.counters["gap_ms"] = double(gap);
    }
}

// What each gap is held to.
void budget(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    state.counters["gap_ms"] = 50;
}

BENCHMARK(lockHeldElsewhere)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(serverStopped)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(importRunning)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(budget)->Iterations(1);

// The other program of the lock's measure: it takes the file's write lock, holds
// it for ms milliseconds and lets it go.
int holdLock(const QString &path, int ms)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 1;
    QThread::msleep(ulong(ms));
    return q.exec(QStringLiteral("COMMIT")) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        return holdLock(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Catalogue::setDescriptionText(plainTextOfStoredRtf);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string budget = "budget/iterations:1:gap_ms";
    const int missed = reporter.printRatios(
        {{"lockHeldElsewhere/iterations:1/real_time:gap_ms", budget},
         {"serverStopped/iterations:1/real_time:gap_ms", budget},
         {"importRunning/iterations:1/real_time:gap_ms", budget}},
        1.0);
    benchmark::Shutdown();
    return missed ? 1 : 0;
}
