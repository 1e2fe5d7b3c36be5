// A catalogue on a server, where a connection may go at the worst moment: a long
// transaction goes on as long as the server answers each statement, and a commit
// whose answer was lost is settled from the change journal before anything is
// said, so that a change is never made twice.
#include "store/catalogue.h"
#include "store/sharing/game_source.h"
#include "store/sharing/game_transfer.h"

#include "../support/pg_server.h"
#include "../support/result_testing.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <vector>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorv;
using testing::ServerDatabase;

namespace
{

// Stands between the catalogue and the server's socket, passing every byte, until
// it sees the client send COMMIT: then it cuts the connection, having passed the
// COMMIT on to the server or not, and never passes the server's answer back.
class CommitCutter
{
public:
    CommitCutter(const QString &serverSocket, const QString &ownSocket, bool passCommit)
        : m_server(serverSocket.toLocal8Bit()), m_passCommit(passCommit)
    {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = ownSocket.toLocal8Bit();
        if (path.size() >= qsizetype(sizeof a.sun_path))
            return;
        std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
        ok = m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
             ::listen(m_listen, 8) == 0;
        if (ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~CommitCutter()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    bool ok = false;
    // Whether it looks for a COMMIT yet, and whether it has cut one.
    std::atomic<bool> armed{false};
    std::atomic<bool> cut{false};

private:
    int connectToServer() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, m_server.constData(), size_t(m_server.size()));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void serve()
    {
        struct Pair {
            int client, server;
        };
        std::vector<Pair> pairs;
        while (!m_quit) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
                continue;
            // The pairs polled: those there before this round's new one.
            const size_t polled = pairs.size();
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = connectToServer();
                if (client >= 0 && server >= 0)
                    pairs.push_back({client, server});
            }
            for (size_t i = 0; i < polled; ++i) {
                Pair &p = pairs[i];
                for (const bool fromClient : {true, false}) {
                    const pollfd &f = fds[1 + 2 * i + (fromClient ? 0 : 1)];
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR)) || p.client < 0)
                        continue;
                    char buffer[65536];
                    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
                    const bool commit = fromClient && armed && !cut &&
                                        QByteArray::fromRawData(buffer, n > 0 ? int(n) : 0)
                                            .contains("COMMIT");
                    if (n > 0 && (!commit || m_passCommit))
                        (void)::write(fromClient ? p.server : p.client, buffer, size_t(n));
                    if (n <= 0 || commit) {
                        cut = cut || commit;
                        ::close(p.client);
                        ::close(p.server);
                        p.client = p.server = -1;
                    }
                }
            }
            std::erase_if(pairs, [](const Pair &p) { return p.client < 0; });
        }
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    QByteArray m_server;
    bool m_passCommit;
    int m_listen = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// The folder of the server's socket and its port, read from a database's address
// (postgresql://user@%2Ffolder:port/database).
struct SocketAddress {
    QString folder;
    QString port;
    QString user;
    QString database;
};

SocketAddress socketAddressOf(const QString &url)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^postgresql://([^@]*)@([^:/]+):(\\d+)/(.*)$")).match(url);
    if (!m.hasMatch())
        return {};
    return {QUrl::fromPercentEncoding(m.captured(2).toLatin1()), m.captured(3), m.captured(1),
            m.captured(4)};
}

int spellsNamed(Catalogue &c, const QString &game, const QString &name)
{
    int count = 0;
    for (const SpellRef &s : c.spellsOfGame(game).valueOr({}))
        count += s.name == name;
    return count;
}

} // namespace

class TestServerJournal : public QObject
{
    Q_OBJECT
private slots:
    void commitWhoseAnswerIsLost_data();
    void commitWhoseAnswerIsLost();
    void longImportGoesOnWhileTheServerAnswers();
};

void TestServerJournal::commitWhoseAnswerIsLost_data()
{
    QTest::addColumn<bool>("serverGotCommit");
    QTest::newRow("the server committed: said done, and done once") << true;
    QTest::newRow("the commit never arrived: said not done, a retry makes it once") << false;
}

void TestServerJournal::commitWhoseAnswerIsLost()
{
    QFETCH(bool, serverGotCommit);
    ServerDatabase database;
    QVERIFY2(database.ok, qPrintable(database.error));
    const SocketAddress server = socketAddressOf(database.url);
    QVERIFY2(!server.folder.isEmpty(), qPrintable(database.url));
    {
        Catalogue setUp;
        QUORV_VERIFY_OK(setUp.open(database.url));
        QUORV_VERIFY_OK(setUp.addGame(QStringLiteral("DRAGONS"), QStringLiteral("{\\rtf1 v}")));
    }

    // The catalogue reaches the server through the cutter's socket, in a folder of its own.
    const QString folder = QStringLiteral("/tmp/quorv-cut-%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString socketName = QStringLiteral("/.s.PGSQL.") + server.port;
    CommitCutter cutter(server.folder + socketName, folder + socketName, serverGotCommit);
    QVERIFY(cutter.ok);
    const QString through =
        QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(server.user, QString::fromLatin1(QUrl::toPercentEncoding(folder)), server.port,
                 server.database);
    Catalogue c;
    QUORV_VERIFY_OK(c.open(through));
    const QString rtf = QStringLiteral("{\\rtf1 glace}");
    cutter.armed = true;
    const Result<int> added = c.addSpell(QStringLiteral("DRAGONS"), QStringLiteral("Éclair"), rtf);
    QVERIFY(cutter.cut);
    QCOMPARE(added.ok(), serverGotCommit);
    if (!added) {
        // What the user reads, and does: try again.
        QVERIFY2(added.message().startsWith(QStringLiteral("Le catalogue")),
                 qPrintable(added.message()));
        QUORV_VERIFY_OK(c.addSpell(QStringLiteral("DRAGONS"), QStringLiteral("Éclair"), rtf));
    }
    Catalogue seen;
    QUORV_VERIFY_OK(seen.open(database.url));
    QCOMPARE(spellsNamed(seen, QStringLiteral("DRAGONS"), QStringLiteral("Éclair")), 1);
    QDir(folder).removeRecursively();
}

void TestServerJournal::longImportGoesOnWhileTheServerAnswers()
{
    ServerDatabase database;
    QVERIFY2(database.ok, qPrintable(database.error));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("GRAND.quorv"));
    constexpr int Spells = 20000;
    {
        Catalogue source;
        QUORV_VERIFY_OK(source.open(file));
        QList<SpellRecord> spells;
        for (int i = 1; i <= Spells; ++i)
            spells.append({i, QStringLiteral("GRAND"), QStringLiteral("Sort %1").arg(i),
                           QStringLiteral("{\\rtf1 texte %1}").arg(i)});
        QUORV_VERIFY_OK(source.inTransaction([&]() -> Result<void> {
            for (const SpellRecord &spell : spells)
                if (Result<void> added = source.addNumberedSpell(spell); !added)
                    return added;
            return {};
        }));
    }
    Catalogue c;
    QUORV_VERIFY_OK(c.open(database.url));
    // Each statement is answered in a moment; the whole import takes far longer
    // than the limit given to a silent server. The limit leaves room for the pauses
    // of the program itself between two statements (the sanitizers' allocator
    // recycling freed memory can stop it for a second).
    const std::chrono::milliseconds limit{3000};
    c.setSilentServerLimit(limit);
    QElapsedTimer took;
    took.start();
    const Result<std::unique_ptr<GameSource>> source = openGameSource(file);
    QUORV_VERIFY_OK(source);
    const Result<ImportReport> report = importGame(**source, c, {.game = QStringLiteral("GRAND")});
    QUORV_VERIFY_OK(report);
    QCOMPARE(report->spellsAdded, Spells);
    QCOMPARE(*c.spellCount(), Spells);
    // What makes this import a test of the limit at all.
    QVERIFY2(took.elapsed() > limit.count(), qPrintable(QString::number(took.elapsed())));
}

QTEST_GUILESS_MAIN(TestServerJournal)
#include "tst_server_journal.moc"
