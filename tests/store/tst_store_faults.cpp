// Faults that a catalogue meets on a real machine: another copy of QUORV on the
// same file, a read-only medium, a full disk, a program killed in the middle of
// a command. Each is played with real files, real processes and, where the
// machine allows it, a small file system mounted for the test.

#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/statements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

#include <sched.h>
#include <sys/mount.h>

using namespace quorv;
using quorv::testing::fileDigest;

namespace
{

// Runs SQL on a file through a connection of its own, outside the store.
class RawConnection
{
public:
    // Each instance gets its own connection name, raw-1, raw-2 and so on, so several can be open
    // at once in QSqlDatabase's registry.
    explicit RawConnection(const QString &path) : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // A failed open is not reported here; value() then returns an invalid QVariant and exec()
        // false.
        db.open();
    }
    ~RawConnection()
    {
        // The handle here is a temporary, so removeDatabase finds no copy of it still held in this
        // scope.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QVariant value(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // A failed statement or an empty result gives an invalid QVariant, whose empty text makes
        // the caller's comparison fail.
        if (!q.exec(text) || !q.next())
            return {};
        return q.value(0);
    }
    bool exec(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(text);
    }

private:
    QString m_name;
    static inline int s_count = 0;
};

// The worker program: another process on the same catalogue.
class Worker
{
public:
    explicit Worker(const QStringList &args)
    {
        // The program is the one the STORE_WORKER macro names; the first argument picks what it
        // does, as the tests use add, hold, rename and delete.
        m_process.setProgram(QStringLiteral(STORE_WORKER));
        m_process.setArguments(args);
        m_process.start();
    }
    ~Worker()
    {
        // A worker still running when its owner goes, after a failed check too, is killed and
        // reaped.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits for the worker to say `line`.
    bool waitFor(const QByteArray &line)
    {
        QElapsedTimer clock;
        clock.start();
        // Gives up after 60 seconds; lines other than `line` are read and dropped, so a later
        // waitFor sees only what follows.
        while (clock.elapsed() < 60000) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == line)
                    return true;
            }
            // A finished process with nothing left to read can no longer say the line.
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return false;
            // Waits at most 100 ms for more output before checking again.
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    bool finishedWell()
    {
        // True only for a normal exit with code 0 within 120 seconds; a crash or a timeout counts
        // as failure.
        return m_process.waitForFinished(120000) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void killNow()
    {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished();
    }
    // The worker's standard error, for the messages of failed checks.
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// A small tmpfs of our own, mounted in a mount namespace that only this test's
// thread sees, so that nothing outlives the test even when it crashes.
class SmallFileSystem
{
public:
    // Why no file system can be mounted here (not privileged), or empty.
    static QString unavailable()
    {
        // Computed once per process: unshare gives the calling thread a mount namespace of its
        // own, and making every mount under / private keeps later mounts from reaching the rest of
        // the machine. Later calls only return the stored reason.
        static const QString why = [] {
            if (unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("no mount namespace: %1").arg(qt_error_string(errno));
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("mounts not private: %1").arg(qt_error_string(errno));
            return QString();
        }();
        return why;
    }
    bool mountAt(const QString &dir, qint64 bytes)
    {
        // The tmpfs size limit in bytes; the tests give 4 << 20, which is 4 MiB.
        const QByteArray options = "size=" + QByteArray::number(bytes);
        // Mounted over the test's temporary folder, so the files made there from then on live in
        // the small file system.
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            return false;
        // Set only after a mount that worked, so the destructor unmounts only what was mounted.
        m_dir = dir;
        return true;
    }
    bool remountReadOnly()
    {
        // A remount keeps the files already written and makes the medium read-only under a
        // catalogue that exists.
        return ::mount(nullptr, QFile::encodeName(m_dir).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    ~SmallFileSystem()
    {
        if (!m_dir.isEmpty())
            umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }

private:
    QString m_dir;
};

// Fills the file system holding `dir` until it refuses one more byte.
bool fillDisk(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    // Whole 4096-byte blocks first, then single bytes, so not even one free byte is left; each
    // loop ends at the first failed write.
    const QByteArray block(4096, 'x');
    // Each write is flushed so the refusal shows at once rather than when QFile's buffer is
    // emptied later.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
    // True once the file could be opened, however much it then took.
    return true;
}

QString rtf(int i)
{
    // Descriptions long enough to take room in the file, numbered by i.
    return QStringLiteral("{\\rtf1\\ansi Description du sort %1, assez longue pour peser dans le "
                          "fichier comme une vraie description de sort.\\par}")
        .arg(i);
}

// A catalogue with one game of `spells` spells, two characters of that game
// and another game, written in one transaction.
bool makeCatalogue(const QString &path, int spells)
{
    Catalogue c;
    if (!c.open(path))
        return false;
    QSqlQuery q(c.database());
    // All of it goes through one inTransaction, and the function returns false when any step
    // fails.
    return c
        .inTransaction([&]() -> Result<void> {
            // A recursive query makes spells 1 to `spells` in one statement, named Sort 1, Sort 2
            // and so on, each with 150 random bytes written as 300 hex characters in its
            // description.
            if (!q.exec(QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO Quorv (Jeu, Nom, Description) SELECT "
                            "'DRAGONS', 'Sort ' || i, '{\\rtf1\\ansi ' || hex(randomblob(150)) "
                            "|| '\\par}' FROM n")
                            .arg(spells)))
                return Failure{q.lastError().text(), {}};
            // Both characters are added before either result is checked; the first failure ends
            // the transaction.
            for (const Result<void> &done :
                 {c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")),
                  c.addCharacter(QStringLiteral("BOROMIR"), QStringLiteral("DRAGONS"))})
                if (!done)
                    return done;
            // The game's number is not used beyond telling success from failure.
            if (Result<int> game = c.addGame(QStringLiteral("ELFES"), rtf(0)); !game)
                return game.failure();
            return c.addCharacter(QStringLiteral("LEGOLAS"), QStringLiteral("ELFES"));
        })
        .ok();
}

QString lockedMessage(const QString &path)
{
    // The expected text, with non-breaking spaces inside the French quotes, as the store has to
    // word it.
    return QStringLiteral(
               "Le catalogue «\u00A0%1\u00A0» : le fichier est verrouillé par un autre programme "
               "(une autre copie de QUORV, peut-être) ; réessayez dans un instant.")
        .arg(path);
}

QString fullMessage(const QString &path)
{
    return QStringLiteral("Le catalogue «\u00A0%1\u00A0» : le disque est plein, rien n'a été "
                          "changé ; libérez de la place, puis recommencez.")
        .arg(path);
}

// The whole content that a user sees, as one text to compare before and after.
QString contentOf(Catalogue &c)
{
    // Anything that cannot be read shows as an empty list or as ?, so the comparison fails rather
    // than the test crashing.
    QStringList lines;
    for (const QString &game : c.games().valueOr({})) {
        lines << QStringLiteral("jeu ") + game;
        for (const SpellRef &s : c.spellsOfGame(game).valueOr({})) {
            const auto spell = c.spell(s.num).valueOr(std::nullopt);
            lines << QStringLiteral("  %1 %2 %3")
                         .arg(s.num)
                         .arg(s.name, spell ? spell->description : QStringLiteral("?"));
        }
    }
    for (const CharacterRef &ch : c.characters().valueOr({}))
        lines << QStringLiteral("perso %1 %2 %3")
                     .arg(ch.name, ch.game,
                          c.chosenOf(ch.name).valueOr(std::nullopt).value_or(QStringLiteral("?")));
    return lines.join(QLatin1Char('\n'));
}

using Change = std::function<Result<void>(Catalogue &)>;

// A change that gives a number, as done or not.
Result<void> done(const Result<int> &result)
{
    // Keeps the failure and drops the number, so a change that gives a number fits the Change
    // type.
    if (!result)
        return result.failure();
    return {};
}

// Every change the program can ask of the store, by name.
const QList<QPair<const char *, Change>> &everyChange()
{
    // Built once; each change names things that makeCatalogue makes (DRAGONS, ELFES, ARWEN), and
    // the full-disk test checks that each one succeeds once there is room.
    static const QList<QPair<const char *, Change>> changes{
        {"new game", [](Catalogue &c) { return done(c.addGame("GOBELINS", rtf(0))); }},
        {"new character", [](Catalogue &c) { return c.addCharacter("GIMLI", "ELFES"); }},
        {"rename game", [](Catalogue &c) { return c.renameGame("DRAGONS", "WYVERNES"); }},
        {"rename character", [](Catalogue &c) { return c.renameCharacter("ARWEN", "ARAGORN"); }},
        {"delete game", [](Catalogue &c) { return c.deleteGame("DRAGONS"); }},
        {"delete character", [](Catalogue &c) { return c.deleteCharacter("ARWEN"); }},
        {"delete spell", [](Catalogue &c) { return c.deleteSpell(1); }},
        {"new spell",
         [](Catalogue &c) { return done(c.addSpell("DRAGONS", "Feu", rtf(1))); }},
        {"save spell", [](Catalogue &c) { return c.updateSpell(1, "DRAGONS", "Feu", rtf(2)); }},
        {"teach spell", [](Catalogue &c) { return c.setChosen("ARWEN", "0001,0002,"); }},
    };
    return changes;
}

// One row per change, naming it; the row holds its place in everyChange().
void addEveryChangeRows()
{
    // The row's name is the change's name and its data the change's index, read back with
    // everyChange()[change].
    QTest::addColumn<int>("change");
    for (int i = 0; i < everyChange().size(); ++i)
        QTest::newRow(everyChange()[i].first) << i;
}

} // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths locations to test folders rather than the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // Resetting the pointer deletes the temporary folder after each test function, with every
    // catalogue and filler in it.
    void cleanup() { m_dir.reset(); }

    void catalogueIsOneFileAtRest();
    void catalogueLeftInWalModeComesBackToOneFile();
    void twoCopiesWritingTogetherBothSucceed();
    void writeMeetingAShortLockWaitsAndSucceeds();
    void writeMeetingALongLockSaysSoAndChangesNothing();
    void readOnlyMediumOpensForReadingAndRefusesEveryChange_data();
    void readOnlyMediumOpensForReadingAndRefusesEveryChange();
    void fullDiskRefusesTheSaveAndKeepsTheCatalogue_data();
    void fullDiskRefusesTheSaveAndKeepsTheCatalogue();
    void fullCatalogueLimitRefusesTheSaveAndKeepsTheCatalogue();
    void engineErrorsAreSaidInFrench_data();
    void engineErrorsAreSaidInFrench();
    void dailyCopyOnANearlyFullDiskFailsAloneAndOnce();
    void killedDuringAGameCommandLeavesItWhollyDoneOrNot_data();
    void killedDuringAGameCommandLeavesItWhollyDoneOrNot();

private:
    QString path(const QString &name = QStringLiteral("quorv.mdb")) const
    {
        return m_dir->filePath(name);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStoreFaults::init()
{
    // A fresh folder for each test function and each row, so no catalogue or journal carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStoreFaults::catalogueIsOneFileAtRest()
{
    {
        Catalogue c;
        QVERIFY(c.open(path()));
        QVERIFY(c.addGame(QStringLiteral("DRAGONS"), rtf(0)));
        QVERIFY(c.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES")));
        // Journal mode delete, read through a second connection, makes SQLite remove its rollback
        // journal at each commit.
        QCOMPARE(RawConnection(path()).value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("delete"));
        // Between two changes, while the program runs, nothing but the catalogue either.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"quorv.mdb"});
    }
    // After the Catalogue is destroyed, still nothing but the catalogue file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"quorv.mdb"});
}

void TestStoreFaults::catalogueLeftInWalModeComesBackToOneFile()
{
    QVERIFY(makeCatalogue(path(), 10));
    {
        RawConnection other(path());
        // Another connection switches the file to WAL, a mode that SQLite keeps in the file
        // itself, before the catalogue opens it.
        QCOMPARE(other.value(QStringLiteral("PRAGMA journal_mode = WAL")).toString(),
                 QStringLiteral("wal"));
    }
    {
        Catalogue c;
        QUORV_VERIFY_OK(c.open(path()));
        QVERIFY(c.addCharacter(QStringLiteral("GIMLI"), QStringLiteral("ELFES")));
    }
    // Once the catalogue is closed, no -wal or -shm file is left, and the write made in between is
    // still there when the file is reopened.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"quorv.mdb"});
    Catalogue c;
    QVERIFY(c.open(path()));
    QVERIFY(c.characterExists(QStringLiteral("GIMLI")).valueOr(false));
}

void TestStoreFaults::twoCopiesWritingTogetherBothSucceed()
{
    QVERIFY(makeCatalogue(path(), 10));
    Catalogue mine;
    QVERIFY(mine.open(path()));
    const int before = *mine.spellCount();

    // Two helper processes each add 60 spells, one to DRAGONS and one to ELFES, while this process
    // adds 60 of its own.
    Worker first({QStringLiteral("add"), path(), QStringLiteral("DRAGONS"), QStringLiteral("60")});
    Worker second({QStringLiteral("add"), path(), QStringLiteral("ELFES"), QStringLiteral("60")});
    int mineAdded = 0;
    for (int i = 0; i < 60; ++i) {
        QUORV_VERIFY_OK(
            mine.addSpell(QStringLiteral("ELFES"), QStringLiteral("Mien %1").arg(i), rtf(i)));
        ++mineAdded;
        // Each round also replaces LEGOLAS's chosen list, so the last one written, 59, is the one
        // expected at the end.
        QUORV_VERIFY_OK(mine.setChosen(QStringLiteral("LEGOLAS"), QStringLiteral("%1,").arg(i)));
        // The 20 ms pauses spread this process's writes across the helpers' run.
        QThread::msleep(20);
    }
    QVERIFY2(first.finishedWell(), qPrintable(first.errors()));
    QVERIFY2(second.finishedWell(), qPrintable(second.errors()));

    // before + 180: 60 from each of the three writers, none lost or made twice.
    QCOMPARE(mine.spellCount(), before + 3 * 60);
    // makeCatalogue's 10 DRAGONS spells plus the first helper's 60.
    QCOMPARE(mine.spellsOfGame(QStringLiteral("DRAGONS"))->size(), 10 + 60);
    QCOMPARE(mine.chosenOf(QStringLiteral("LEGOLAS")).valueOr(std::nullopt).value_or(QString()),
             QStringLiteral("59,"));
    // Three writers at once must still leave an intact file.
    QCOMPARE(RawConnection(path()).value(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void TestStoreFaults::writeMeetingAShortLockWaitsAndSucceeds()
{
    QVERIFY(makeCatalogue(path(), 10));
    Catalogue c;
    QVERIFY(c.open(path()));
    // The helper takes the write lock and says locked; 400 here is a short hold, against 60000 in
    // the next test.
    Worker other({QStringLiteral("hold"), path(), QStringLiteral("400")});
    QVERIFY(other.waitFor("locked"));

    // The other copy holds the write lock now: this write waits for it.
    QUORV_VERIFY_OK(c.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES")));
    QVERIFY2(other.finishedWell(), qPrintable(other.errors()));
    // Games come back in name order, hence ELFES before WYVERNES.
    QCOMPARE(c.games(), (QStringList{"ELFES", "WYVERNES"}));
}

void TestStoreFaults::writeMeetingALongLockSaysSoAndChangesNothing()
{
    QVERIFY(makeCatalogue(path(), 10));
    Catalogue c;
    QVERIFY(c.open(path()));
    const QString before = contentOf(c);
    Worker other({QStringLiteral("hold"), path(), QStringLiteral("60000")});
    QVERIFY(other.waitFor("locked"));

    // An update and then an insert both meet the lock and must give the same French message.
    const Result<void> renamed = c.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES"));
    QVERIFY(!renamed);
    QCOMPARE(renamed.message(), lockedMessage(path()));
    const Result<int> added = c.addSpell(QStringLiteral("DRAGONS"), QStringLiteral("Feu"), rtf(1));
    QVERIFY(!added);
    QCOMPARE(added.message(), lockedMessage(path()));
    // Reading goes on while the other copy holds its lock.
    QCOMPARE(contentOf(c), before);

    // Once the other copy is gone, the same change goes through.
    other.killNow();
    // The rename that failed now succeeds on the same Catalogue, without reopening it.
    QUORV_VERIFY_OK(c.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES")));
    QCOMPARE(c.games(), (QStringList{"ELFES", "WYVERNES"}));
}

void TestStoreFaults::readOnlyMediumOpensForReadingAndRefusesEveryChange_data()
{
    addEveryChangeRows();
}

void TestStoreFaults::readOnlyMediumOpensForReadingAndRefusesEveryChange()
{
    QFETCH(int, change);
    // The first call of unavailable() runs unshare, so each mount by this test binary lands in
    // that one namespace.
    if (const QString why = SmallFileSystem::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SmallFileSystem medium;
    QVERIFY(medium.mountAt(m_dir->path(), 4 << 20));
    QVERIFY(makeCatalogue(path(), 20));
    // Made read-only only after the catalogue is written; its bytes are recorded after that.
    QVERIFY(medium.remountReadOnly());
    const QByteArray bytes = fileDigest(path());

    Catalogue c;
    // Opening succeeds on a read-only medium: reading is still allowed.
    QUORV_VERIFY_OK(c.open(path()));
    int hookRuns = 0;
    // Counts calls of the before-change hook; zero afterwards means each change was refused before
    // that hook ran.
    c.setBeforeChange([&hookRuns] { ++hookRuns; });
    QCOMPARE(c.readOnlyReason(), QStringLiteral("il se trouve sur un support en lecture seule"));
    const QString before = contentOf(c);
    // Checks the content was read at all, so the later comparison is not between two empty texts.
    QVERIFY(before.contains(QStringLiteral("perso ARWEN DRAGONS")));

    const Result<void> changed = everyChange()[change].second(c);
    QVERIFY(!changed);
    QCOMPARE(
        changed.message(),
        QStringLiteral("Modification impossible : le catalogue «\u00A0%1\u00A0» ne peut être que "
                       "consulté, car il se trouve sur un support en lecture seule.")
            .arg(path()));
    QCOMPARE(hookRuns, 0);
    QCOMPARE(contentOf(c), before);
    QCOMPARE(fileDigest(path()), bytes);
    // Not even a journal file was created beside the catalogue.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"quorv.mdb"});
}

void TestStoreFaults::fullDiskRefusesTheSaveAndKeepsTheCatalogue_data()
{
    addEveryChangeRows();
}

void TestStoreFaults::fullDiskRefusesTheSaveAndKeepsTheCatalogue()
{
    QFETCH(int, change);
    if (const QString why = SmallFileSystem::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SmallFileSystem disk;
    QVERIFY(disk.mountAt(m_dir->path(), 4 << 20));
    QVERIFY(makeCatalogue(path(), 2000));
    Catalogue c;
    QVERIFY(c.open(path()));
    const QString before = contentOf(c);
    // The filler takes every free byte left on the tmpfs.
    QVERIFY(fillDisk(path(QStringLiteral("remplissage"))));
    // Taken after filling, since the filler is a separate file and the catalogue's bytes are what
    // must stay.
    const QByteArray bytes = fileDigest(path());

    const Result<void> changed = everyChange()[change].second(c);
    QVERIFY(!changed);
    QCOMPARE(changed.message(), fullMessage(path()));
    QCOMPARE(contentOf(c), before);
    QCOMPARE(fileDigest(path()), bytes);
    // No rollback journal is left beside the catalogue after the refused change.
    QVERIFY(!QFile::exists(path() + QStringLiteral("-journal")));

    // With room again, the same change is written.
    QVERIFY(QFile::remove(path(QStringLiteral("remplissage"))));
    // The same change now succeeds, so the refusal came from the lack of room and not from the
    // change itself.
    QUORV_VERIFY_OK(everyChange()[change].second(c));
    QVERIFY(contentOf(c) != before);
    QCOMPARE(RawConnection(path()).value(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void TestStoreFaults::fullCatalogueLimitRefusesTheSaveAndKeepsTheCatalogue()
{
    // Where no file system can be mounted, SQLite's own page limit plays the full disk.
    QVERIFY(makeCatalogue(path(), 200));
    Catalogue c;
    QVERIFY(c.open(path()));
    const QString before = contentOf(c);
    QSqlQuery limit(c.database());
    QVERIFY(limit.exec(QStringLiteral("PRAGMA page_count")) && limit.next());
    const int pages = limit.value(0).toInt();
    // Capping max_page_count at the current page count stops the file from growing, so any change
    // that needs a new page fails as if the disk were full.
    QVERIFY(limit.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    limit.finish();
    const QByteArray bytes = fileDigest(path());

    // A description of 60000 characters needs new pages whatever free space the present ones hold.
    const Result<int> added =
        c.addSpell(QStringLiteral("DRAGONS"), QStringLiteral("Feu"),
                   QStringLiteral("{\\rtf1 %1}").arg(QString(60000, QLatin1Char('x'))));
    QVERIFY(!added);
    QCOMPARE(added.message(), fullMessage(path()));
    QCOMPARE(contentOf(c), before);
    QCOMPARE(fileDigest(path()), bytes);
}

void TestStoreFaults::engineErrorsAreSaidInFrench_data()
{
    QTest::addColumn<QString>("code"); // the engine's code, empty when the driver gives none
    QTest::addColumn<QString>("engineText");
    QTest::addColumn<QString>("said");
    const QString full = diskFullMessage();
    // Rows with a code and rows without one, where only the engine's text is left, must give the
    // same French words.
    QTest::newRow("disk full") << "13" << "database or disk is full" << full;
    QTest::newRow("disk full at a commit, without a code")
        << "" << "database or disk is full" << full;
    QTest::newRow("a write refused at a commit, without a code")
        << "" << "disk I/O error" << "le disque a refusé une lecture ou une écriture";
    QTest::newRow("an extended write error") << "778" << "disk I/O error"
                                             << "le disque a refusé une lecture ou une écriture";
    QTest::newRow("locked at a commit, without a code")
        << "" << "database is locked"
        << "le fichier est verrouillé par un autre programme (une autre copie de QUORV, "
           "peut-être) ; réessayez dans un instant";
    QTest::newRow("read-only at a commit, without a code")
        << "" << "attempt to write a readonly database" << "le fichier est en lecture seule";
}

// No English text of the engine in a French sentence where the engine said what it was.
void TestStoreFaults::engineErrorsAreSaidInFrench()
{
    QFETCH(QString, code);
    QFETCH(QString, engineText);
    QFETCH(QString, said);
    // An error shaped like a failed commit: driver text, engine text, type and code.
    const QSqlError error(QStringLiteral("Unable to commit transaction"), engineText,
                          QSqlError::TransactionError, code);
    QCOMPARE(describe(error), said);
    // The engine's English text must not be carried into the French words.
    QVERIFY(!describe(error).contains(engineText));
}

void TestStoreFaults::dailyCopyOnANearlyFullDiskFailsAloneAndOnce()
{
    if (const QString why = SmallFileSystem::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SmallFileSystem disk;
    QVERIFY(disk.mountAt(m_dir->path(), 4 << 20));
    QVERIFY(makeCatalogue(path(), 2000));
    Catalogue c;
    QVERIFY(c.open(path()));
    QStringList reports;
    // Each report of the daily copy is collected, so the test can check there is exactly one.
    DailyBackup backup(c, [&reports](const QString &m) { reports.append(m); });
    backup.install();
    // Room for the journal of a small change, not for a copy of the whole catalogue.
    const QString filler = path(QStringLiteral("remplissage"));
    QVERIFY(fillDisk(filler));
    // Cutting 96 KiB (98304 bytes) off the filled filler gives that much room back.
    QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - 96 * 1024));

    // Two changes, each expected to succeed, yet a single report: the copy fails once and is not
    // tried again on the second change.
    QUORV_VERIFY_OK(c.addCharacter(QStringLiteral("GIMLI"), QStringLiteral("ELFES")));
    QUORV_VERIFY_OK(c.renameCharacter(QStringLiteral("GIMLI"), QStringLiteral("GLOIN")));
    QCOMPARE(reports,
             QStringList{QStringLiteral(
                             "La sauvegarde du jour du catalogue n'a pas pu être faite "
                             "dans «\u00A0%1\u00A0» : le disque est plein. Le catalogue lui-même "
                             "n'est pas touché : vos modifications y sont enregistrées "
                             "comme d'habitude.")
                             .arg(path(QStringLiteral("sauvegardes")))});
    // The second change is in the catalogue despite the failed copy.
    QVERIFY(c.characterExists(QStringLiteral("GLOIN")).valueOr(false));
    // No copy cut short is left to take room or to be mistaken for a copy.
    QCOMPARE(QDir(path(QStringLiteral("sauvegardes"))).entryList(QDir::Files), QStringList{});
}

void TestStoreFaults::killedDuringAGameCommandLeavesItWhollyDoneOrNot_data()
{
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QString>("doneGames");
    QTest::addColumn<QString>("doneCharacters");
    QTest::newRow("rename a game of 10000 spells")
        << QStringList{"rename", "DRAGONS", "WYVERNES"} << "ELFES,WYVERNES"
        << "ARWEN:WYVERNES,BOROMIR:WYVERNES,LEGOLAS:ELFES";
    QTest::newRow("delete a game of 10000 spells") << QStringList{"delete", "DRAGONS"} << "ELFES"
                                                   << "LEGOLAS:ELFES";
}

void TestStoreFaults::killedDuringAGameCommandLeavesItWhollyDoneOrNot()
{
    QFETCH(QStringList, request);
    QFETCH(QString, doneGames);
    QFETCH(QString, doneCharacters);
    // The 10000-spell catalogue is built once as a model and copied before each run, so every run
    // starts from the same bytes.
    const QString model = path(QStringLiteral("modele.mdb"));
    QVERIFY(makeCatalogue(model, 10000));
    // What the games and characters read when the command did not happen; the rows give the done
    // states.
    const QString notDoneGames = QStringLiteral("DRAGONS,ELFES");
    const QString notDoneCharacters = QStringLiteral("ARWEN:DRAGONS,BOROMIR:DRAGONS,LEGOLAS:ELFES");

    qint64 commandMicroseconds = 0;
    // run(-1) times the whole command, from the helper's go to its done; run(n) kills the helper n
    // microseconds after go. It returns an empty string when all went as planned, the helper's
    // errors otherwise.
    auto run = [&](int killAfterMicroseconds) {
        QFile::remove(path());
        // A journal left by the previous kill is removed, so it cannot be applied to the fresh
        // copy.
        QFile::remove(path() + QStringLiteral("-journal"));
        QFile::copy(model, path());
        QStringList args = request;
        // The catalogue path goes after the command word, as in rename path DRAGONS WYVERNES.
        args.insert(1, path());
        Worker worker(args);
        if (!worker.waitFor("go"))
            return QStringLiteral("worker did not start: ") + worker.errors();
        if (killAfterMicroseconds < 0) {
            QElapsedTimer clock;
            clock.start();
            if (!worker.waitFor("done"))
                return worker.errors();
            // nsecsElapsed divided by 1000 gives microseconds.
            commandMicroseconds = clock.nsecsElapsed() / 1000;
            return worker.finishedWell() ? QString() : worker.errors();
        }
        QThread::usleep(ulong(killAfterMicroseconds));
        worker.killNow();
        return QString();
    };

    // How long the command takes here, then kills spread over that time and a little beyond.
    QCOMPARE(run(-1), QString());
    // Kills spread over 125% of the measured time: for a command of 800 ms, whole is 1000 ms and
    // the 12 steps kill at 0, 83, 166 and on to 916 ms, the last ones after the end.
    const qint64 whole = commandMicroseconds * 5 / 4;
    int hotJournals = 0, done = 0, notDone = 0;
    for (int step = 0; step < 12; ++step) {
        QCOMPARE(run(int(whole * step / 12)), QString());
        // A journal left after the kill means the kill fell inside the write; opening the file
        // next rolls it back.
        const bool interrupted = QFile::exists(path() + QStringLiteral("-journal"));

        Catalogue c;
        QUORV_VERIFY_OK(c.open(path()));
        const QString games = c.games().valueOr({}).join(QLatin1Char(','));
        QStringList characters;
        for (const CharacterRef &ch : c.characters().valueOr({}))
            characters << ch.name + QLatin1Char(':') + ch.game;
        const QString people = characters.join(QLatin1Char(','));
        const int spells = c.spellCount().valueOr(-1);
        // Either the whole command shows or none of it; a mixed state fails the comparisons of
        // either branch.
        if (games == doneGames) {
            ++done;
            QCOMPARE(people, doneCharacters);
            // A delete leaves only the ELFES game's one spell; a rename keeps all 10001.
            QCOMPARE(spells, request[0] == QLatin1String("delete") ? 1 : 10001);
        } else {
            ++notDone;
            QCOMPARE(games, notDoneGames);
            QCOMPARE(people, notDoneCharacters);
            QCOMPARE(spells, 10001);
            QCOMPARE(c.spellsOfGame(QStringLiteral("DRAGONS"))->size(), 10000);
        }
        hotJournals += interrupted ? 1 : 0;
        QCOMPARE(RawConnection(path()).value(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }
    qInfo("%d kills in the middle of the command, %d found it done, %d not done", hotJournals, done,
          notDone);
    // Only kills that left a journal test the middle of the command, so at least one is required.
    QVERIFY2(hotJournals > 0, "no kill fell in the middle of the command");
}

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_store_faults.moc"
