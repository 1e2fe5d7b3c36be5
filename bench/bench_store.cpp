// The catalogue's two heavy reads against a bare query that returns the same rows.
#include "ratio_reporter.h"
#include "store_reads.h"

#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace
{

// Spells added to the catalogue, and the row count that bareGameQuery and listGameInOrder are
// given to expect.
constexpr int kSpells = 10000;
// The chosen list holds this many spell numbers, which is the row count given to both chosen-list
// reads.
constexpr int kChosen = 1000;

// Built once, on the first call to fixture(), and shared by all four benchmarks; the catalogue
// file lives in the temporary directory.
struct Fixture {
    QTemporaryDir dir;
    quorv::Catalogue catalogue;
    QString chosen;
    QList<int> chosenNumbers;

    Fixture()
    {
        (void)catalogue.open(dir.filePath(QStringLiteral("quorv.mdb")));
        // The fixed seed gives the same names on every run, each "Sort ", a letter A to Z and a
        // number below 100000, such as "Sort K 4821"; the same name can be drawn twice.
        QRandomGenerator random(42);
        const QString description =
            QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0 description\\par\r\n}\r\n");
        QList<int> all;
        (void)catalogue.inTransaction([&]() -> quorv::Result<void> {
            // All ten thousand inserts run in one transaction, and the first addSpell that fails
            // ends the loop by returning its failure from the lambda.
            for (int i = 0; i < kSpells; ++i) {
                const QString name = QStringLiteral("Sort %1 %2")
                                         .arg(QChar(u'A' + random.bounded(26)))
                                         .arg(random.bounded(100000));
                const quorv::Result<int> added =
                    catalogue.addSpell(QStringLiteral("GRIMOIRE"), name, description);
                if (!added)
                    return added.failure();
                // The number the store gives each spell is kept, not the loop index.
                all.append(*added);
            }
            return {};
        });
        // A seeded shuffle spreads the chosen numbers over the whole catalogue instead of the
        // first thousand added, yet picks the same ones on every run.
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        // mid returns fewer than kChosen numbers if fewer spells were added.
        chosenNumbers = all.mid(0, kChosen);
        // Built once here, so resolveChosenList is handed a ready list and does not rebuild it.
        chosen = quorv::buildChosenList(chosenNumbers);
    }
};

// A function-local static is built on the first benchmark's call, before that benchmark's helper
// runs, and lives until the program exits.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void bareGameQuery(benchmark::State &state)
{
    quorv::bench::runBareQuery(state, fixture().catalogue,
                               QStringLiteral("SELECT Num, Nom FROM Quorv WHERE Jeu = ?"),
                               quorv::bench::benchGame(), kSpells);
}
BENCHMARK(bareGameQuery)->Unit(benchmark::kMillisecond);

void listGameInOrder(benchmark::State &state)
{
    quorv::bench::runListGame(state, fixture().catalogue, kSpells);
}
BENCHMARK(listGameInOrder)->Unit(benchmark::kMillisecond);

// The same rows through one bare statement and one bound value.
void bareChosenQueryJson(benchmark::State &state)
{
    // Built once before runBareQuery is called; numbers 17, 4 and 903 give "[17,4,903]", which
    // json_each turns into one row per number.
    Fixture &f = fixture();
    QString json = QStringLiteral("[");
    for (int i = 0; i < kChosen; ++i)
        json += (i ? QStringLiteral(",") : QString()) + QString::number(f.chosenNumbers[i]);
    json += QLatin1Char(']');
    quorv::bench::runBareQuery(
        state, f.catalogue,
        QStringLiteral("SELECT Num, Nom FROM Quorv WHERE Num IN (SELECT value FROM json_each(?))"),
        json, kChosen);
}
BENCHMARK(bareChosenQueryJson)->Unit(benchmark::kMillisecond);

void resolveChosenList(benchmark::State &state)
{
    quorv::bench::runResolve(state, fixture().catalogue, fixture().chosen, kChosen);
}
BENCHMARK(resolveChosenList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each store read is paired with the bare query that returns the same rows.
    return quorv::bench::ratioMain(
        argc, argv,
        {{"listGameInOrder", "bareGameQuery"}, {"resolveChosenList", "bareChosenQueryJson"}}, 3.0);
}
