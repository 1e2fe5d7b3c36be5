// The catalogue on a PostgreSQL server: its two heavy reads against a bare query
// that returns the same rows, and copying a whole catalogue file to the server
// against a bulk COPY of the same rows. The benchmark starts a server of its own.
#include "ratio_reporter.h"
#include "shared_fixture.h"
#include "store_reads.h"

#include "../tests/support/pg_server.h"

#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"
#include "store/chosen_list.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <random>

namespace
{

using quorv::testing::PrivateServer;
using quorv::testing::RawServerConnection;
using quorv::testing::ServerDatabase;

// Spells in the source catalogue; 454 requires exactly this many to come back from the server.
constexpr int kSpells = 10000;
// Numbers in the chosen list, and the row count expected from the chosen-list reads.
constexpr int kChosen = 1000;

// Members are built in declaration order and destroyed in reverse, so the database and catalogue
// go before the server that holds them.
struct Fixture {
    PrivateServer server;
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<ServerDatabase> db;
    quorv::Catalogue catalogue;
    QString chosen;
    QList<int> chosenNumbers;
    // The spell rows as COPY reads them, in a file the server can read.
    QString csv;
    // Stays false unless the server started, the file was copied, the catalogue opened and all
    // kSpells spells were read back; every benchmark skips when it is false.
    bool ok = false;

    Fixture()
    {
        if (!server.ok) {
            qWarning("server not started: %s", qPrintable(server.output));
            return;
        }
        // The source catalogue is written here, copied to the server below, and copied again on
        // each iteration of copyFileToServer.
        file = dir.filePath(QStringLiteral("quorv.mdb"));
        {
            // source goes out of scope at the end of the block, before the file is copied to the
            // server.
            quorv::Catalogue source;
            (void)source.open(file);
            QRandomGenerator random(42);
            const QString description =
                QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0 description\\par\r\n}\r\n");
            (void)source.inTransaction([&]() -> quorv::Result<void> {
                for (int i = 0; i < kSpells; ++i) {
                    const QString name = QStringLiteral("Sort %1 %2")
                                             .arg(QChar(u'A' + random.bounded(26)))
                                             .arg(random.bounded(100000));
                    (void)source.addSpell(QStringLiteral("GRIMOIRE"), name, description);
                }
                return {};
            });
            // Written in the server's folder because COPY FROM a file is read by the server
            // process, not by this one.
            QFile out(server.folder() + QStringLiteral("/spells.csv"));
            out.open(QIODevice::WriteOnly);
            (void)source.readSpells([&](const quorv::SpellRecord &s) {
                // Wraps a value in double quotes and doubles the quotes inside it, so a"b becomes
                // "a""b"; the description's \r\n stays inside the quotes.
                auto field = [](const QString &v) {
                    return QLatin1Char('"') + QString(v).replace('"', QStringLiteral("\"\"")) +
                           QLatin1Char('"');
                };
                // The columns go in the order num, game, name, description, matching the column
                // list of the COPY statement in bulkCopyOfTheRows.
                out.write((QString::number(s.num) + ',' + field(s.game) + ',' + field(s.name) +
                           ',' + field(s.description) + '\n')
                              .toUtf8());
                return true;
            });
            csv = out.fileName();
            out.close();
            // After closing, the file is made readable by owner, group and others for the server
            // process to open.
            out.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        db = std::make_unique<ServerDatabase>(server.url());
        // The numbers are read back from the server catalogue below, so the chosen list refers to
        // the rows as they exist there.
        const quorv::Result<QString> copied = quorv::copyCatalogueFile(file, db->url);
        if (!copied.ok()) {
            qWarning("%s", qPrintable(copied.message()));
            return;
        }
        if (const quorv::Result<void> opened = catalogue.open(db->url); !opened) {
            qWarning("%s", qPrintable(opened.message()));
            return;
        }
        QList<int> all;
        // valueOr({}) turns a failed read into an empty list, which leaves ok false.
        for (const quorv::SpellRef &s : catalogue.spellsOfGame(QStringLiteral("GRIMOIRE")).valueOr({}))
            all.append(s.num);
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        chosenNumbers = all.mid(0, kChosen);
        chosen = quorv::buildChosenList(chosenNumbers);
        ok = all.size() == kSpells;
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

void bareGameQuery(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    quorv::bench::runBareQuery(state, f.catalogue,
                               QStringLiteral("SELECT Num, Nom FROM Quorv WHERE Jeu = ?"),
                               quorv::bench::benchGame(), kSpells);
}
BENCHMARK(bareGameQuery)->Unit(benchmark::kMillisecond);

void listGameInOrder(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    quorv::bench::runListGame(state, f.catalogue, kSpells);
}
BENCHMARK(listGameInOrder)->Unit(benchmark::kMillisecond);

void bareChosenQuery(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    // A PostgreSQL array literal such as {17,4,903}, cast to integer[] and matched with = ANY.
    QString array = QStringLiteral("{");
    for (int i = 0; i < kChosen; ++i)
        array += (i ? QStringLiteral(",") : QString()) + QString::number(f.chosenNumbers[i]);
    array += QLatin1Char('}');
    quorv::bench::runBareQuery(
        state, f.catalogue,
        QStringLiteral("SELECT Num, Nom FROM Quorv WHERE Num = ANY (CAST(? AS integer[]))"), array,
        kChosen);
}
BENCHMARK(bareChosenQuery)->Unit(benchmark::kMillisecond);

void resolveChosenList(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    quorv::bench::runResolve(state, f.catalogue, f.chosen, kChosen);
}
BENCHMARK(resolveChosenList)->Unit(benchmark::kMillisecond);

// A fresh database holding the empty catalogue, made while the clock is stopped.
std::unique_ptr<ServerDatabase> emptyCatalogue(Fixture &f)
{
    auto db = std::make_unique<ServerDatabase>(f.server.url());
    // Opening the catalogue gives the new database its tables; only the database is returned.
    quorv::Catalogue schema;
    (void)schema.open(db->url);
    return db;
}

void bulkCopyOfTheRows(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    for (auto _ : state) {
        // A fresh empty database is made with the clock paused, because a database reused across
        // iterations would already hold the rows.
        state.PauseTiming();
        auto db = emptyCatalogue(f);
        state.ResumeTiming();
        // The connection is opened with the clock running, so its setup counts toward the bulk
        // copy's time.
        RawServerConnection raw(db->url, QStringLiteral("bulk"));
        if (!raw.exec(QStringLiteral("COPY Quorv (Num, Jeu, Nom, Description) FROM '%1' "
                                     "WITH (FORMAT csv)")
                          .arg(f.csv)))
            state.SkipWithError(qPrintable(raw.error));
        // The row count is checked with the clock paused, so only the COPY and its connection are
        // timed.
        state.PauseTiming();
        if (raw.value(QStringLiteral("SELECT count(*) FROM Quorv")).toInt() != kSpells)
            state.SkipWithError("wrong row count");
        state.ResumeTiming();
    }
}
// Iterations(5) adds "/iterations:5" to the name, which main's third pair uses.
BENCHMARK(bulkCopyOfTheRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void copyFileToServer(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no server");
    for (auto _ : state) {
        state.PauseTiming();
        auto db = emptyCatalogue(f);
        state.ResumeTiming();
        // Each iteration copies the same source file that the fixture copied, into an empty
        // database.
        const quorv::Result<QString> copied = quorv::copyCatalogueFile(f.file, db->url);
        if (!copied.ok())
            state.SkipWithError(qPrintable(copied.message()));
    }
}
BENCHMARK(copyFileToServer)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The third pair sets copying the whole catalogue file against the bare COPY of the same rows.
    const int result = quorv::bench::ratioMain(
        argc, argv,
        {{"listGameInOrder", "bareGameQuery"},
         {"resolveChosenList", "bareChosenQuery"},
         {"copyFileToServer/iterations:5", "bulkCopyOfTheRows/iterations:5"}},
        3.0);
    // The server goes down while the program still runs.
    theFixture.drop();
    // The result is kept so the fixture can be dropped before main returns.
    return result;
}
