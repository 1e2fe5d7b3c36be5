// The catalogue's two heavy reads against a bare query that returns the same rows.
#include "ratio_reporter.h"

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

constexpr int kSpells = 10000;
constexpr int kChosen = 1000;

struct Fixture {
    QTemporaryDir dir;
    quorv::Catalogue catalogue;
    QString chosen;
    QList<int> chosenNumbers;

    Fixture()
    {
        catalogue.open(dir.filePath(QStringLiteral("quorv.mdb")));
        QSqlDatabase db = catalogue.database();
        db.transaction();
        QRandomGenerator random(42);
        const QString description =
            QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0 description\\par\r\n}\r\n");
        QList<int> all;
        for (int i = 0; i < kSpells; ++i) {
            const QString name = QStringLiteral("Sort %1 %2")
                                     .arg(QChar(u'A' + random.bounded(26)))
                                     .arg(random.bounded(100000));
            all.append(*catalogue.addSpell(QStringLiteral("GRIMOIRE"), name, description));
        }
        db.commit();
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        chosenNumbers = all.mid(0, kChosen);
        chosen = quorv::buildChosenList(chosenNumbers);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Reads every row of an executed bare query as the store would, counting them.
void readRows(benchmark::State &state, QSqlQuery &q, int expected)
{
    int rows = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0).toInt());
        benchmark::DoNotOptimize(q.value(1).toString());
        ++rows;
    }
    if (rows != expected)
        state.SkipWithError("wrong row count");
}

void bareGameQuery(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.catalogue.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Num, Nom FROM Quorv WHERE Jeu = ?"));
        q.addBindValue(QStringLiteral("GRIMOIRE"));
        q.exec();
        readRows(state, q, kSpells);
    }
}
BENCHMARK(bareGameQuery)->Unit(benchmark::kMillisecond);

void listGameInOrder(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const QList<quorv::SpellRef> spells = f.catalogue.spellsOfGame(QStringLiteral("GRIMOIRE"));
        if (spells.size() != kSpells)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(spells.data());
    }
}
BENCHMARK(listGameInOrder)->Unit(benchmark::kMillisecond);

// The same rows through one bare statement and one bound value.
void bareChosenQueryJson(benchmark::State &state)
{
    Fixture &f = fixture();
    QString json = QStringLiteral("[");
    for (int i = 0; i < kChosen; ++i)
        json += (i ? QStringLiteral(",") : QString()) + QString::number(f.chosenNumbers[i]);
    json += QLatin1Char(']');
    for (auto _ : state) {
        QSqlQuery q(f.catalogue.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT Num, Nom FROM Quorv WHERE Num IN (SELECT value FROM json_each(?))"));
        q.addBindValue(json);
        q.exec();
        readRows(state, q, kChosen);
    }
}
BENCHMARK(bareChosenQueryJson)->Unit(benchmark::kMillisecond);

void resolveChosenList(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const QList<quorv::SpellRef> spells =
            f.catalogue.resolve(quorv::bQuorv::Decouper(f.chosen, QStringLiteral(",")));
        if (spells.size() != kChosen)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(spells.data());
    }
}
BENCHMARK(resolveChosenList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return quorv::bench::ratioMain(
        argc, argv,
        {{"listGameInOrder", "bareGameQuery"}, {"resolveChosenList", "bareChosenQueryJson"}}, 3.0);
}
