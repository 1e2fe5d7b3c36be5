/*
 * Adds the two « Montrer à la table » actions to the main window and keeps the shares they start.
 * Each action checks that a character, or a game, is current and passes the subject to
 * TableShares::open. TableShares makes one TableService when the first share is opened, opens a
 * ShareWindow for each share and routes the service's signals to the window whose id they carry.
 * Closing a window stops its share; stopping the last deletes the service, and the next open makes
 * a new one with fresh settings.
 */
#include "table_window/install_table.h"

#include "commands/services.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "store/catalogue.h"
#include "table/table_service.h"
#include "table_window/share_window.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QPointer>

namespace quorv
{

namespace
{

// Title of the warnings shown when nothing is chosen.
const QString kTableTitle = QStringLiteral("Montrer à la table");

// The shares of the main window: the service that serves them, made with the first
// window and ended with the last, and the window of each. Devices outside the local
// network are the service's to let in: made again, it keeps them out, as at every
// start of the program.
class TableShares : public QObject
{
public:
    // Parented to the main window, so it goes with it; the services are copied.
    TableShares(fQUORV &f, const Services &s) : QObject(&f), m_window(f), m_services(s) {}

    void open(const table::ShareSubject &subject)
    {
        // A character's share is titled by its name, a game's by "le jeu" and the game.
        const QString title = subject.character.isEmpty()
                                  ? QStringLiteral("le jeu %1").arg(subject.game)
                                  : subject.character;
        if (!m_service) {
            // Only the catalogue path is set: the port (0, any free one) and the network rule keep
            // their defaults, so a new service starts with outside devices kept out.
            table::TableEngine::Settings settings;
            settings.catalogue = m_services.catalogue.path();
            m_service = new table::TableService(settings, this);
            connect(m_service, &table::TableService::failed, this, [this](const QString &why) {
                // A failure of the whole server shows in every open window; entries whose window
                // is gone read as null.
                for (ShareWindow *w : std::as_const(m_windows))
                    if (w)
                        w->showFailure(why);
            });
            connect(m_service, &table::TableService::shared, this,
                    [this](int id, const QUrl &address, const table::ShareSubject &s, int spells) {
                        // An id whose window has already stopped has no entry, and its answer is
                        // dropped.
                        if (ShareWindow *w = m_windows.value(id)) {
                            w->showAddress(address);
                            showSubject(w, s, spells);
                        }
                    });
            connect(m_service, &table::TableService::shareFailed, this,
                    [this](int id, const QString &why) {
                        if (ShareWindow *w = m_windows.value(id))
                            w->showFailure(why);
                    });
            connect(m_service, &table::TableService::shareChanged, this,
                    [this](int id, const table::ShareSubject &s, int spells) {
                        if (ShareWindow *w = m_windows.value(id))
                            showSubject(w, s, spells);
                    });
            // One server for every share: each window's switch shows what it does.
            connect(m_service, &table::TableService::anyNetworkChanged, this, [this](bool any) {
                for (ShareWindow *w : std::as_const(m_windows))
                    if (w)
                        w->showAnyNetwork(any);
            });
        }
        auto *window = new ShareWindow(title, &m_window);
        // The new window's switch starts from the service's present value, not from the window's
        // own default.
        window->showAnyNetwork(m_service->anyNetwork());
        // The answer to share() comes through this thread's event loop, so the id is in m_windows
        // before shared() or shareFailed() can be delivered for it.
        const int id = m_service->share(subject);
        m_windows.insert(id, window);
        connect(window, &ShareWindow::stopped, this, [this, id] { stop(id); });
        connect(window, &ShareWindow::anyNetworkAsked, this, [this](bool any) {
            // Checked because the service may have been deleted since this window was opened.
            if (m_service)
                m_service->setAnyNetwork(any);
        });
        window->show();
        window->raise();
        window->activateWindow();
    }

private:
    static void showSubject(ShareWindow *w, const table::ShareSubject &s, int spells)
    {
        w->showSubject(
            s.character.isEmpty() ? QStringLiteral("le jeu %1").arg(s.game) : s.character, spells);
    }

    void stop(int id)
    {
        // Removed first, so that the emptiness test below counts this share out.
        m_windows.remove(id);
        if (!m_service)
            return;
        m_service->stop(id);
        // The last share stopped: nothing is served any more, the port is closed.
        if (m_windows.isEmpty()) {
            // The service's destructor waits for the engine to be deleted on its thread and for
            // that thread to end.
            delete m_service;
            m_service = nullptr;
        }
    }

    fQUORV &m_window;
    Services m_services;
    table::TableService *m_service = nullptr;
    // QPointer: windows delete themselves on close, and their entries then read as null.
    QHash<int, QPointer<ShareWindow>> m_windows;
};

} // namespace

void installTable(fQUORV &f, const Services &services)
{
    // Copies captured by the actions' lambdas, which outlive this call.
    const Services s = services;
    fQUORV *w = &f;
    auto *shares = new TableShares(f, s);

    auto *character = new QAction(QStringLiteral("Montrer à la table…"), &f);
    character->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(character, &QAction::triggered, &f, [w, s, shares] {
        if (w->currentCharacter().isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez le perso dont les sorts vont à la table."),
                              kTableTitle);
            return;
        }
        shares->open({w->currentGame(), w->currentCharacter()});
    });
    f.addMenuAction(fQUORV::Place::Characters, character);

    auto *game = new QAction(QStringLiteral("Montrer le jeu à la table…"), &f);
    game->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    QObject::connect(game, &QAction::triggered, &f, [w, s, shares] {
        if (w->currentGame().isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez le jeu dont les sorts vont à la table."),
                              kTableTitle);
            return;
        }
        // An empty character makes the subject the whole game.
        shares->open({w->currentGame(), {}});
    });
    f.addMenuAction(fQUORV::Place::Games, game);
}

} // namespace quorv
