#pragma once

#include "store/catalogue_change.h"

#include <QObject>
#include <QSqlDriver>
#include <QTimer>

#include <future>
#include <optional>

namespace quorv
{

class Catalogue;

// Tells what other programs committed to the catalogue, change by change, in the
// order they were committed: from the catalogue's change journal, read from the
// last row seen whenever something wakes the watch. On a server the wake-up is the
// notification each write sends with its commit; a connection lost while idle is
// noticed without a statement and, once the server answers again, opened afresh,
// and the journal tells what happened meanwhile. On a file it is the file's change
// counter, read a few times a second (a read of a counter, no table).
// A change that left no journal row (an earlier version of the program, a hand-made
// edit), or rows trimmed before they were read, is reported as Everything.
// The program's own changes are never reported: its commands show them already.
class CatalogueWatch : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueWatch(Catalogue &catalogue, QObject *parent = nullptr);
    ~CatalogueWatch() override;

    // Watching starts and pauses with the window that shows the catalogue; a change
    // committed while paused is reported on the next start.
    void start();
    void pause();
    bool isWatching() const { return m_timer.isActive(); }

    // How often the file's counter (and the server connection's state) is looked at.
    static constexpr int PollMilliseconds = 250;

signals:
    // Other programs committed these changes, in this order. Always delivered from
    // the event loop, never in the middle of a catalogue operation.
    void changed(const QList<quorv::CatalogueChange> &changes);

private:
    void tick();
    void subscribe();
    void notified(const QString &channel, QSqlDriver::NotificationSource source,
                  const QVariant &payload);
    // Reads the journal now (and once more later if woken meanwhile).
    void readLater();
    void readJournal();

public:
    // Reads what the journal holds now and reports it at once; for a command that
    // must see the catalogue as it is before it asks or writes again.
    void catchUp();

private:

    Catalogue &m_catalogue;
    QTimer m_timer;
    std::optional<qint64> m_version;
    bool m_subscribed = false;
    // The last journal row read (-1: not read yet), and a read already queued.
    qint64 m_seen = -1;
    bool m_readQueued = false;
    // A check, away from the program's thread, that a lost server answers again.
    std::future<bool> m_serverBack;
};

} // namespace quorv
