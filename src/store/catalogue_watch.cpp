#include "store/catalogue_watch.h"

#include "store/catalogue.h"
#include "store/server/server.h"

#include <QMetaObject>
#include <QSqlDatabase>
#include <QVariant>

#include <algorithm>

namespace quorv
{

CatalogueWatch::CatalogueWatch(Catalogue &catalogue, QObject *parent)
    : QObject(parent), m_catalogue(catalogue)
{
    m_timer.setInterval(PollMilliseconds);
    // A coarse timer: a quarter second more or less is of no matter here, and lets
    // the system gather wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CatalogueWatch::tick);
    m_catalogue.setAfterReconnect([this] {
        m_subscribed = false;
        subscribe();
        // What was announced while the connection was down never came: the journal
        // holds it.
        readLater();
    });
}

CatalogueWatch::~CatalogueWatch()
{
    m_catalogue.setAfterReconnect({});
    if (m_subscribed && m_catalogue.isOpen())
        m_catalogue.database().driver()->unsubscribeFromNotification(Catalogue::changeChannel());
}

void CatalogueWatch::start()
{
    if (!m_catalogue.isOpen())
        return;
    if (m_catalogue.isServer())
        subscribe();
    if (m_seen < 0) {
        // Watching begins from what the window was filled with.
        const Result<qint64> end = m_catalogue.journalEnd();
        m_seen = end ? *end : 0;
    } else {
        // What was committed while paused.
        readLater();
    }
    tick();
    m_timer.start();
}

void CatalogueWatch::pause()
{
    m_timer.stop();
}

void CatalogueWatch::subscribe()
{
    if (m_subscribed)
        return;
    QSqlDriver *driver = m_catalogue.database().driver();
    if (!driver)
        return;
    // The driver is the same object for the life of the connection's name, and a
    // connection opened again keeps it: one connection of the signal is enough.
    connect(driver, &QSqlDriver::notification, this, &CatalogueWatch::notified,
            Qt::UniqueConnection);
    m_subscribed = driver->subscribeToNotification(Catalogue::changeChannel());
}

void CatalogueWatch::notified(const QString &channel, QSqlDriver::NotificationSource source,
                              const QVariant &payload)
{
    Q_UNUSED(payload);
    if (channel != Catalogue::changeChannel() || source == QSqlDriver::SelfSource)
        return;
    readLater();
}

void CatalogueWatch::readLater()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(this, &CatalogueWatch::readJournal, Qt::QueuedConnection);
}

void CatalogueWatch::catchUp()
{
    if (!m_catalogue.isOpen())
        return;
    if (!m_catalogue.isServer()) {
        // The counter is brought up to date too, so that the same changes are not
        // reported twice. A count that could not be read (another program is
        // writing) says nothing: the journal is read, the count kept for the tick.
        if (const std::optional<qint64> version = m_catalogue.dataVersion()) {
            const bool moved = m_version && *version != *m_version;
            m_version = version;
            if (!moved && m_seen >= 0)
                return;
        }
    }
    readJournal();
}

void CatalogueWatch::readJournal()
{
    m_readQueued = false;
    if (!m_catalogue.isOpen())
        return;
    if (!m_catalogue.keepsJournal()) {
        emit changed({CatalogueChange{}});
        return;
    }
    QList<CatalogueChange> changes;
    const qint64 from = std::max<qint64>(m_seen, 0);
    bool unknown = false;
    qint64 seen = from;
    // A few pages at a time: a window away for long catches up over several ticks.
    for (int page = 0; page < 5; ++page) {
        const Result<JournalRead> read = m_catalogue.readJournal(seen);
        if (!read) {
            // Not read: the next wake-up tries again from the same row.
            return;
        }
        unknown = unknown || read->unknown;
        changes += read->changes;
        seen = read->last;
        if (!read->more)
            break;
        if (page == 4)
            readLater();
    }
    // Woken, yet no row at all: a change that wrote none.
    if (seen == from)
        unknown = true;
    m_seen = seen;
    if (unknown)
        changes = {CatalogueChange{}};
    if (!changes.isEmpty())
        emit changed(changes);
}

void CatalogueWatch::tick()
{
    if (!m_catalogue.isServer()) {
        const std::optional<qint64> version = m_catalogue.dataVersion();
        if (!version)
            return;
        const bool moved = m_version && *m_version != *version;
        m_version = version;
        if (moved)
            readJournal();
        return;
    }

    if (!m_catalogue.connectionBroken())
        return;
    m_subscribed = false;
    // Connecting to a server that says nothing would hold the program for the
    // connection's time limit: whether it answers is asked on a thread of its own,
    // and the connection is opened again once it does.
    if (!m_serverBack.valid()) {
        const QByteArray parameters = m_catalogue.serverParameters().toUtf8();
        m_serverBack =
            std::async(std::launch::async, [parameters] { return server::answers(parameters); });
        return;
    }
    if (m_serverBack.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const bool back = m_serverBack.get();
    if (back)
        (void)m_catalogue.reconnect(); // subscribes and reports, through setAfterReconnect
}

} // namespace quorv
