#pragma once

// A catalogue kept on a PostgreSQL server: its address, the connection's settings,
// the schema and the server's refusals in words a user can act on. Only the store
// uses this; the rest of the program names a catalogue by a path or an address.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "store/result.h"

#include <optional>

namespace quorv::server
{

// postgresql://user@host:port/database. The host may be a socket folder written
// with %2F for its slashes; user, host and port may be left out (the server's defaults).
struct Address {
    QString user;
    QString host;
    int port = 0; // 0: the default port
    QString database;

    // The address as shown in messages (never holds a password: none is accepted).
    QString display() const;
};

// Whether the text names a server rather than a file.
bool isAddress(const QString &text);

// How an address is shown in messages: as display() when it reads, else as written
// but without anything that follows "user:".
QString shown(const QString &text);

// Reads an address, or says in French why it is none.
Result<Address> parseAddress(const QString &text);

// Adds a connection to the server, set up so that nothing waits long: connecting,
// a lost network and another user's locks all give up within seconds. The password
// is left to the client library (~/.pgpass, PGPASSFILE, PGPASSWORD).
QSqlDatabase addConnection(const Address &address, const QString &connectionName);

// Settings of each new session (a read-only one refuses every change).
Result<void> startSession(QSqlDatabase &db, bool readOnly);

// Checks that the database holds a catalogue, or, when `create` allows it, creates
// the schema in an empty database. A database holding other tables is left untouched.
Result<void> prepareSchema(QSqlDatabase &db, bool create);

// The server's refusal, or the lost connection, in words a user can act on.
QString describe(const QSqlError &error);

// Whether the error means the connection itself is gone.
bool connectionLost(const QSqlError &error);

// What the client library knows of the connection under db, without a statement:
// its socket (nullopt for a file or while closed), and whether it is known to be
// broken (also when there is none).
std::optional<int> socketOf(const QSqlDatabase &db);
// The server's process serving the connection, as pg_stat_activity names it.
std::optional<int> backendOf(const QSqlDatabase &db);
bool connectionBad(const QSqlDatabase &db);

// Whether the server named by the client library's parameters answers, asked away
// from any connection.
bool answers(const QByteArray &parameters);

} // namespace quorv::server
