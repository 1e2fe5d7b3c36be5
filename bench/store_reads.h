#pragma once
// The catalogue's two heavy reads and the bare query of the first, shared by the
// file and server store benchmarks so that both measure the same work.
#include "store/catalogue.h"
#include "store/chosen_list.h"

#include <QSqlQuery>
#include <QString>

#include <benchmark/benchmark.h>

namespace quorv::bench
{

// The game every spell of the benchmark catalogues belongs to.
inline QString benchGame()
{
    return QStringLiteral("GRIMOIRE");
}

// Reads every row of an executed bare query as the store would, counting them.
inline void readRows(benchmark::State &state, QSqlQuery &q, int expected)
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

// One bare statement with one bound value, for each iteration.
inline void runBareQuery(benchmark::State &state, Catalogue &catalogue, const QString &statement,
                         const QString &value, int expected)
{
    for (auto _ : state) {
        QSqlQuery q(catalogue.database());
        q.setForwardOnly(true);
        q.prepare(statement);
        q.addBindValue(value);
        q.exec();
        readRows(state, q, expected);
    }
}

// The game's spells in the lists' order, through the store.
inline void runListGame(benchmark::State &state, Catalogue &catalogue, int expected)
{
    for (auto _ : state) {
        const QList<SpellRef> spells = catalogue.spellsOfGame(benchGame()).valueOr({});
        if (spells.size() != expected)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(spells.data());
    }
}

// A stored chosen-spell list split and resolved, through the store.
inline void runResolve(benchmark::State &state, Catalogue &catalogue, const QString &chosen,
                       int expected)
{
    for (auto _ : state) {
        const QList<SpellRef> spells =
            catalogue.resolve(bQuorv::Decouper(chosen, QStringLiteral(","))).valueOr({});
        if (spells.size() != expected)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(spells.data());
    }
}

} // namespace quorv::bench
