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

private:
    QThread m_thread;
    TableEngine *m_engine;
    quint16 m_port = 0;
    int m_next = 0;
    QString m_host;
};

} // namespace quorv::table
