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

// Tells when another program commits a change to the catalogue. On a server, the
// connection listens to the changes each write announces with its commit (NOTIFY);
// a connection lost while idle is noticed without a statement and, once the server
// answers again, opened afresh and the whole catalogue reported changed, since what
// was announced meanwhile is lost. On a file, the file's change counter is read
// while watching, a few times a second (a read of a counter, no table).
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
    // Another program committed a change. Always delivered from the event loop,
    // never in the middle of a catalogue operation.
    void changed(const quorv::CatalogueChange &change);

private:
    void tick();
    void subscribe();
    void notified(const QString &channel, QSqlDriver::NotificationSource source,
                  const QVariant &payload);
    void reportLater(const CatalogueChange &change);

    Catalogue &m_catalogue;
    QTimer m_timer;
    std::optional<qint64> m_version;
    bool m_subscribed = false;
    // A check, away from the program's thread, that a lost server answers again.
    std::future<bool> m_serverBack;
};

} // namespace quorv
