#include "table_fixture.h"

#include "table/table_engine.h"
#include "table/table_service.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace quorv;
using namespace quorv::table;

namespace
{

// Sends raw bytes and gives what came back once the server closed the connection
// or the wait ended.
QByteArray exchange(quint16 port, const QByteArray &request, int waitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline(waitMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(50))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer;
}

QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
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

    void sendingTooMuchIsCutOff()
    {
        ServingLimits limits;
        limits.bytesPerConnection = 2048;
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const QByteArray path = address.path().toLatin1();
        QVERIFY(exchange(service->port(), get(path)).startsWith("HTTP/1.1 200"));
        const QByteArray big =
            "GET " + path + " HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(4096, 'a') + "\r\n\r\n";
        const QByteArray answer = exchange(service->port(), big);
        QVERIFY2(answer.isEmpty(), answer.left(40).constData());
        delete service;
    }

    void tooManyRequestsAreRefused()
    {
        ServingLimits limits;
        limits.requestsBurst = 3;
        limits.requestsPerSecond = 0.001;
        TableService *service = nullptr;
        int id = 0;
        QUrl address;
        start(service, id, address, limits);
        const QByteArray path = address.path().toLatin1();
        for (int i = 0; i < 3; ++i)
            QVERIFY(exchange(service->port(), get(path)).startsWith("HTTP/1.1 200"));
        const QByteArray refused = exchange(service->port(), get(path));
        QVERIFY2(refused.startsWith("HTTP/1.1 429"), refused.left(40).constData());
        QVERIFY(!refused.contains(table_fixture::kCharacter.toUtf8()));
        delete service;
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
    // Serves MERLIN on a service of its own with these limits.
    void start(TableService *&service, int &id, QUrl &address, ServingLimits limits = {})
    {
        TableEngine::Settings settings;
        settings.catalogue = m_path;
        settings.limits = limits;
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
