// The main window's two heavy fills against the store reads that give the same
// rows, and the program's start-up against a bare Qt program, all in one run.
#include "../tests/support/main_window_parts.h"
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "window_bench.h"

#include "commands/bquorv.h"
#include "main_window/fquorv.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

constexpr int kSpells = 10000;
constexpr int kKnown = 1000;
const QString kGame = QStringLiteral("GRIMOIRE");
const QString kHero = QStringLiteral("HÉROS");

struct Fixture : WindowBench {

    Fixture()
    {
        openCatalogue();
        QSqlDatabase db = catalogue.database();
        db.transaction();
        QRandomGenerator random(42);
        const QString description = QStringLiteral("{\\rtf1\\ansi description\\par}");
        QList<int> all;
        for (int i = 0; i < kSpells; ++i) {
            const QString name = QStringLiteral("%1sort %2")
                                     .arg(QChar(u'a' + random.bounded(26)))
                                     .arg(random.bounded(100000));
            all.append(catalogue.addSpell(kGame, name, description).valueOr(0));
        }
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        (void)catalogue.addCharacter(kHero, kGame);
        (void)catalogue.setChosen(kHero, quorv::buildChosenList(all.mid(0, kKnown)));
        db.commit();
        showWindow();
    }
};

// Owned by main, so that the window goes before the application object.
quorv::bench::SharedFixture<Fixture> theFixture;

void storeSpellsOfGame(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state) {
        const QList<quorv::SpellRef> spells = f.catalogue.spellsOfGame(kGame).valueOr({});
        if (spells.size() != kSpells)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(storeSpellsOfGame)->Unit(benchmark::kMillisecond);

void chargerJeu(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    const quorv::testing::MainWindowParts parts = quorv::testing::ui(*f.window);
    for (auto _ : state) {
        quorv::bQuorv::ChargerJeu(*f.window, f.services, kGame);
        // Let the list lay out and paint what it shows.
        QCoreApplication::processEvents();
        if (parts.LS[0]->count() != kSpells)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(chargerJeu)->Unit(benchmark::kMillisecond);

void storeKnownSpells(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    for (auto _ : state) {
        const QString chosen =
            f.catalogue.chosenOf(kHero).valueOr(std::nullopt).value_or(QString());
        const QList<quorv::SpellRef> known =
            f.catalogue.resolve(quorv::bQuorv::Decouper(chosen, QStringLiteral(","))).valueOr({});
        if (known.size() != kKnown)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(storeKnownSpells)->Unit(benchmark::kMillisecond);

void selectCharacter(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    quorv::bQuorv::ChargerJeu(*f.window, f.services, kGame);
    quorv::bQuorv::ChargerListe(*f.window, f.services, 1);
    const quorv::testing::MainWindowParts parts = quorv::testing::ui(*f.window);
    parts.LM[1]->setCurrentRow(0);
    for (auto _ : state) {
        f.window->LM_Click(1);
        QCoreApplication::processEvents();
        if (parts.LS[1]->count() != kKnown)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(selectCharacter)->Unit(benchmark::kMillisecond);

// The start-up of the program against a bare Qt program, as whole processes, each
// leaving at the first paint of its window. The three programs take turns in every
// round (the order turning from round to round), so that they share the machine's
// state of the moment; each is timed from its launch to its end.
struct StartUp {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString catalogue;

    StartUp()
    {
        // A user of its own: settings, data and caches in the temporary folder.
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        // The platform the windows are shown on: the one given for the measure
        // (xcb under an X server), else offscreen.
        const QString platform = qEnvironmentVariable("QUORV_BENCH_PLATFORM");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   platform.isEmpty() ? QStringLiteral("offscreen") : platform);
        // A catalogue in use, where the installed program keeps it: games,
        // characters and spells.
        catalogue = home + QStringLiteral("/.local/share/quorv/quorv.mdb");
        QDir().mkpath(QFileInfo(catalogue).absolutePath());
        {
            quorv::Catalogue c;
            if (!c.open(catalogue))
                return;
            const QString description =
                QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Une "
                               "description de sort\\par}");
            (void)c.inTransaction([&]() -> quorv::Result<void> {
                for (int g = 0; g < 5; ++g) {
                    const QString game = QStringLiteral("JEU %1").arg(g);
                    QList<int> numbers;
                    for (int i = 0; i < 300; ++i)
                        numbers.append(c.addSpell(game, QStringLiteral("sort %1").arg(i), description)
                                           .valueOr(0));
                    const QString hero = QStringLiteral("HÉROS %1").arg(g);
                    if (quorv::Result<void> added = c.addCharacter(hero, game); !added)
                        return added;
                    if (quorv::Result<void> set =
                            c.setChosen(hero, quorv::buildChosenList(numbers.mid(0, 40)));
                        !set)
                        return set;
                }
                return {};
            });
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qt_sql_default_connection"));
    }

    struct Times {
        double wall = -1; // from the launch to the end, in seconds
        double cpu = -1;  // the processor time it used, user and system
    };
    // Negative times when the program did not leave cleanly.
    Times run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        const double cpuBefore = childrenCpu();
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {};
        const double wall = timer.nsecsElapsed() / 1e9;
        return {wall, childrenCpu() - cpuBefore};
    }

    // The processor time of the ended children so far: on a busy machine it says
    // what the wall time hides.
    static double childrenCpu()
    {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The iteration time is the program's; the counters give the medians of the three
// in milliseconds and the ratios of the program's median to the bare ones, and the
// medians of the processor time of the program and of the bare window with text.
void startUp(benchmark::State &state)
{
    static StartUp s;
    struct Launch {
        QString program;
        QStringList arguments;
    };
    const Launch launches[3] = {
        {QStringLiteral(BARE_PROGRAM), {}},
        {QStringLiteral(BARE_PROGRAM), {QStringLiteral("--text")}},
        {QStringLiteral(QUORV_PROGRAM),
         {QStringLiteral("--catalogue"), s.catalogue, QStringLiteral("--exit-after-start")}},
    };
    // One round unmeasured, for the files to be read once.
    for (const Launch &l : launches)
        s.run(l.program, l.arguments);
    std::vector<double> times[3], cpu[3];
    int round = 0;
    for (auto _ : state) {
        double quorv = 0;
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            const StartUp::Times t = s.run(launches[which].program, launches[which].arguments);
            if (t.wall < 0) {
                state.SkipWithError("a program did not start and leave cleanly");
                return;
            }
            times[which].push_back(t.wall);
            cpu[which].push_back(t.cpu);
            if (which == 2)
                quorv = t.wall;
        }
        state.SetIterationTime(quorv);
        ++round;
    }
    const double bare = median(times[0]), text = median(times[1]), quorv = median(times[2]);
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["bare_text_ms"] = text * 1e3;
    state.counters["quorv_ms"] = quorv * 1e3;
    state.counters["vs_bare"] = quorv / bare;
    state.counters["vs_bare_text"] = quorv / text;
    state.counters["bare_text_cpu_ms"] = median(cpu[1]) * 1e3;
    state.counters["quorv_cpu_ms"] = median(cpu[2]) * 1e3;
}
BENCHMARK(startUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"chargerJeu", "storeSpellsOfGame"}, {"selectCharacter", "storeKnownSpells"}}, 3.0);
    // Medians of the interleaved launches.
    reporter.printRatios({{"startUp/iterations:40/manual_time:quorv_ms",
                           "startUp/iterations:40/manual_time:bare_ms"},
                          {"startUp/iterations:40/manual_time:quorv_ms",
                           "startUp/iterations:40/manual_time:bare_text_ms"},
                          {"startUp/iterations:40/manual_time:quorv_cpu_ms",
                           "startUp/iterations:40/manual_time:bare_text_cpu_ms"}},
                         1.5);
    benchmark::Shutdown();
    theFixture.drop();
    return 0;
}
