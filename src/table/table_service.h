#pragma once

#include "table/share_content.h"
#include "table/table_engine.h"

#include <QObject>
#include <QThread>
#include <QUrl>

namespace quorv::table
{

// The table's server as the program's windows and command line see it: each
// share asked for gets its address once it is served. The serving happens on a
// thread of its own; the service ends it, and every share, when it is destroyed.
class TableService : public QObject
{
    Q_OBJECT
public:
    explicit TableService(TableEngine::Settings settings, QObject *parent = nullptr);
    ~TableService() override;

    // Asks for a share; shared() or shareFailed() answer with the id given here.
    int share(const ShareSubject &subject);
    void stop(int id);
    // Whether devices outside the local network are answered too. Off unless the
    // settings or the user turn it on; turned off, their open connections are closed.
    bool anyNetwork() const { return m_anyNetwork; }
    void setAnyNetwork(bool any);
    // Whether the server would now let a client at this address connect, as far as
    // its network goes (asks the server's thread, after every change sent to it, and
    // waits for its answer).
    bool admits(const QHostAddress &client) const;
    // The port served, once serving() was emitted.
    quint16 port() const { return m_port; }

    // The address of this computer that the local network knows it by (its first
    // private IPv4 address), else the loopback address.
    static QString networkHost();
    // A share's address for a host: http://HOST:PORT/t/TOKEN.
    static QUrl address(const QString &host, quint16 port, const QByteArray &token);

signals:
    void serving(quint16 port);
    void failed(const QString &message);
    void shared(int id, const QUrl &address, const quorv::table::ShareSubject &subject, int spells);
    void shareFailed(int id, const QString &message);
    void shareChanged(int id, const quorv::table::ShareSubject &subject, int spells);
    void anyNetworkChanged(bool any);

private:
    QThread m_thread;
    bool m_anyNetwork; // before the engine, which takes the settings it is read from
    TableEngine *m_engine;
    quint16 m_port = 0;
    int m_next = 0;
    QString m_host;
};

} // namespace quorv::table
