#include "commands/install_search.h"

#include "commands/editor_commands.h"
#include "commands/live_refresh.h"
#include "commands/services.h"
#include "main_window/fquorv.h"
#include "search/fchercher.h"
#include "store/catalogue.h"

#include <QAction>

namespace quorv
{

void installSearch(fQUORV &f, const Services &services, LiveRefresh &live)
{
    const Services s = services;
    fQUORV *w = &f;
    // The main window owns the search window and the action.
    auto *window = new fChercher(s.help, w);
    window->setSearch([s](const QString &query, const QString &game) {
        fChercher::Outcome outcome;
        if (Result<QList<SearchHit>> hits = s.catalogue.search(query, game))
            outcome.hits = std::move(hits).value();
        else
            outcome.message = hits.message();
        if (outcome.message.isEmpty())
            outcome.message = s.catalogue.searchNotice();
        return outcome;
    });

    QObject::connect(&live, &LiveRefresh::refreshed, window, &fChercher::refresh);

    auto *find = new QAction(QStringLiteral("Chercher un sort…"), w);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    w->addMenuAction(fQUORV::Place::GameSpells, find);
    w->addMenuAction(fQUORV::Place::KnownSpells, find);
    QObject::connect(find, &QAction::triggered, window, [w, window] {
        window->open(w->currentGame());
    });

    // A result shown: its game becomes current as a click on the game makes it,
    // then the spell is selected in the game's list and scrolled to.
    auto show = [w](int num, const QString &game) {
        if (w->currentGame() != game && !w->chooseGame(game))
            return false;
        return w->showSpell(num);
    };
    QObject::connect(window, &fChercher::chosen, w,
                     [show](int num, const QString &game) { (void)show(num, game); });
    QObject::connect(window, &fChercher::editRequested, w,
                     [w, s, show](int num, const QString &game) {
                         if (show(num, game))
                             bQuorv::ModifierSort(*w, s);
                     });
}

} // namespace quorv
