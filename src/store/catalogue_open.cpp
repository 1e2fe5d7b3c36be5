#include "store/catalogue.h"

#include "store/file_safety.h"
#include "store/locations.h"
#include "store/quoting.h"
#include "store/server/server.h"
#include "store/search/engine_statement.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <sqlite3.h>

#include <atomic>

namespace quorv
{

namespace
{

bool hasColumns(QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    const QSqlRecord record = db.record(table);
    for (const QString &c : columns)
        if (record.indexOf(c) < 0)
            return false;
    return true;
}

// One client library parameter, its value quoted as the library reads it.
QString parameter(const char *key, const QString &value)
{
    if (value.isEmpty())
        return QString(); // the client library's default
    QString quotedValue = value;
    quotedValue.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quotedValue.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("%1='%2' ").arg(QLatin1String(key), quotedValue);
}

// How long a statement waits for another program's turn on the file.
constexpr int kBusyMilliseconds = 5000;

} // namespace

Catalogue::Catalogue()
{
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("quorv-catalogue-%1").arg(++counter);
    m_dialect = &kFileDialect;
}

Catalogue::~Catalogue()
{
    // The queries of the connection, before the connection goes.
    m_dataVersion.reset();
    m_journalAppend.reset();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString Catalogue::defaultPath()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = QDir(programFolder).filePath(QStringLiteral("quorv.mdb"));
    // An installed copy keeps each user's catalogue in the user's data folder,
    // also when the administrator runs it.
    const bool installed = !installedShareFolder().isEmpty();
    if (!installed && (QFileInfo::exists(beside) || QFileInfo(programFolder).isWritable()))
        return beside;
    // The program's folder is not the user's to write.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("quorv/quorv.mdb"));
}

QSqlDatabase Catalogue::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool Catalogue::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

bool Catalogue::isServerLocation(const QString &location)
{
    return server::isAddress(location);
}

QString Catalogue::shownLocation(const QString &location)
{
    return server::isAddress(location) ? server::shown(location)
                                       : QFileInfo(location).absoluteFilePath();
}

bool Catalogue::mayRunAgain(const Statement &statement, const QSqlError &error)
{
    // A server that went away and came back (restarted, or the network dropped the
    // connection while the program was idle) is connected to again, and a read run
    // again at once: it changes nothing. A change is never run twice, since it may
    // have been done before the connection broke.
    if (!m_server || m_inTransaction || !statement.mayRunAgain || !server::connectionLost(error))
        return false;
    m_lost = true;
    return true;
}

QSqlDatabase Catalogue::connection()
{
    QSqlDatabase db = database();
    if (m_server && m_lost && !m_inTransaction) {
        // The server went away since the last statement: a new session, then the statement.
        m_journalAppend.reset();
        db.close();
        if (m_watchdog)
            m_watchdog->setSocket(-1);
        if (db.open() && server::startSession(db, m_readOnly).ok()) {
            m_lost = false;
            connectionOpened();
            if (m_afterReconnect)
                m_afterReconnect();
        }
    }
    return db;
}

void Catalogue::connectionOpened()
{
    if (const std::optional<int> socket = server::socketOf(database()); socket && m_watchdog)
        m_watchdog->setSocket(*socket);
    m_backend = server::backendOf(database()).value_or(0);
}

bool Catalogue::connectionBroken() const
{
    if (!m_server)
        return false;
    if (m_lost)
        return true;
    return server::connectionBad(database());
}

bool Catalogue::reconnect()
{
    if (!m_server || m_inTransaction)
        return isOpen();
    const ServerWatchdog::Guard watch(watchdog());
    m_lost = m_lost || connectionBroken();
    (void)connection();
    return !m_lost;
}

std::optional<qint64> Catalogue::dataVersion()
{
    if (m_server || !isOpen())
        return std::nullopt;
    // Read a few times a second while a window shows the catalogue: prepared once,
    // run again each time.
    if (!m_dataVersion) {
        m_dataVersion = std::make_unique<QSqlQuery>(database());
        m_dataVersion->setForwardOnly(true);
        if (!m_dataVersion->prepare(QStringLiteral("PRAGMA data_version"))) {
            m_dataVersion.reset();
            return std::nullopt;
        }
    }
    // Read under the file's shared lock: while another program writes (an import,
    // an index build), the read gives up at once rather than wait for its turn,
    // and the count is read again at the next tick.
    sqlite3 *engine = sqliteHandle(database());
    if (engine)
        sqlite3_busy_timeout(engine, 0);
    std::optional<qint64> version;
    if (m_dataVersion->exec() && m_dataVersion->next())
        version = m_dataVersion->value(0).toLongLong();
    const int code = engine && !version ? sqlite3_errcode(engine) & 0xff : SQLITE_OK;
    const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    m_dataVersion->finish();
    if (engine)
        sqlite3_busy_timeout(engine, kBusyMilliseconds);
    if (!version && !busy)
        m_dataVersion.reset(); // prepared afresh next time, should the connection have changed
    return version;
}

Result<void> Catalogue::openServer(const QString &address, OpenMode mode)
{
    const QString cannotOpen = QStringLiteral("Impossible d'ouvrir le catalogue");
    const Result<server::Address> parsed = server::parseAddress(address);
    if (!parsed) {
        m_path = server::shown(address);
        return failure(cannotOpen, parsed.message());
    }
    m_path = parsed->display();
    if (isOpen())
        return failure(cannotOpen, QStringLiteral("un catalogue est déjà ouvert"));

    QSqlDatabase db = server::addConnection(*parsed, m_connection);
    auto abandon = [&](const QString &reason) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return failure(cannotOpen, reason);
    };
    if (!db.open())
        return abandon(server::describe(db.lastError()));
    const bool readOnly = mode == OpenMode::ReadOnly;
    if (Result<void> started = server::startSession(db, readOnly); !started)
        return abandon(started.message());
    if (Result<void> prepared = server::prepareSchema(db, !readOnly); !prepared)
        return abandon(prepared.message());
    m_readOnly = readOnly;
    m_server = true;
    m_lost = false;
    m_dialect = &kServerDialect;
    m_watchdog = std::make_unique<ServerWatchdog>(SilentServerLimit);
    connectionOpened();
    if (Result<void> journal = openJournal(); !journal)
        return abandon(journal.message());
    m_serverParameters =
        parameter("host", parsed->host) +
        (parsed->port ? parameter("port", QString::number(parsed->port)) : QString()) +
        parameter("dbname", parsed->database) + parameter("user", parsed->user) +
        QStringLiteral("connect_timeout=5");
    return {};
}

Result<void> Catalogue::mayChange()
{
    if (!m_readOnlyReason.isEmpty())
        return Failure{QStringLiteral("Modification impossible : le catalogue %1 ne peut être que "
                                      "consulté, car %2.")
                           .arg(quotedPath(m_path), m_readOnlyReason),
                       m_readOnlyReason};
    if (m_beforeChange)
        m_beforeChange();
    return {};
}

Result<void> Catalogue::open(const QString &path, OpenMode mode)
{
    m_readOnlyReason.clear();
    m_location = path;
    m_openMode = mode;
    if (server::isAddress(path))
        return openServer(path, mode);
    m_path = QFileInfo(path).absoluteFilePath();
    if (isOpen())
        return failure(QStringLiteral("Impossible d'ouvrir le catalogue"),
                       QStringLiteral("un catalogue est déjà ouvert"));
    const bool creating = !QFileInfo(m_path).exists();
    bool readOnly = mode == OpenMode::ReadOnly;
    if (Result<void> checked = checkFile(creating, readOnly); !checked)
        return checked;
    return openFile(creating, readOnly);
}

// A file to open is checked first, with nothing written: only an SQLite file is
// opened, and one that cannot take changes is opened for reading.
Result<void> Catalogue::checkFile(bool creating, bool &readOnly)
{
    const QString cannotOpen = QStringLiteral("Impossible d'ouvrir le catalogue");
    const QFileInfo info(m_path);
    if (creating && readOnly)
        return failure(cannotOpen, QStringLiteral("le fichier n'existe pas"));
    if (creating) {
        if (!QDir().mkpath(info.absolutePath()))
            return failure(cannotOpen, QStringLiteral("son dossier ne peut pas être créé"));
        return {};
    }
    if (!info.isFile())
        return failure(cannotOpen, QStringLiteral("ce n'est pas un fichier"));
    // SQLite would happily turn an empty file into a database: it is not ours to write.
    if (info.size() == 0)
        return failure(cannotOpen,
                       QStringLiteral("le fichier est vide, ce n'est pas un catalogue"));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            cannotOpen,
            QStringLiteral("le fichier ne peut pas être lu (%1)").arg(file.errorString()));
    const QByteArray head = file.read(32);
    file.close();
    if (head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") ||
        head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB"))
        return failure(cannotOpen,
                       QStringLiteral("c'est une base Microsoft Access, d'un autre moteur de base "
                                      "de données ; QUORV lit les catalogues SQLite"));
    if (!head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return failure(cannotOpen,
                       QStringLiteral("ce fichier n'est pas une base de données SQLite"));
    m_readOnlyReason = quorv::readOnlyReason(m_path);
    if (readOnly && m_readOnlyReason.isEmpty())
        m_readOnlyReason = QStringLiteral("il est ouvert en lecture seule");
    readOnly = !m_readOnlyReason.isEmpty();
    return {};
}

// Opens the file's connection, then makes the schema in a new file or checks it in
// one that exists; a file made here is removed again when that fails.
Result<void> Catalogue::openFile(bool creating, bool readOnly)
{
    const QString cannotOpen = QStringLiteral("Impossible d'ouvrir le catalogue");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // A change that meets another copy's lock waits for it up to five seconds.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyMilliseconds);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    auto abandon = [&](const QString &why) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        if (creating)
            QFile::remove(m_path);
        return failure(cannotOpen, why);
    };
    if (!db.isOpen() && !db.open())
        return abandon(describe(db.lastError()));
    indexConnectionOpened(db);
    if (!readOnly) {
        // A rollback journal: at rest the catalogue is one file that users can copy.
        QSqlQuery journal(db);
        (void)journal.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    }

    if (creating) {
        if (!db.transaction())
            return abandon(describe(db.lastError()));
        for (const char *statement : sql::kSchema) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(statement))) {
                const QString why = describe(q.lastError());
                db.rollback();
                return abandon(why);
            }
        }
        if (!db.commit())
            return abandon(describe(db.lastError()));
        return openFileJournal(creating);
    }

    // Reading the schema never writes to the file.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return abandon(describe(probe.lastError()));
    probe.finish();
    if (!hasColumns(db, QStringLiteral("Quorv"), {"Num", "Jeu", "Nom", "Description"}) ||
        !hasColumns(db, QStringLiteral("Personnages"), {"Perso", "Jeu", "Choisis"}))
        return abandon(QStringLiteral("ce n'est pas un catalogue QUORV (les tables Quorv et "
                                      "Personnages n'y sont pas telles que QUORV les attend)"));
    return openFileJournal(creating);
}

Result<void> Catalogue::openFileJournal(bool creating)
{
    if (Result<void> journal = openJournal(); !journal) {
        // A file locked by another program for longer than the busy wait: it is
        // opened all the same, and gets its journal at a later opening.
        if (creating)
            return journal;
        m_journal = false;
    }
    return {};
}

} // namespace quorv
