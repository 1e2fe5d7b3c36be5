#pragma once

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
    std::chrono::milliseconds idle{30000};      // a connection that asks nothing is closed
    std::chrono::milliseconds heartbeat{20000}; // events' keep-alive
    int eventsPerShare = 64;
};

// Where clients connect: refuses clients outside the local network (unless any is
// allowed) and beyond the limits before the HTTP server sees a byte of them, and
// cuts a connection that sends too much or nothing.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(const ServingLimits &limits, bool anyNetwork, QObject *parent = nullptr);
    // A connection now streaming events: no idle limit for it.
    void streaming(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    const ServingLimits &m_limits;
    bool m_anyNetwork;
    int m_open = 0;
    QHash<QHostAddress, int> m_perClient;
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
        bool anyNetwork = false;
        ServingLimits limits;
    };
    explicit TableEngine(Settings settings);
    ~TableEngine() override;

    // Opens the catalogue and listens; serving() or failed() tell how it went.
    void start();
    // Starts serving a subject under a new token; shareAdded() or shareFailed().
    void addShare(int id, const ShareSubject &subject);
    void removeShare(int id);

    // For the HTTP server.
    void answer(const QHttpServerRequest &request, QTcpSocket *socket,
                QHttpServerResponder &responder);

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
