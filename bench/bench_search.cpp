// Searching a catalogue file of ten thousand spells with 2 KB French descriptions:
// a two-word query through the index against a LIKE scan of the names and plain
// texts, each keystroke of a six-letter query shown in the search window, and
// building the index against reading every description through the plain-text sink.
#include "ratio_reporter.h"
#include "search_catalogue.h"
#include "shared_fixture.h"

#include "scripted_doubles.h"

#include "richtext/rtf_bytes.h"
#include "richtext/rtf_reader.h"
#include "search/fchercher.h"
#include "shell/help_opener.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace
{

// One shared fixture opens a catalogue in a temporary folder, fills it, prepares its search index,
// and copies each spell's name and description text into a side table for the LIKE baseline. If
// any step fails, ok stays false and every benchmark skips with an error. A two-word query through
// the index is timed against a LIKE scan of that table. One keystroke in the search window is
// timed after the query one letter shorter is set outside the timing. Building the dropped index
// is timed against reading every description through the plain-text reader, and main prints median
// ratios against their goals.
const QString kQuery = QStringLiteral("ralent ennem");
const QString kTyped = QStringLiteral("ralent");

struct Fixture {
    QTemporaryDir dir;
    QString file;
    quorv::Catalogue catalogue;
    bool ok = false;

    Fixture()
    {
        file = dir.filePath(QStringLiteral("quorv.mdb"));
        quorv::Result<void> ready = catalogue.open(file);
        // Each step runs only if the previous one succeeded, so ready ends holding the first
        // failure's message.
        if (ready)
            ready = quorv::bench::fillSearchCatalogue(catalogue);
        if (ready)
            ready = catalogue.prepareSearch();
        if (!ready) {
            qWarning("%s", qPrintable(ready.message()));
            return;
        }
        // The baseline's table: each spell's name and its description's plain text.
        QSqlQuery q(catalogue.database());
        // ok takes the table creation's result first and is then ANDed with the copy's, so a
        // failure of either leaves every benchmark skipping.
        ok = q.exec(QStringLiteral("CREATE TABLE BancTextes (Num INTEGER PRIMARY KEY, "
                                   "Nom TEXT, Texte TEXT)"));
        QSqlQuery insert(catalogue.database());
        insert.prepare(QStringLiteral("INSERT INTO BancTextes VALUES (?, ?, ?)"));
        // All inserts run in one transaction and reuse the one prepared statement, binding number,
        // name and text in the order of the table's columns.
        const quorv::Result<void> copied = catalogue.inTransaction([&] {
            return catalogue.readSpells([&](const quorv::SpellRecord &s) {
                insert.addBindValue(s.num);
                insert.addBindValue(s.name);
                insert.addBindValue(quorv::RtfReader::plainText(quorv::toRtfBytes(s.description)));
                return insert.exec();
            });
        });
        ok = ok && copied.ok();
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

void likeScanTwoWords(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    // The query splits into "ralent" and "ennem". Each word binds twice, once for Nom and once for
    // Texte, in the order of the placeholders, so the statement expects exactly two words.
    const QStringList words = kQuery.split(QLatin1Char(' '));
    for (auto _ : state) {
        QSqlQuery q(f.catalogue.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Num, Nom FROM BancTextes WHERE (Nom LIKE ? OR Texte LIKE "
                                 "?) AND (Nom LIKE ? OR Texte LIKE ?) ORDER BY Nom LIMIT 100"));
        for (const QString &w : words) {
            q.addBindValue(QStringLiteral("%") + w + QStringLiteral("%"));
            q.addBindValue(QStringLiteral("%") + w + QStringLiteral("%"));
        }
        // Every row is stepped through so the whole result is fetched, and an empty result is
        // reported as an error rather than timed as a success.
        q.exec();
        int rows = 0;
        while (q.next())
            ++rows;
        if (rows == 0)
            state.SkipWithError("the scan found nothing");
    }
}
BENCHMARK(likeScanTwoWords)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void searchTwoWords(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        const auto hits = f.catalogue.search(kQuery);
        if (!hits || hits->isEmpty())
            state.SkipWithError("the search found nothing");
        benchmark::DoNotOptimize(hits->data());
    }
}
BENCHMARK(searchTwoWords)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// A query that few spells answer: a name's number and a word.
void searchTwoWordsNarrow(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        const auto hits = f.catalogue.search(QStringLiteral("4242 sort"));
        benchmark::DoNotOptimize(hits->data());
    }
}
BENCHMARK(searchTwoWordsNarrow)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// One keystroke of "ralent" typed into the search window: the search and the
// list of results filled and painted.
void keystrokeInWindow(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    quorv::ScriptedHelpOpener help;
    quorv::fChercher window(help);
    // The window searches the fixture's catalogue directly; a failed search becomes an empty list
    // of hits.
    window.setSearch([&f](const QString &query, const QString &game) {
        quorv::fChercher::Outcome outcome;
        outcome.hits = f.catalogue.search(query, game).valueOr({});
        return outcome;
    });
    window.open(QString());
    QCoreApplication::processEvents();
    // The argument 1 to 6 picks that many letters of "ralent". For 3, "ra" is set untimed and then
    // "ral" is timed, with its search and repaint; for 1 the untimed query is empty.
    const QString typed = kTyped.left(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window.setQuery(typed.left(typed.size() - 1));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window.setQuery(typed);
        window.repaint();
        if (window.shownSpells().isEmpty())
            state.SkipWithError("nothing shown");
    }
}
BENCHMARK(keystrokeInWindow)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

void readThroughPlainTextSink(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        QSqlQuery q(f.catalogue.database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT Num, Nom, Description FROM Quorv ORDER BY Num"));
        qsizetype letters = 0;
        while (q.next())
            letters += quorv::RtfReader::plainText(quorv::toRtfBytes(q.value(2).toString())).size();
        benchmark::DoNotOptimize(letters);
    }
}
// Each side is the median of seven runs, as the machine's pace may change between them.
BENCHMARK(readThroughPlainTextSink)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void buildIndex(benchmark::State &state)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        state.PauseTiming();
        // A catalogue of an earlier version: no index at all.
        QSqlQuery q(f.catalogue.database());
        // Dropping the four index tables is untimed. The timed part opens a new catalogue on the
        // same file, and prepareSearch then builds the index from nothing, on every iteration.
        for (const char *table :
             {"RechercheNoms", "RechercheMots", "RechercheOrdre", "RechercheEtat"})
            q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        q.finish();
        state.ResumeTiming();
        quorv::Catalogue reopened;
        if (!reopened.open(f.file).ok() || !reopened.prepareSearch().ok())
            state.SkipWithError("no index built");
    }
}
BENCHMARK(buildIndex)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any benchmark runs, so the catalogue takes description text from the stored
    // RTF through this function.
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are the names Google Benchmark gives to the median of seven repetitions. The index
    // search should take at most a tenth of the scan's time, for the broad query and for the
    // narrow one.
    reporter.printRatios({{"searchTwoWords/repeats:7_median", "likeScanTwoWords/repeats:7_median"},
                          {"searchTwoWordsNarrow/repeats:7_median",
                           "likeScanTwoWords/repeats:7_median"}},
                         0.1);
    // Building the index may cost at most one and a half times reading every description.
    reporter.printRatios({{"buildIndex/iterations:1/repeats:7_median",
                           "readThroughPlainTextSink/iterations:1/repeats:7_median"}},
                         1.5);
    benchmark::Shutdown();
    // The fixture and its temporary catalogue are released only after the benchmark library has
    // shut down.
    theFixture.drop();
    return 0;
}
