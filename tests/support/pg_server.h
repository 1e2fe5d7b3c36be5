#pragma once

// Databases on the test suite's PostgreSQL server, and servers of a test's own.
// The suite's server is started by the CTest fixture (tests/support/pg_test_server);
// QUORV_TEST_PG names its folder, whose file "url" holds its address. A test program
// run with QUORV_TEST_PG set keeps its catalogue on that server. Header only.

#include "store/result.h"
#include "store/server/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <atomic>

#include <unistd.h>

namespace quorv::testing
{

// The folder of the suite's server; empty when the program runs without one.
inline QString serverFolder()
{
    return qEnvironmentVariable("QUORV_TEST_PG");
}

// Whether the catalogues under test live on a server rather than in files.
inline bool onServer()
{
    return !serverFolder().isEmpty();
}

// The address of the server whose folder is given, with the database left out.
inline QString serverUrlIn(const QString &folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("url")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString url = QString::fromUtf8(f.readAll()).trimmed();
    return url.left(url.lastIndexOf(QLatin1Char('/')) + 1);
}

// A raw connection to a database of a server, for the tests' own statements.
class RawServerConnection
{
public:
    RawServerConnection(const QString &url, const QString &connectionName) : m_name(connectionName)
    {
        const Result<server::Address> a = server::parseAddress(url);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!a) {
            error = a.message();
            return;
        }
        db.setHostName(a->host);
        db.setPort(a->port);
        db.setDatabaseName(a->database);
        db.setUserName(a->user);
        if (!db.open())
            error = db.lastError().text();
    }
    ~RawServerConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &text)
    {
        QSqlQuery q(db);
        if (q.exec(text))
            return true;
        error = q.lastError().text();
        return false;
    }
    QVariant value(const QString &text)
    {
        QSqlQuery q(db);
        if (!q.exec(text) || !q.next()) {
            error = q.lastError().text();
            return {};
        }
        return q.value(0);
    }

    QSqlDatabase db;
    QString error;

private:
    QString m_name;
};

// An empty database of its own on a server, dropped at the end.
class ServerDatabase
{
public:
    explicit ServerDatabase(const QString &serverUrl = serverUrlIn(serverFolder()))
        : m_server(serverUrl)
    {
        static std::atomic<int> counter{0};
        name =
            QStringLiteral("quorv_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        url = m_server + name;
        RawServerConnection admin(m_server + QStringLiteral("postgres"), adminConnection());
        ok = admin.error.isEmpty() &&
             admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name));
        error = admin.error;
    }
    ~ServerDatabase()
    {
        RawServerConnection admin(m_server + QStringLiteral("postgres"), adminConnection());
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QString name;
    QString url;
    bool ok = false;
    QString error;

private:
    static QString adminConnection()
    {
        static std::atomic<int> counter{0};
        return QStringLiteral("quorv-test-admin-%1").arg(++counter);
    }
    QString m_server;
};

// Makes every statement that changes a table fail with the message given, as the
// engine under test would refuse it.
inline bool refuseChanges(QSqlDatabase db, const QString &table, const QString &operation,
                          const QString &message = QStringLiteral("refusé par le test"))
{
    QSqlQuery q(db);
    if (onServer())
        return q.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql "
                                     "AS $$ BEGIN RAISE EXCEPTION '%1'; END $$")
                          .arg(message)) &&
               q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW "
                                     "EXECUTE FUNCTION refuse()")
                          .arg(operation, table));
    return q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 "
                                 "BEGIN SELECT RAISE(ABORT, '%3'); END")
                      .arg(operation, table, message));
}

// Waits, on a connection of its own, until a session of the database waits as
// described (for a lock, in pg_sleep...); false after about ten seconds.
inline bool waitForSession(const QString &url, const QString &condition)
{
    RawServerConnection watch(url, QStringLiteral("watch-%1").arg(quintptr(&url)));
    for (int i = 0; i < 200; ++i) {
        if (watch
                .value(
                    QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE %1").arg(condition))
                .toInt() > 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Makes each change of a character record sleep for 15 seconds, so that the
// characters' half of a game rename lingers while the server is made to go down.
inline bool lingerCharacterChanges(const QString &url)
{
    RawServerConnection raw(url, QStringLiteral("slow"));
    return raw.exec(QStringLiteral("CREATE FUNCTION lent() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$ BEGIN PERFORM pg_sleep(15); RETURN NEW; END $$")) &&
           raw.exec(QStringLiteral("CREATE TRIGGER lent BEFORE UPDATE ON Personnages "
                                   "FOR EACH ROW EXECUTE FUNCTION lent()"));
}

// A server of a test's own, which the test may stop and start again.
class PrivateServer
{
public:
    PrivateServer()
    {
        // The socket's path must stay short: a folder directly in /tmp.
        m_folder = QStringLiteral("/tmp/quorv-pg-own-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++counter());
        ok = run(QStringLiteral("start"));
    }
    ~PrivateServer() { run(QStringLiteral("stop")); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    QString url() const { return serverUrlIn(m_folder); }
    QString folder() const { return m_folder; }

    // Stops the server at once, as a machine that goes down would, or starts it again.
    bool halt()
    {
        return pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    bool resume() { return pgCtl({QStringLiteral("start")}); }

    bool ok = false;
    QString output;

private:
    static std::atomic<int> &counter()
    {
        static std::atomic<int> c{0};
        return c;
    }
    bool run(const QString &action)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QUORV_PG_SERVER_SCRIPT), {action, m_folder});
        const bool done = p.waitForFinished(120000);
        output = QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool pgCtl(QStringList arguments)
    {
        QFile bindir(QDir(m_folder).filePath(QStringLiteral("bindir")));
        if (!bindir.open(QIODevice::ReadOnly))
            return false;
        const QString pgCtl = QString::fromUtf8(bindir.readAll()).trimmed() + "/pg_ctl";
        QStringList command = {QStringLiteral("-D"), QDir(m_folder).filePath("data"),
                               QStringLiteral("-w"), QStringLiteral("-l"),
                               QDir(m_folder).filePath("server.log")};
        command += arguments;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (getuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), pgCtl} +
                        command);
        else
            p.start(pgCtl, command);
        const bool done = p.waitForFinished(60000);
        output = QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_folder;
};

} // namespace quorv::testing
