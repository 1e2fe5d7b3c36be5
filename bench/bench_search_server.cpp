// Searching ten thousand spells on a PostgreSQL server: a two-word query through
// the store against the bare indexed query that returns the same rows. The
// benchmark starts a server of its own.
#include "ratio_reporter.h"
#include "search_catalogue.h"
#include "shared_fixture.h"

#include "../tests/support/pg_server.h"

#include "richtext/rtf_bytes.h"
#include "store/catalogue.h"
#include "store/search/search_index.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <memory>

namespace
{

using quorv::testing::PrivateServer;
using quorv::testing::ServerDatabase;

const QString kQuery = QStringLiteral("ralent ennem");

struct Fixture {
    PrivateServer server;
    std::unique_ptr<ServerDatabase> db;
    quorv::Catalogue catalogue;
    // The bare query's own connection: the store's carries its own statements and
    // the notices of other users' changes, which a query run beside them would lose.
    quorv::Catalogue bare;
    bool ok = false;

    Fixture()
    {
        if (!server.ok) {
            qWarning("server not started: %s", qPrintable(server.output));
            return;
        }
        db = std::make_unique<ServerDatabase>(server.url());
        quorv::Result<void> ready = quorv::Failure{QStringLiteral("pas de serveur"), {}};
        if (db->ok)
            ready = catalogue.open(db->url);
        if (ready)
            ready = quorv::bench::fillSearchCatalogue(catalogue);
        if (ready)
            ready = catalogue.prepareSearch();
        ok = ready.ok();
        if (!ok)
            qWarning("%s %s", qPrintable(db->error), qPrintable(ready.message()));
        QSqlQuery analyse(catalogue.database());
        analyse.exec(QStringLiteral("ANALYZE"));
        ok = ok && bare.open(db->url);
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

// The indexed statement alone: the first hundred spells holding both words, in the
// lists' order (the store gives those found by name first, then the others).
void bareIndexedQuery(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    for (auto _ : state) {
        QSqlQuery q(f.bare.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT m.Num, m.Jeu, m.Nom, m.Clair FROM RechercheMots m "
                                 "WHERE m.Mots @@ to_tsquery('simple', ?) "
                                 "ORDER BY m.Cle, m.Nom COLLATE \"C\", m.Num LIMIT 100"));
        q.addBindValue(QStringLiteral("'ralent':* & 'ennem':*"));
        q.exec();
        int rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(3).toString());
            ++rows;
        }
        if (rows == 0)
            state.SkipWithError("nothing found");
    }
}
BENCHMARK(bareIndexedQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void searchOnServer(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    for (auto _ : state) {
        const auto hits = f.catalogue.search(kQuery);
        if (!hits || hits->isEmpty())
            state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(hits->data());
    }
}
BENCHMARK(searchOnServer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
    const int result = [&] {
        return quorv::bench::ratioMain(argc, argv,
                                       {{"searchOnServer/repeats:5_median", "bareIndexedQuery/repeats:5_median"}}, 3.0);
    }();
    theFixture.drop();
    return result;
}
