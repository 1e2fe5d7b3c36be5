// Making a game of 50,000 spells current in the main window (ChargerJeu, with the
// list laid out and painted) against the store's read of the same rows, in one run.
// Run with --benchmark_enable_random_interleaving=true and repetitions, so that the
// two cases take turns on the machine.
#include "../tests/support/main_window_parts.h"
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "window_bench.h"

#include "commands/bquorv.h"
#include "main_window/fquorv.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QStandardPaths>

namespace
{

constexpr int kSpells = 50000;
const QString kGame = QStringLiteral("GRIMOIRE");

// First words with accents, joined letters and either case, as games have them.
const char16_t *const kWords[] = {u"Éclair", u"éclair", u"Écran", u"Œil",   u"oeil",
                                  u"Cœur",   u"coeur",  u"Boule", u"Bouée", u"Lumière",
                                  u"Œuvre",  u"oeuvre", u"Ombre", u"Glace", u"Feu",
                                  u"Brume",  u"Pierre", u"Rune",  u"Sceau", u"Voile"};

struct Fixture : WindowBench {
    Fixture()
    {
        openCatalogue();
        const QString description = QStringLiteral("{\\rtf1\\ansi description\\par}");
        (void)catalogue.inTransaction([&]() -> quorv::Result<void> {
            // Spread so that the store's order is not the order of writing.
            for (int i = 0; i < kSpells; ++i) {
                const int n = int((i * 7919LL) % kSpells);
                const QString name = QStringLiteral("%1 %2")
                                         .arg(QString::fromUtf16(kWords[n % 20]))
                                         .arg(n, 5, 10, QLatin1Char('0'));
                if (quorv::Result<int> added = catalogue.addSpell(kGame, name, description); !added)
                    return added.failure();
            }
            return {};
        });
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
        benchmark::DoNotOptimize(spells.data());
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With repetitions, the medians of the interleaved runs; without, the one run.
    reporter.printRatios({{"chargerJeu_median", "storeSpellsOfGame_median"},
                          {"chargerJeu_mean", "storeSpellsOfGame_mean"},
                          {"chargerJeu", "storeSpellsOfGame"}},
                         2.0);
    benchmark::Shutdown();
    theFixture.drop();
    return 0;
}
