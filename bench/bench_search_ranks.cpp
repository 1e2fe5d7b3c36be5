// The search index of a catalogue file as it grows and as it is first built:
// importing a thousand spells whose names all fall at one place of the order (in
// the order of their names, against a baseline of the same spells in no order)
// into a catalogue of ten thousand spells, and the memory a whole build takes for
// a hundred thousand spells of about 2 KB of RTF each in ten games (measured in a
// child process, which builds the index of a catalogue written once and kept).
#include "ratio_reporter.h"
#include "search_catalogue.h"
#include "shared_fixture.h"

#include "richtext/rtf_bytes.h"
#include "store/catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace
{

constexpr int kImported = 1000;
constexpr int kLargeSpells = 100000;
const char *const kChildSwitch = "--index-build-child";

void dropIndex(quorv::Catalogue &catalogue)
{
    QSqlQuery q(catalogue.database());
    for (const char *table : {"RechercheNoms", "RechercheMots", "RechercheOrdre", "RechercheEtat"})
        q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
}

// A catalogue of ten thousand spells with its index, copied afresh for each import.
struct Fixture {
    QTemporaryDir dir;
    QString model, file;
    QList<quorv::SpellRecord> imported; // in the order of their names
    bool ok = false;

    Fixture()
    {
        model = dir.filePath(QStringLiteral("modele.mdb"));
        file = dir.filePath(QStringLiteral("quorv.mdb"));
        {
            quorv::Catalogue catalogue;
            quorv::Result<void> ready = catalogue.open(model);
            if (ready)
                ready = quorv::bench::fillSearchCatalogue(catalogue);
            if (ready)
                ready = catalogue.prepareSearch();
            if (!ready) {
                qWarning("%s", qPrintable(ready.message()));
                return;
            }
        }
        // Spells like the catalogue's, all named « Mmm 0000 » to « Mmm 0999 »: the
        // same two spells of the catalogue are their neighbours in the order.
        const QList<quorv::bench::SearchSpell> spells = quorv::bench::searchSpells();
        for (int i = 0; i < kImported; ++i)
            imported.append({quorv::bench::kSearchSpells + 1 + i, QStringLiteral("JEU 3"),
                             QStringLiteral("Mmm %1").arg(i, 4, 10, QLatin1Char('0')),
                             spells[i].description});
        ok = true;
    }
};

quorv::bench::SharedFixture<Fixture> theFixture;

// Imports the spells in one transaction, a few hundred at a time, as a game is imported.
void importInto(benchmark::State &state, const QList<quorv::SpellRecord> &spells)
{
    Fixture &f = theFixture.get();
    if (!f.ok)
        return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.file);
        if (!QFile::copy(f.model, f.file))
            return state.SkipWithError("the catalogue was not copied");
        quorv::Catalogue catalogue;
        if (!catalogue.open(f.file) || !catalogue.prepareSearch())
            return state.SkipWithError("no catalogue");
        state.ResumeTiming();
        const quorv::Result<void> imported = catalogue.inTransaction([&]() -> quorv::Result<void> {
            for (qsizetype at = 0; at < spells.size(); at += 200)
                if (quorv::Result<void> added = catalogue.addNumberedSpells(spells.mid(at, 200));
                    !added)
                    return added;
            return {};
        });
        if (!imported)
            return state.SkipWithError(qPrintable(imported.message()));
    }
}

void importInNameOrder(benchmark::State &state)
{
    importInto(state, theFixture.get().imported);
}
BENCHMARK(importInNameOrder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void importInNoOrder(benchmark::State &state)
{
    QList<quorv::SpellRecord> shuffled = theFixture.get().imported;
    QRandomGenerator random(1000);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    importInto(state, shuffled);
}
BENCHMARK(importInNoOrder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The catalogue of a hundred thousand spells, written once into a folder in
// memory and kept for the next runs (without its index).
QString largeCatalogue()
{
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = folder + QStringLiteral("/quorv-bench-100000-sorts.mdb");
    const QString done = path + QStringLiteral(".fait");
    if (QFile::exists(done))
        return path;
    QFile::remove(path);
    quorv::Catalogue catalogue;
    if (!catalogue.open(path))
        return {};
    const QList<quorv::bench::SearchSpell> spells = quorv::bench::searchSpells();
    const quorv::Result<void> filled = catalogue.inTransaction([&]() -> quorv::Result<void> {
        QList<quorv::SpellRecord> batch;
        for (int i = 0; i < kLargeSpells; ++i) {
            const quorv::bench::SearchSpell &s = spells[i % spells.size()];
            batch.append({i + 1, s.game, s.name + QStringLiteral(" %1").arg(i / spells.size()),
                          s.description});
            if (batch.size() == 1000) {
                if (quorv::Result<void> added = catalogue.addNumberedSpells(batch); !added)
                    return added;
                batch.clear();
            }
        }
        return {};
    });
    if (!filled) {
        qWarning("%s", qPrintable(filled.message()));
        return {};
    }
    QFile mark(done);
    if (!mark.open(QIODevice::WriteOnly))
        return {};
    return path;
}

// A line of the process's own memory figures (kilobytes): VmRSS now, VmHWM at
// its peak. Unlike getrusage's peak, they are the process's own since it started
// this program, not those of the process it was forked from.
qint64 memoryKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The child: the catalogue opened as at start-up, its index dropped, then built.
// Prints the memory in use before the build, the peak of the whole process and
// the peak during the build alone (kilobytes, the peak set back to what is in use
// before the build), and the build's time (milliseconds).
int buildInChild(const QString &path)
{
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
    quorv::Catalogue catalogue;
    if (!catalogue.open(path))
        return 2;
    dropIndex(catalogue);
    const qint64 peakBefore = memoryKilobytes("VmHWM");
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    const qint64 before = memoryKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    if (!catalogue.prepareSearch())
        return 3;
    const qint64 elapsed = timer.elapsed();
    const qint64 peakDuring = memoryKilobytes("VmHWM");
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(before),
                static_cast<long long>(std::max(peakBefore, peakDuring)),
                static_cast<long long>(peakDuring), static_cast<long long>(elapsed));
    return 0;
}

double peakMegabytes = 0, buildMegabytes = 0;

void indexBuildPeakMemory(benchmark::State &state)
{
    const QString path = largeCatalogue();
    if (path.isEmpty())
        return state.SkipWithError("no catalogue of a hundred thousand spells");
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildSwitch), path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            return state.SkipWithError("the child did not build the index");
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 4)
            return state.SkipWithError("the child said nothing");
        peakMegabytes = figures[1].toDouble() / 1024;
        buildMegabytes = (figures[2].toDouble() - figures[0].toDouble()) / 1024;
        state.SetIterationTime(figures[3].toDouble() / 1000);
        state.counters["peakMB"] = peakMegabytes;
        state.counters["buildMB"] = buildMegabytes;
    }
}
BENCHMARK(indexBuildPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kChildSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return buildInChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    quorv::Catalogue::setDescriptionText(quorv::plainTextOfStoredRtf);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"importInNameOrder/iterations:1/repeats:7_median",
                           "importInNoOrder/iterations:1/repeats:7_median"}},
                         1.5);
    if (peakMegabytes > 0)
        std::printf("\nIndex build of %d spells: peak memory of the process %.1f MB, the build's "
                    "own %.1f MB above what was in use before it (goal <= 150 MB: %s)\n",
                    kLargeSpells, peakMegabytes, buildMegabytes,
                    peakMegabytes <= 150 ? "goal met" : "goal missed");
    benchmark::Shutdown();
    theFixture.drop();
    return 0;
}
