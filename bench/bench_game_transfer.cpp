// Sharing a game of 10000 spells, against the whole-catalogue copy of the same
// records (copyCatalogueFile, what --copy-catalogue runs): exporting it to a file,
// and importing that file into a catalogue that already holds 10000 other spells.
#include "ratio_reporter.h"
#include "shared_fixture.h"

#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"
#include "store/chosen_list.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace
{

constexpr int kSpells = 10000;
constexpr int kCharacters = 100;
constexpr int kDescription = 2048;

// A catalogue holding one game of kSpells spells and its characters; a catalogue
// of kSpells spells of another game to import into; the game exported once.
struct Fixture {
    QTemporaryDir dir;
    QString source, other, exported;
    bool ok = true;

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
            return c.numberNewSpellsAfter(kSpells);
        }).ok();
    }

    Fixture()
    {
        source = dir.filePath(QStringLiteral("source.mdb"));
        other = dir.filePath(QStringLiteral("autre.mdb"));
        exported = dir.filePath(QStringLiteral("GRIMOIRE.quorv"));
        ok = fill(source, QStringLiteral("GRIMOIRE"), kCharacters) &&
             fill(other, QStringLiteral("AUTRE"), 0);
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
        QFile::remove(target);
        QFile::copy(f.other, target);
        state.ResumeTiming();
        quorv::Catalogue c;
        const quorv::Result<std::unique_ptr<quorv::GameSource>> source =
            quorv::openGameSource(f.exported);
        if (!source || !c.open(target) ||
            !quorv::importGame(**source, c, {.game = QStringLiteral("GRIMOIRE")}))
            state.SkipWithError("import failed");
    }
}

} // namespace

BENCHMARK(copyCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(exportGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(importGame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!fixture().ok) {
        std::fputs("the catalogues could not be written\n", stderr);
        return 1;
    }
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"exportGame/min_time:2.000/real_time", "copyCatalogue/min_time:2.000/real_time"}}, 1.5);
    reporter.printRatios(
        {{"importGame/min_time:2.000/real_time", "copyCatalogue/min_time:2.000/real_time"}}, 2.0);
    benchmark::Shutdown();
    return 0;
}
