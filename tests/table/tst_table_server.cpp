#include "table_fixture.h"

#include "table/table_engine.h"
#include "table/table_service.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace quorv;
using namespace quorv::table;

namespace
{

// A client of this computer; the tests' network rule counts only the first as local,
// the second stands for a device from elsewhere.
const QString Local = QStringLiteral("127.0.0.1");
const QString Outside = QStringLiteral("127.0.0.2");

bool onlyFirstLoopbackIsLocal(const QHostAddress &address)
{
    return address.isEqual(QHostAddress(Local), QHostAddress::TolerantConversion);
}

// Connects to the server from the address given (a loopback address of its own).
bool connectFrom(QTcpSocket &socket, const QString &from, quint16 port)
{
    if (!socket.bind(QHostAddress(from), 0))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

// How far to read an answer.
enum class Until {
    Head,   // its head (an answer to HEAD, the start of an event stream)
    Answer, // the whole answer, as its Content-Length gives it
};

bool complete(const QByteArray &answer, Until until)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    if (until == Until::Head)
        return true;
    for (const QByteArray &line : answer.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            return answer.size() - end - 4 >= line.mid(15).trimmed().toLongLong();
    return false; // no length: the answer ends with the connection
}

// Reads until an answer has come, the server closes the connection or the wait
// ends.
QByteArray readFrom(QTcpSocket &socket, Until until = Until::Answer, int waitMs = 5000)
{
    QByteArray answer;
    QDeadlineTimer deadline(waitMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired() &&
           !complete(answer, until)) {
        if (socket.waitForReadyRead(50))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

// Sends raw bytes and gives what came back: an answer, or nothing when the server
// closed the connection without one.
QByteArray exchange(quint16 port, const QByteArray &request, const QString &from = Local,
                    int waitMs = 5000)
{
    QTcpSocket socket;
    if (!connectFrom(socket, from, port))
        return "no connection";
    socket.write(request);
    return readFrom(socket, Until::Answer, waitMs);
}

QByteArray get(const QByteArray &path, const QByteArray &connection = "close")
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: " + connection + "\r\n\r\n";
}

// A HEAD request of exactly size bytes, padded with a header of its own.
QByteArray headOfSize(const QByteArray &path, int size)
{
    const QByteArray start = "HEAD " + path + " HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(std::max<qsizetype>(0, size - start.size() - end.size()), 'a') + end;
}

// Whether the server has closed this connection (the wait lets it be seen).
bool closedByServer(QTcpSocket &socket, int waitMs = 10000)
{
    return QTest::qWaitFor(
        [&socket] {
            socket.waitForReadyRead(10);
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
}

} // namespace

// The server's limits and what it follows, on a service of the program's own.
class TstTableServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("catalogue.mdb"));
        QVERIFY(table_fixture::makeCatalogue(m_path, 3));
    }

    void connectionsBeyondTheLimits_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("perClient");
        // Where each connection comes from (127.0.0.N), in the order they are made.
        QTest::addColumn<QList<int>>("clients");
        QTest::addColumn<QList<bool>>("kept");

        QTest::newRow("a third connection over two in all")
            << 2 << 32 << QList<int>{1, 2, 3} << QList<bool>{true, true, false};
        QTest::newRow("a client's third over two each, others still served")
            << 10 << 2 << QList<int>{1, 1, 1, 2, 2} << QList<bool>{true, true, false, true, true};
        QTest::newRow("the total counts every client")
            << 3 << 2 << QList<int>{1, 2, 1, 3, 2} << QList<bool>{true, true, true, false, false};
    }

    // A connection beyond a limit is closed as soon as it is made, without a word;
    // those within are served, and their places are free again once they close.
    void connectionsBeyondTheLimits()
    {
        QFETCH(int, connections);
        QFETCH(int, perClient);
        QFETCH(QList<int>, clients);
        QFETCH(QList<bool>, kept);
        ServingLimits limits;
        limits.connections = connections;
        limits.connectionsPerClient = perClient;
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const std::unique_ptr<TableService> owned(service);
        const QByteArray path = address.path().toLatin1();
        auto from = [](int client) { return QStringLiteral("127.0.0.%1").arg(client); };

        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int client : std::as_const(clients)) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*sockets.back(), from(client), service->port()));
        }
        for (qsizetype i = 0; i < qsizetype(sockets.size()); ++i) {
            if (kept[i])
                continue;
            QVERIFY2(closedByServer(*sockets[i]), qPrintable(QString::number(i)));
            QCOMPARE(sockets[i]->readAll(), QByteArray());
        }
        for (qsizetype i = 0; i < qsizetype(sockets.size()); ++i) {
            if (!kept[i])
                continue;
            QCOMPARE(sockets[i]->state(), QAbstractSocket::ConnectedState);
            sockets[i]->write(get(path));
            const QByteArray answer = readFrom(*sockets[i]);
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), qPrintable(QString::number(i)));
            sockets[i]->disconnectFromHost();
        }
        const int refused = clients[kept.indexOf(false)];
        QTRY_VERIFY_WITH_TIMEOUT(
            exchange(service->port(), get(path), from(refused)).startsWith("HTTP/1.1 200"), 10000);
    }

    void aConnectionThatAsksNothingIsClosed_data()
    {
        QTest::addColumn<QByteArray>("request"); // sent at once; PATH is the share's
        QTest::addColumn<QByteArray>("dribble"); // then sent a byte every 50 ms
        QTest::addColumn<QByteArray>("answer");  // what comes before the close

        QTest::newRow("a connection that sends nothing")
            << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("a request sent a byte at a time, never finished")
            << QByteArray("GET PATH HTTP/1.1\r\n") << QByteArray("X-Slow: ") + QByteArray(1000, 'a')
            << QByteArray();
        QTest::newRow("a connection kept alive after its answer")
            << get("PATH", "keep-alive") << QByteArray() << QByteArray("HTTP/1.1 200");
    }

    // The idle bound is the time a connection has to finish a request, from its
    // opening or from its last answer: a client that dribbles holds it no longer.
    void aConnectionThatAsksNothingIsClosed()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, dribble);
        QFETCH(QByteArray, answer);
        ServingLimits limits;
        limits.idle = std::chrono::milliseconds(300);
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const std::unique_ptr<TableService> owned(service);

        QTcpSocket socket;
        QVERIFY(connectFrom(socket, Local, service->port()));
        socket.write(request.replace("PATH", address.path().toLatin1()));
        qsizetype sent = 0;
        QTimer drip;
        drip.setInterval(50);
        connect(&drip, &QTimer::timeout, &socket, [&] {
            if (sent < dribble.size() && socket.state() == QAbstractSocket::ConnectedState)
                socket.write(dribble.mid(sent++, 1));
        });
        if (!dribble.isEmpty())
            drip.start();
        QVERIFY(closedByServer(socket));
        drip.stop();
        const QByteArray got = socket.readAll();
        if (answer.isEmpty())
            QCOMPARE(got, QByteArray());
        else
            QVERIFY2(got.startsWith(answer), got.left(40).constData());
    }

    // A page listening to its events asks nothing for a long while: the idle bound
    // leaves it open, while a silent connection made beside it is closed.
    void anEventStreamOutlastsTheIdleBound()
    {
        ServingLimits limits;
        limits.idle = std::chrono::milliseconds(300);
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const std::unique_ptr<TableService> owned(service);

        QTcpSocket silent;
        QTcpSocket events;
        QVERIFY(connectFrom(silent, Local, service->port()));
        QVERIFY(connectFrom(events, Local, service->port()));
        events.write(get(address.path().toLatin1() + "/events", "keep-alive"));
        QVERIFY(readFrom(events, Until::Head).startsWith("HTTP/1.1 200"));
        QVERIFY(closedByServer(silent));
        QTest::qWait(int(limits.idle.count()) * 2);
        events.waitForReadyRead(10);
        QCOMPARE(events.state(), QAbstractSocket::ConnectedState);
    }

    void sendingTooMuchIsCutOff_data()
    {
        QTest::addColumn<int>("size");     // of each request
        QTest::addColumn<int>("requests"); // one after the other on one connection
        QTest::addColumn<int>("answered");

        QTest::newRow("a request twice the bound") << 4096 << 1 << 0;
        QTest::newRow("a request one byte over the bound") << 2049 << 1 << 0;
        QTest::newRow("a request of the bound exactly") << 2048 << 1 << 1;
        QTest::newRow("small requests adding up past the bound") << 700 << 5 << 2;
    }

    // What a connection sends is counted from its opening: past the bound, it is cut
    // before the request is answered.
    void sendingTooMuchIsCutOff()
    {
        QFETCH(int, size);
        QFETCH(int, requests);
        QFETCH(int, answered);
        ServingLimits limits;
        limits.bytesPerConnection = 2048;
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const std::unique_ptr<TableService> owned(service);
        const QByteArray path = address.path().toLatin1();

        QTcpSocket socket;
        QVERIFY(connectFrom(socket, Local, service->port()));
        int served = 0;
        for (int i = 0; i < requests && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            const QByteArray request = headOfSize(path, size);
            QCOMPARE(request.size(), size);
            socket.write(request);
            const QByteArray answer = readFrom(socket, Until::Head);
            if (!answer.startsWith("HTTP/1.1 200"))
                break;
            ++served;
        }
        QCOMPARE(served, answered);
        if (answered < requests) {
            QVERIFY(closedByServer(socket));
            QCOMPARE(socket.readAll(), QByteArray());
        } else {
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        }
    }

    // Past its burst a client is answered 429 and its connection closed; another
    // client has an allowance of its own.
    void tooManyRequestsAreRefused()
    {
        ServingLimits limits;
        limits.requestsBurst = 3;
        limits.requestsPerSecond = 0.001;
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const std::unique_ptr<TableService> owned(service);
        const QByteArray path = address.path().toLatin1();
        for (int i = 0; i < 3; ++i)
            QVERIFY(exchange(service->port(), get(path)).startsWith("HTTP/1.1 200"));
        QTcpSocket socket;
        QVERIFY(connectFrom(socket, Local, service->port()));
        socket.write(get(path, "keep-alive"));
        QVERIFY(closedByServer(socket));
        const QByteArray refused = socket.readAll();
        QVERIFY2(refused.startsWith("HTTP/1.1 429"), refused.left(40).constData());
        QVERIFY(!refused.contains(table_fixture::kCharacter.toUtf8()));
        QVERIFY(exchange(service->port(), get(path), Outside).startsWith("HTTP/1.1 200"));
    }

    void whoIsAnswered_data()
    {
        QTest::addColumn<bool>("anyNetwork");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("served");

        QTest::newRow("the local network") << false << Local << true << true;
        QTest::newRow("outside, closed as it connects") << false << Outside << false << false;
        QTest::newRow("outside, its request unanswered") << false << Outside << true << false;
        QTest::newRow("outside, once allowed") << true << Outside << true << true;
        QTest::newRow("the local network, outside allowed") << true << Local << true << true;
    }

    // A client the network rule leaves out is closed as soon as it connects, before
    // it has asked anything: well before the idle bound.
    void whoIsAnswered()
    {
        QFETCH(bool, anyNetwork);
        QFETCH(QString, from);
        QFETCH(bool, sends);
        QFETCH(bool, served);
        ServingLimits limits;
        limits.idle = std::chrono::minutes(2);
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits, {anyNetwork, &onlyFirstLoopbackIsLocal});
        const std::unique_ptr<TableService> owned(service);
        QCOMPARE(service->anyNetwork(), anyNetwork);

        QTcpSocket socket;
        QVERIFY(connectFrom(socket, from, service->port()));
        if (sends)
            socket.write(get(address.path().toLatin1()));
        if (served) {
            QVERIFY(readFrom(socket).startsWith("HTTP/1.1 200"));
        } else {
            QVERIFY(closedByServer(socket));
            QCOMPARE(socket.readAll(), QByteArray());
        }
    }

    // The switch acts on the running server: outside clients are let in once it is
    // on, and their open connections, events too, are closed once it is off, while
    // the local network's stay.
    void switchingWhileServing()
    {
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, {}, {false, &onlyFirstLoopbackIsLocal});
        const std::unique_ptr<TableService> owned(service);
        const QByteArray path = address.path().toLatin1();
        QSignalSpy switched(service, &TableService::anyNetworkChanged);
        QCOMPARE(exchange(service->port(), get(path), Outside), QByteArray());
        QVERIFY(!service->admits(QHostAddress(Outside)));

        service->setAnyNetwork(true);
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched.last().at(0).toBool(), true);
        QVERIFY(service->admits(QHostAddress(Outside)));
        QTcpSocket page, events, local;
        QVERIFY(connectFrom(page, Outside, service->port()));
        QVERIFY(connectFrom(events, Outside, service->port()));
        QVERIFY(connectFrom(local, Local, service->port()));
        page.write(get(path, "keep-alive"));
        events.write(get(path + "/events", "keep-alive"));
        local.write(get(path, "keep-alive"));
        QVERIFY(readFrom(page).startsWith("HTTP/1.1 200"));
        QVERIFY(readFrom(events, Until::Head).startsWith("HTTP/1.1 200"));
        QVERIFY(readFrom(local).startsWith("HTTP/1.1 200"));

        service->setAnyNetwork(false);
        QCOMPARE(switched.size(), 2);
        QVERIFY(closedByServer(page));
        QVERIFY(closedByServer(events));
        QCOMPARE(local.state(), QAbstractSocket::ConnectedState);
        local.write(get(path));
        QVERIFY(readFrom(local).startsWith("HTTP/1.1 200"));
        QCOMPARE(exchange(service->port(), get(path), Outside), QByteArray());
        QVERIFY(!service->admits(QHostAddress(Outside)));
    }

    void aStoppedShareIsGone()
    {
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address);
        const QByteArray path = address.path().toLatin1();
        QVERIFY(exchange(service->port(), get(path)).startsWith("HTTP/1.1 200"));
        service->stop(id);
        QTRY_VERIFY_WITH_TIMEOUT(exchange(service->port(), get(path)).startsWith("HTTP/1.1 404"),
                                 10000);
        delete service;
    }

    void aRenamedCharacterIsFollowed()
    {
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address);
        QSignalSpy changed(service, &TableService::shareChanged);
        {
            Catalogue catalogue;
            QVERIFY(catalogue.open(m_path));
            QVERIFY(
                catalogue.renameCharacter(table_fixture::kCharacter, QStringLiteral("VIVIANE")));
        }
        QVERIFY(changed.wait(10000));
        QCOMPARE(changed.last().at(1).value<ShareSubject>().character, QStringLiteral("VIVIANE"));
        const QByteArray page = exchange(service->port(), get(address.path().toLatin1()));
        QVERIFY(page.contains("<h1>VIVIANE</h1>"));
        QVERIFY(page.contains("mot2a"));
        delete service;
        Catalogue catalogue;
        QVERIFY(catalogue.open(m_path));
        QVERIFY(catalogue.renameCharacter(QStringLiteral("VIVIANE"), table_fixture::kCharacter));
    }

private:
    // Serves MERLIN on a service of its own with these limits and network rule.
    void start(TableService *&service, int &id, QUrl &address, ServingLimits limits = {},
               NetworkRule network = {})
    {
        TableEngine::Settings settings;
        settings.catalogue = m_path;
        settings.limits = limits;
        settings.network = network;
        service = new TableService(settings, this);
        QSignalSpy shared(service, &TableService::shared);
        id = service->share({table_fixture::kGame, table_fixture::kCharacter});
        QVERIFY(shared.wait(10000));
        address = shared.first().at(1).toUrl();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TstTableServer)
#include "tst_table_server.moc"
