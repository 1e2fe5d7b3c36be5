/*
 * Each test builds a source catalogue file with makeSource, takes a digest of the receiving file,
 * and hands the transfer to runStopped. runStopped runs the transfer on a CatalogueWorker and
 * calls stop() from the work's own progress callback once the row's point is reached, then waits
 * for the worker's completion callback. A stopped row must fail with its stopped flag set and
 * leave the digest unchanged, while the Never row checks the counts of a finished transfer. The
 * whole case is skipped when the store runs on a server, since only a file's bytes can be
 * compared.
 */
#include "store/catalogue.h"
#include "store/catalogue_copy.h"
#include "store/catalogue_worker.h"
#include "store/chosen_list.h"
#include "store/quoting.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include "../support/catalogue_fixture.h"
#include "../support/file_digest.h"
#include "../support/result_testing.h"

#include <QTest>

#include <atomic>
#include <optional>

// A game imported, or a whole catalogue copied, on a worker with its own connection,
// and stopped: at its start, in its middle, or just before its commit, the receiving
// catalogue is byte for byte as it was; left alone, the work is done.

using namespace quorv;
using quorv::testing::CatalogueFixture;

namespace
{

// Sets the stop points below: InTheMiddle stops once progress reaches 250, JustBeforeTheEnd once
// it reaches 500.
constexpr int kSpells = 500;

// A catalogue file of one game of kSpells spells and a few characters who know some.
bool makeSource(const QString &path)
{
    Catalogue c;
    // Any failing step returns false, so the caller's QVERIFY ends the test before a transfer
    // runs.
    if (!c.open(path))
        return false;
    QList<SpellRecord> many;
    // Names are zero-padded to four digits, Sort 0001 to Sort 0500.
    for (int i = 1; i <= kSpells; ++i)
        many.append({i, QStringLiteral("GRAND"),
                     QStringLiteral("Sort %1").arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("{\\rtf1 texte %1}").arg(i)});
    // Numbered spells keep the numbers 1 to kSpells, which the chosen lists below refer to.
    if (!c.addNumberedSpells(many))
        return false;
    // Each of the three characters gets the chosen list of spells 1, 2 and kSpells.
    for (const char *name : {"ALBA", "BRAN", "CIAN"})
        if (!c.addCharacterRecord({QString::fromLatin1(name), QStringLiteral("GRAND"),
                                   buildChosenList({1, 2, kSpells})}))
            return false;
    return true;
}

// Where runStopped calls stop(): before the work begins, at half of kSpells, at kSpells, or not at
// all.
enum class Stop { AtStart, InTheMiddle, JustBeforeTheEnd, Never };

// Shared by both _data functions, so import and copy are played against the same four rows.
void stopRows()
{
    QTest::addColumn<Stop>("stop");
    QTest::newRow("stopped at the start") << Stop::AtStart;
    QTest::newRow("stopped in the middle") << Stop::InTheMiddle;
    QTest::newRow("stopped just before the end") << Stop::JustBeforeTheEnd;
    QTest::newRow("not stopped") << Stop::Never;
}

// Runs work on a worker over `location`, stopping it where asked: the progress the
// work tells says how far it is (the last step tells kSpells).
template <typename T>
std::optional<Result<T>>
runStopped(Catalogue &like, Stop stop, int &lastDone,
           const std::function<Result<T>(Catalogue &, const CatalogueWorker::Progress &)> &work)
{
    // The worker is built from the receiving catalogue, but the work is handed the worker's own
    // Catalogue c.
    CatalogueWorker worker(like);
    std::optional<Result<T>> ended;
    // Written by the progress callback on the worker's thread and read here after the end, hence
    // atomic; -1 means progress was never reported.
    std::atomic<int> last{-1};
    const bool started = worker.start<T>(
        [&](Catalogue &c, const CatalogueWorker::Progress &) -> Result<T> {
            // AtStart stops before the work has done anything, so the work itself has to notice
            // the stop and fail.
            if (stop == Stop::AtStart)
                worker.stop();
            // The worker's own progress argument is dropped and replaced by this one, which
            // records the last count and triggers the later stops; the total is not used.
            return work(c, [&](int done, int) {
                last = done;
                // With kSpells 500, the middle row stops on the first report of 250 or more, and
                // JustBeforeTheEnd only on the report of 500, once every spell is written.
                if ((stop == Stop::InTheMiddle && done >= kSpells / 2) ||
                    (stop == Stop::JustBeforeTheEnd && done >= kSpells))
                    worker.stop();
            });
        },
        {}, [&](Result<T> result) { ended.emplace(std::move(result)); });
    // A worker that does not start gives nullopt, which the caller's QVERIFY(ended) turns into a
    // failure.
    if (!started)
        return std::nullopt;
    // qWaitFor processes events while it waits, up to 240 seconds; a timeout also gives nullopt.
    if (!QTest::qWaitFor([&] { return ended.has_value(); }, 240000))
        return std::nullopt;
    // Copied only once the work has ended, so lastDone holds the last count the work reported.
    lastDone = last;
    return ended;
}

} // namespace

// Lets Stop be a QTest column type read back with QFETCH.
Q_DECLARE_METATYPE(Stop)

class TestStoppedTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Digests compare a file's bytes, so the whole case is skipped when the catalogue is on a
        // server.
        if (testing::onServer())
            QSKIP("a file's bytes");
        QStandardPaths::setTestModeEnabled(true);
    }

    void stoppedImport_data() { stopRows(); }
    void stoppedImport()
    {
        QFETCH(Stop, stop);
        // The fixture's catalogue already holds game ALDO with one spell and a character ALBA, so
        // an imported ALBA collides with it.
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.spell(QStringLiteral("ALDO"), QStringLiteral("Boule de feu")));
        QVERIFY(f.character(QStringLiteral("ALBA"), QStringLiteral("ALDO")));
        const QString source = f.dir.filePath(QStringLiteral("source.mdb"));
        QVERIFY(makeSource(source));
        const QByteArray before = testing::fileDigest(f.location);

        int lastDone = -1;
        const std::optional<Result<ImportReport>> ended = runStopped<ImportReport>(
            f.catalogue, stop, lastDone,
            [&](Catalogue &c, const CatalogueWorker::Progress &progress) -> Result<ImportReport> {
                // The source is read on the worker's thread too.
                Result<std::unique_ptr<GameSource>> from = openGameSource(source, c.path());
                if (!from)
                    return from.failure();
                // The progress passed here is runStopped's, so each spell imported drives the stop
                // check.
                return importGame(**from, c, {.game = QStringLiteral("GRAND")}, progress);
            });
        QVERIFY(ended);
        if (stop == Stop::Never) {
            QUORV_VERIFY_OK(*ended);
            QCOMPARE((*ended)->spellsAdded, kSpells);
            QCOMPARE((*ended)->charactersRenamed, 1); // ALBA exists in ALDO
            // The 500 imported spells plus the fixture's one: 501.
            QCOMPARE(f.catalogue.spellCount().valueOr(-1), kSpells + 1);
            return;
        }
        QVERIFY(!*ended);
        // Any failure is not enough: it has to carry the stopped flag.
        QVERIFY(ended->failure().stopped);
        QVERIFY2(ended->message().startsWith(
                     QStringLiteral("Le jeu %1 n'a pas été importé ; le catalogue n'a pas changé.")
                         .arg(quoted(QStringLiteral("GRAND")))),
                 qPrintable(ended->message()));
        // The middle stop landed in 250 to 499: after the threshold, before the last step.
        if (stop == Stop::InTheMiddle)
            QVERIFY(lastDone >= kSpells / 2 && lastDone < kSpells);
        if (stop == Stop::JustBeforeTheEnd)
            QCOMPARE(lastDone, kSpells);
        // The receiving file has the same bytes as before the run, and ALDO is still its only
        // game.
        QCOMPARE(testing::fileDigest(f.location), before);
        QCOMPARE(f.catalogue.games().valueOr({}), QStringList{"ALDO"});
    }

    void stoppedCopy_data() { stopRows(); }
    void stoppedCopy()
    {
        QFETCH(Stop, stop);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.mdb"));
        QVERIFY(makeSource(source));
        const QString target = dir.filePath(QStringLiteral("copie.mdb"));
        Catalogue to;
        QUORV_VERIFY_OK(to.open(target));
        // The target was created by open() just above, so the digest is that of an empty
        // catalogue.
        const QByteArray before = testing::fileDigest(target);

        int lastDone = -1;
        const std::optional<Result<CopyCount>> ended = runStopped<CopyCount>(
            to, stop, lastDone,
            [&](Catalogue &c, const CatalogueWorker::Progress &progress) -> Result<CopyCount> {
                Catalogue from;
                // The source is opened read-only inside the work, on the worker's thread.
                if (Result<void> opened = from.open(source, Catalogue::OpenMode::ReadOnly); !opened)
                    return opened.failure();
                return copyCatalogue(from, c, progress);
            });
        QVERIFY(ended);
        if (stop == Stop::Never) {
            QUORV_VERIFY_OK(*ended);
            QCOMPARE((*ended)->spells, kSpells);
            // The three characters that makeSource adds: ALBA, BRAN and CIAN.
            QCOMPARE((*ended)->characters, 3);
            QCOMPARE(to.spellCount().valueOr(-1), kSpells);
            return;
        }
        QVERIFY(!*ended);
        QVERIFY(ended->failure().stopped);
        if (stop == Stop::InTheMiddle)
            QVERIFY(lastDone >= kSpells / 2 && lastDone < kSpells);
        if (stop == Stop::JustBeforeTheEnd)
            QCOMPARE(lastDone, kSpells);
        // The copy left the target byte for byte as it was, and still empty.
        QCOMPARE(testing::fileDigest(target), before);
        QCOMPARE(to.isEmpty().valueOr(false), true);
    }
};

QTEST_GUILESS_MAIN(TestStoppedTransfers)
#include "tst_stopped_transfers.moc"
