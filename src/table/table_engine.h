#pragma once

#include "table/address_filter.h"
#include "table/share_content.h"
#include "table/share_page.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

class QTcpSocket;

namespace quorv
{
class Catalogue;
class CatalogueWatch;
} // namespace quorv

namespace quorv::table
{

// How much the server takes from its clients before it stops listening to them.
struct ServingLimits {
    qint64 bytesPerConnection = 32 * 1024; // a phone's requests are a few hundred bytes
    int connections = 128;
    int connectionsPerClient = 32;              // a few pages, each with its events
    int requestsBurst = 60;                     // requests a client may make at once,
    double requestsPerSecond = 4;               // then this many a second
    std::chrono::milliseconds idle{30000};      // a connection that completes no request is closed
    std::chrono::milliseconds heartbeat{20000}; // events' keep-alive
    int eventsPerShare = 64;
};

// Which clients may connect at all: those of the local network, or any client once
// the user has allowed it.
struct NetworkRule {
    bool anyNetwork = false;
    // What counts as the local network; tests name a loopback address an outside one
    // to play a client from elsewhere.
    bool (*isLocal)(const QHostAddress &address) = &isLocalNetwork;

    bool admits(const QHostAddress &client) const { return anyNetwork || isLocal(client); }
};

// Where clients connect: refuses clients that the network rule leaves out and
// clients beyond the limits before the HTTP server sees a byte of them, and cuts a
// connection that sends too much or that completes no request in time.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    // The rule and the limits are the engine's, read at each connection.
    GuardedTcpServer(const ServingLimits &limits, const NetworkRule &network,
                     QObject *parent = nullptr);
    // A request of this connection has been answered: it has the idle time again to
    // ask the next one.
    void answered(QTcpSocket *socket);
    // A connection now streaming events: no idle limit for it.
    void streaming(QTcpSocket *socket);
    // Closes the open connections of the clients that the network rule now leaves out.
    void closeRefused();

protected:
    void incomingConnection(qintptr handle) override;

private:
    const ServingLimits &m_limits;
    const NetworkRule &m_network;
    int m_open = 0;
    QHash<QHostAddress, int> m_perClient;
    QHash<QTcpSocket *, QHostAddress> m_clients;
};

class TableEngine;

class TableHttpServer final : public QAbstractHttpServer
{
public:
    explicit TableHttpServer(TableEngine &engine) : m_engine(engine) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    TableEngine &m_engine;
};

// The table's server and its shares, on a thread of their own: its own connection
// to the catalogue (which sees this program's changes as another program's), the
// watch of that catalogue, the HTTP server, and the pages of each share, made
// again when a change touches them.
class TableEngine : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        QString catalogue; // the catalogue's location, as Catalogue::open takes it
        quint16 port = 0;  // 0: any free port
        NetworkRule network;
        ServingLimits limits;
    };
    explicit TableEngine(Settings settings);
    ~TableEngine() override;

    // Opens the catalogue and listens; serving() or failed() tell how it went.
    void start();
    // Starts serving a subject under a new token; shareAdded() or shareFailed().
    void addShare(int id, const ShareSubject &subject);
    void removeShare(int id);
    // Lets clients from outside the local network in, or keeps them out again; keeping
    // them out closes the connections they have open.
    void setAnyNetwork(bool any);
    // Whether a client at this address may connect now, as far as its network goes.
    bool admits(const QHostAddress &client) const { return m_settings.network.admits(client); }

    // For the HTTP server.
    void answer(const QHttpServerRequest &request, QTcpSocket *socket,
                QHttpServerResponder &responder);
    void answered(QTcpSocket *socket)
    {
        if (m_tcp)
            m_tcp->answered(socket);
    }

signals:
    void serving(quint16 port);
    void failed(const QString &message);
    void shareAdded(int id, const QByteArray &token, const quorv::table::ShareSubject &subject,
                    int spells);
    void shareFailed(int id, const QString &message);
    // What a share shows has changed (its subject may have been renamed).
    void shareChanged(int id, const quorv::table::ShareSubject &subject, int spells);

private:
    struct Share {
        QByteArray token;
        ShareContent content;
        quint64 version = 1;
        QByteArray page;
        QByteArray contents;
        QList<QPointer<QTcpSocket>> listeners;
    };
    void changed(const QList<CatalogueChange> &changes);
    void refresh();
    void build(Share &share);
    void tell(Share &share, const QByteArray &event);
    void heartbeat();
    bool withinRate(const QHostAddress &client);
    Share *shareOf(QByteArrayView token);

    Settings m_settings;
    SharePage m_page;
    ShareReader m_reader;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<CatalogueWatch> m_watch;
    std::unique_ptr<TableHttpServer> m_http;
    QPointer<GuardedTcpServer> m_tcp;
    std::map<int, Share> m_shares;
    QList<CatalogueChange> m_pending;
    QTimer m_refresh{this}; // children: they move to the engine's thread with it
    QTimer m_heartbeat{this};
    struct Bucket {
        double tokens = 0;
        qint64 at = 0;
    };
    QHash<QHostAddress, Bucket> m_buckets;
};

} // namespace quorv::table
