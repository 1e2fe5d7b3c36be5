// Converting the Windows program's catalogue (Access 97) against mdb-export of the
// same two tables to /dev/null: the reading that any conversion needs, done by the
// mdbtools programs themselves.
#include "ratio_reporter.h"
#include "shared_fixture.h"

#include "../tests/support/jet3_fixture.h"

#include "store/access/access_catalogue.h"
#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// Sizes of the generated Access file: kSpells rows in the spell table and kCharacters in the
// character table. kDescription goes to frenchDescription with each spell number to make that
// spell's description.
constexpr int kSpells = 10000;
constexpr int kCharacters = 300;
constexpr int kDescription = 2048;

// Holds the Access file that all three cases read, inside a temporary folder that is removed with
// the fixture. ok is true only when writeJet3 returns an empty result; convertAccessCatalogue
// skips when it is false.
struct Fixture {
    QTemporaryDir dir;
    QString access;
    bool ok = false;

    Fixture()
    {
        access = dir.filePath(QStringLiteral("quorv.mdb"));
        QList<quorv::testing::Jet3Spell> spells;
        // Spells are numbered from 1 and spread over ten games by num % 10. For example, spell 23
        // goes to "JEU 3", so each game gets 1000 spells.
        for (int num = 1; num <= kSpells; ++num)
            spells.append({num, QStringLiteral("JEU %1").arg(num % 10),
                           QStringLiteral("Sort d'Éole %1").arg(num),
                           quorv::bench::frenchDescription(num, kDescription)});
        QList<quorv::testing::Jet3Character> characters;
        for (int c = 0; c < kCharacters; ++c) {
            QString chosen;
            // Builds 20 spell numbers per character, each written four digits wide with leading
            // zeros and followed by a comma. For c = 1 and k = 2, (31 + 34) % 10000 + 1 = 66,
            // which gives "0066,". Every number falls between 1 and kSpells.
            for (int k = 1; k <= 20; ++k)
                chosen += QStringLiteral("%1,").arg((c * 31 + k * 17) % kSpells + 1, 4, 10,
                                                    QLatin1Char('0'));
            characters.append(
                {QStringLiteral("PERSO %1").arg(c), QStringLiteral("JEU %1").arg(c % 10), chosen});
        }
        ok = quorv::testing::writeJet3(access, quorv::testing::catalogueLayout(spells, characters))
                 .isEmpty();
    }
};

// The static is built on the first call, so the file is written once per process and shared by
// every case.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The whole conversion: every record read from the Access file and written,
// in one transaction, to a new catalogue file.
void convertAccessCatalogue(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("the Access file could not be written");
        return;
    }
    const QString target = f.dir.filePath(QStringLiteral("converted.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the target outside the timing means each iteration times only one conversion
        // into a path that does not exist yet.
        QFile::remove(target);
        state.ResumeTiming();
        const quorv::Result<QString> result = quorv::copyCatalogueFile(f.access, target);
        if (!result.ok())
            state.SkipWithError(qPrintable(result.message()));
    }
}
// UseRealTime and MinTime(3.0) put "/min_time:3.000/real_time" into the run name, and the pairs in
// main must match that name exactly.
BENCHMARK(convertAccessCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Reading alone, through the store's Access reader, for the record.
void readAccessCatalogue(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A new reader in each iteration, so opening the file is timed along with the reading.
        quorv::AccessCatalogue old;
        qsizetype characters = 0;
        quorv::Result<void> read = old.open(f.access);
        // Each step runs only after the previous one succeeded, so read holds the first failure
        // and its message is the one reported.
        if (read)
            read = old.readSpells([&](const quorv::SpellRecord &s) {
                // Summing the description sizes, passed to DoNotOptimize below, keeps the read
                // text in use.
                characters += s.description.size();
                return true;
            });
        if (read)
            read = old.readCharacters([](const quorv::CharacterRecord &) { return true; });
        if (!read)
            state.SkipWithError(qPrintable(read.message()));
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(readAccessCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// mdb-export of the same two tables, its output thrown away.
void mdbExportBothTables(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Two processes per iteration, one for each table, so process start-up is part of the
        // time, as it is for anyone running mdb-export.
        for (const char *table : {"Quorv", "Personnages"}) {
            QProcess exporter;
            exporter.setStandardOutputFile(QProcess::nullDevice());
            exporter.start(QStringLiteral("mdb-export"), {f.access, QLatin1String(table)});
            // The timeout is given in milliseconds, which is ten minutes. A timeout or a non-zero
            // exit code marks the case as failed.
            if (!exporter.waitForFinished(600000) || exporter.exitCode() != 0)
                state.SkipWithError("mdb-export failed");
        }
    }
}
BENCHMARK(mdbExportBothTables)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Conversion and reading are each compared with the same mdb-export run, with 2.0 as the limit
    // for each pair.
    return quorv::bench::ratioMain(argc, argv,
                                   {{"convertAccessCatalogue/min_time:3.000/real_time",
                                     "mdbExportBothTables/min_time:3.000/real_time"},
                                    {"readAccessCatalogue/min_time:3.000/real_time",
                                     "mdbExportBothTables/min_time:3.000/real_time"}},
                                   2.0);
}
