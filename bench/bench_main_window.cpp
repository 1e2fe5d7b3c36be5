// The main window's two heavy fills against the store reads that give the same
// rows, and the program's start-up against a bare Qt program, all in one run.
#include "ratio_reporter.h"
#include "window_bench.h"
#include "../tests/support/main_window_parts.h"

#include "commands/bquorv.h"
#include "main_window/fquorv.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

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
std::unique_ptr<Fixture> theFixture;

Fixture &fixture()
{
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void storeSpellsOfGame(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const QList<quorv::SpellRef> spells = f.catalogue.spellsOfGame(kGame).valueOr({});
        if (spells.size() != kSpells)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(storeSpellsOfGame)->Unit(benchmark::kMillisecond);

void chargerJeu(benchmark::State &state)
{
    Fixture &f = fixture();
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
    Fixture &f = fixture();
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
    Fixture &f = fixture();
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

void launch(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            state.SkipWithError("the program did not start and leave cleanly");
    }
}

void bareStart(benchmark::State &state)
{
    launch(state, QStringLiteral(BARE_PROGRAM), {});
}
BENCHMARK(bareStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void bareStartWithText(benchmark::State &state)
{
    launch(state, QStringLiteral(BARE_PROGRAM), {QStringLiteral("--text")});
}
BENCHMARK(bareStartWithText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void quorvStart(benchmark::State &state)
{
    static QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    launch(state, QStringLiteral(QUORV_PROGRAM),
           {QStringLiteral("--catalogue"), empty, QStringLiteral("--exit-after-start")});
}
BENCHMARK(quorvStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
    reporter.printRatios(
        {{"quorvStart/min_time:2.000/real_time", "bareStart/min_time:2.000/real_time"},
         {"quorvStart/min_time:2.000/real_time", "bareStartWithText/min_time:2.000/real_time"}},
        1.5);
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
