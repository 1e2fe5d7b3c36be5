// A catalogue on a server that restarts, or stops answering without closing the
// connection: the next action after a restart goes on as if nothing happened, a
// silent server is given up after a time limit with a message in French, and the
// program stays responsive. The server is one of the test's own, on a Unix socket.
#include "../commands/command_scene.h"

#include "commands/live_refresh.h"
#include "main_window_parts.h"
#include "result_testing.h"
#include "store/catalogue_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace quorv;
using namespace quorv::testing;

namespace
{

constexpr int Patience = 60000;

// Stops (SIGSTOP) the server's main process and one of its sessions while it lives,
// and lets them go on (SIGCONT) at the end, whatever happens in between.
class Frozen
{
public:
    Frozen(const PrivateServer &server, qint64 session)
    {
        QFile pidFile(server.folder() + QStringLiteral("/data/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly))
            m_pids << pid_t(QString::fromLatin1(pidFile.readLine()).trimmed().toLongLong());
        m_pids << pid_t(session);
        for (const pid_t pid : m_pids)
            ok = pid > 0 && ::kill(pid, SIGSTOP) == 0 && ok;
    }
    ~Frozen()
    {
        for (const pid_t pid : m_pids)
            if (pid > 0)
                ::kill(pid, SIGCONT);
    }
    bool ok = true;

private:
    QList<pid_t> m_pids;
};

qint64 sessionOf(Catalogue &catalogue)
{
    QSqlQuery q(catalogue.database());
    return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toLongLong()
                                                                         : 0;
}

} // namespace

class TestServerOutages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void restartBetweenTwoActions_data();
    void restartBetweenTwoActions();
    void windowGoesOnAfterARestart();
    void silentServerIsGivenUp();

private:
    std::unique_ptr<PrivateServer> m_server;
};

void TestServerOutages::initTestCase()
{
    m_server = std::make_unique<PrivateServer>();
    QVERIFY2(m_server->ok, qPrintable(m_server->output));
    // The scenes' catalogues go on this test's own server.
    qputenv("QUORV_TEST_PG", m_server->folder().toLocal8Bit());
}

void TestServerOutages::restartBetweenTwoActions_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("a read after the restart is read again on a new connection") << false;
    QTest::newRow("a write after the restart, never begun, is made once") << true;
}

void TestServerOutages::restartBetweenTwoActions()
{
    QFETCH(bool, write);
    CatalogueFixture data;
    QVERIFY(data.opened);
    QVERIFY(data.character(QStringLiteral("ALDO"), QStringLiteral("DRAGONS")));

    QVERIFY2(m_server->halt(), qPrintable(m_server->output));
    QVERIFY2(m_server->resume(), qPrintable(m_server->output));

    if (write) {
        QUORV_VERIFY_OK(
            data.catalogue.addCharacter(QStringLiteral("BRUNE"), QStringLiteral("DRAGONS")));
        QCOMPARE(data.catalogue.characters()->size(), 2);
    } else {
        const Result<QList<CharacterRef>> characters = data.catalogue.characters();
        QUORV_VERIFY_OK(characters);
        QCOMPARE(characters->size(), 1);
    }
    QVERIFY(!data.catalogue.connectionBroken());
}

void TestServerOutages::windowGoesOnAfterARestart()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    fQUORV &f = s.showAldo();
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    QSignalSpy refreshed(f.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);

    QVERIFY2(m_server->halt(), qPrintable(m_server->output));
    QVERIFY2(m_server->resume(), qPrintable(m_server->output));

    // The window listens again once the server is back: a change made there shows.
    QUORV_VERIFY_OK(other.addCharacter(QStringLiteral("DORIAN"), Dragons));
    QTRY_VERIFY_WITH_TIMEOUT(s.names(1).contains(QStringLiteral("DORIAN")), Patience);
    QVERIFY(refreshed.count() >= 1);
    // And the user's next action goes on without a word about the restart.
    s.click(1, QStringLiteral("BRUNE"));
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("BRUNE"));
    QCOMPARE(ui(f).LS[0]->count(), 3);
}

void TestServerOutages::silentServerIsGivenUp()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    fQUORV &f = s.showAldo();
    const qint64 session = sessionOf(s.data.catalogue);
    QVERIFY(session > 0);
    {
        Frozen frozen(*m_server, session);
        QVERIFY(frozen.ok);
        // Choosing a character reads its spells from the silent server: given up at
        // its limit, give or take a moment, as the message says.
        QElapsedTimer waited;
        waited.start();
        s.click(1, QStringLiteral("BRUNE"));
        const qint64 seconds = waited.elapsed() / 1000;
        QVERIFY2(seconds >= 9 && seconds <= 15,
                 qPrintable(QStringLiteral("given up after %1 s").arg(seconds)));
        const ScriptedDialogs::Box box = s.onlyBox();
        QCOMPARE(box.kind, ScriptedDialogs::Kind::Error);
        QCOMPARE(box.text, QStringLiteral("Le catalogue «\u00A0%1\u00A0» : le serveur ne répond "
                                          "plus (QUORV a renoncé après 10 secondes d'attente) ; "
                                          "réessayez quand il répondra de nouveau.")
                               .arg(s.data.catalogue.path()));
        // The window goes on answering while the server stays silent, its watch
        // included, and shows what it showed.
        QTest::qWait(2 * CatalogueWatch::PollMilliseconds);
        QVERIFY(f.isVisible());
        QCOMPARE(s.names(1), QStringList({"ALDO", "BRUNE", "CÉLIA"}));
    }
    // Once the server answers again, so does the catalogue, at the next action.
    s.dialogs.shown.clear();
    s.click(1, QStringLiteral("ALDO"));
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(ui(f).LS[1]->count(), 2);
}

QTEST_MAIN(TestServerOutages)
#include "tst_server_outages.moc"
