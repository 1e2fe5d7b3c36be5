#pragma once

#include "commands/services.h"
#include "store/catalogue_watch.h"
#include "store/records.h"
#include "store/result.h"

#include <QObject>
#include <QPointer>

namespace quorv
{

class fModif;
class fQUORV;

// Keeps the main window true to the catalogue while other programs change it: each
// change committed elsewhere refills the lists that show what it touched, keeping
// the user's selections, scroll positions and the list in front. A current game or
// character renamed elsewhere is followed; one deleted elsewhere is current no more,
// and the caption says so (no box: nobody is interrupted).
// Watching runs while the window, or the spell editor over it, is shown and not
// minimised.
class LiveRefresh : public QObject
{
    Q_OBJECT
public:
    LiveRefresh(fQUORV &f, const Services &s);

    // Brings the window up to date with changes made elsewhere, in the order they
    // were committed.
    void apply(const QList<CatalogueChange> &changes);
    // Reads now what other programs changed and shows it, before a command asks or
    // writes again over what the window shows.
    void catchUp();
    // Whether the catalogue is being watched (the window or the editor is in view).
    bool isWatching() const { return m_watch.isWatching(); }

signals:
    // The window has been brought up to date with changes made elsewhere, given in
    // the order they were committed.
    void refreshed(const QList<quorv::CatalogueChange> &changes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Watches while the main window or the spell editor is shown, not minimised.
    void followVisibility();
    // The new name of the current game or character, guessed after a change that
    // left no journal row (empty when it is gone, or was not renamed).
    Result<QString> guessRenamedGame(const QString &game, const QStringList &games);
    Result<QString> guessRenamedCharacter(const QString &character, const QString &game,
                                          const QList<CharacterRef> &characters);
    Result<void> bringUpToDate(const QList<CatalogueChange> &changes);

    fQUORV &m_window;
    Services m_services;
    QPointer<fModif> m_editor;
    CatalogueWatch m_watch;
};

} // namespace quorv
