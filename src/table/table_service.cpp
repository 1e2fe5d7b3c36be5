/*
 * Runs a TableEngine on a thread of its own and carries requests and answers between it and the
 * thread this service lives on. Requests (start, share, stop, setAnyNetwork) go to the engine as
 * queued calls, so each runs on the engine's thread in the order it was sent. admits() and the
 * destructor block until the engine's thread has run their call. The engine's signals come back
 * through connections whose context is this object, so the service's own signals are emitted on
 * its thread, and a share's address is built there from the host found at construction and the
 * port last served.
 */
#include "table/table_service.h"

#include "table/address_filter.h"

#include <QNetworkInterface>

namespace quorv::table
{

// Members are initialised in declaration order (m_thread, m_anyNetwork, m_engine), so m_anyNetwork
// reads the settings before they are moved into the engine.
TableService::TableService(TableEngine::Settings settings, QObject *parent)
    : QObject(parent), m_anyNetwork(settings.network.anyNetwork),
      m_engine(new TableEngine(std::move(settings))), m_host(networkHost())
{
    // Queued signals copy their arguments across threads, which needs the ShareSubject type
    // registered.
    qRegisterMetaType<quorv::table::ShareSubject>();
    m_thread.setObjectName(QStringLiteral("quorv-table"));
    // From here on the engine's slots and the functors invoked on it run on m_thread, not on the
    // caller's.
    m_engine->moveToThread(&m_thread);
    connect(m_engine, &TableEngine::serving, this, [this](quint16 port) {
        m_port = port;
        emit serving(port);
    });
    connect(m_engine, &TableEngine::failed, this, &TableService::failed);
    connect(m_engine, &TableEngine::shareAdded, this,
            [this](int id, const QByteArray &token, const ShareSubject &subject, int spells) {
                // The address uses m_port as it stands when this signal is delivered, which is the
                // port of the last serving() received, or 0 if none has come.
                emit shared(id, address(m_host, m_port, token), subject, spells);
            });
    connect(m_engine, &TableEngine::shareFailed, this, &TableService::shareFailed);
    connect(m_engine, &TableEngine::shareChanged, this, &TableService::shareChanged);
    m_thread.start();
    // Queued, so start runs on the engine's thread once its event loop is running.
    QMetaObject::invokeMethod(m_engine, &TableEngine::start, Qt::QueuedConnection);
}

TableService::~TableService()
{
    // The engine's catalogue connection and sockets belong to its thread: they go there.
    TableEngine *engine = std::exchange(m_engine, nullptr);
    // The delete is queued on the engine's thread and waited for; it has to come before quit(),
    // since a loop that has quit no longer runs queued calls and the wait would never end.
    QMetaObject::invokeMethod(
        engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

int TableService::share(const ShareSubject &subject)
{
    // Ids start at 1 and only grow; the id is returned before the engine has added the share.
    const int id = ++m_next;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, id, subject] { engine->addShare(id, subject); },
        Qt::QueuedConnection);
    return id;
}

void TableService::stop(int id)
{
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, id] { engine->removeShare(id); }, Qt::QueuedConnection);
}

void TableService::setAnyNetwork(bool any)
{
    // An unchanged value sends nothing and emits nothing.
    if (any == m_anyNetwork)
        return;
    // Stored at once, so anyNetwork() gives the new value even before the engine has applied it.
    m_anyNetwork = any;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, any] { engine->setAnyNetwork(any); }, Qt::QueuedConnection);
    emit anyNetworkChanged(any);
}

bool TableService::admits(const QHostAddress &client) const
{
    bool admitted = false;
    // Queued behind every call sent earlier, so the answer takes them into account; the caller
    // waits, which blocks forever if called from the engine's own thread.
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, client, &admitted] { admitted = engine->admits(client); },
        Qt::BlockingQueuedConnection);
    return admitted;
}

QString TableService::networkHost()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        // Interfaces that are down, not running or loopback are skipped; the first IPv4 address
        // that isLocalNetwork accepts wins.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() &&
                isLocalNetwork(ip))
                return ip.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QUrl TableService::address(const QString &host, quint16 port, const QByteArray &token)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/t/") + QString::fromLatin1(token));
    return url;
}

} // namespace quorv::table
