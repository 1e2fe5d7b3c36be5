#include "commands/install_search.h"

#include "commands/editor_commands.h"
#include "commands/live_refresh.h"
#include "commands/services.h"
#include "main_window/fquorv.h"
#include "search/fchercher.h"
#include "store/catalogue.h"
#include "store/catalogue_change.h"

#include <QAction>

namespace quorv
{

namespace
{

// The name the game now bears: its new name when the change renamed it, empty when
// it is gone. A file tells no names: a game renamed took its spells, which keep
// their numbers, so the game of a spell found in it names it.
QString followedGame(Catalogue &catalogue, const CatalogueChange &change, const QString &game,
                     const QList<int> &shown)
{
    if (game.isEmpty())
        return game;
    using What = CatalogueChange::What;
    if (change.what == What::Game && change.name == game && !change.renamedTo.isEmpty())
        return change.renamedTo;
    if (change.what != What::Game && change.what != What::Everything)
        return game;
    const Result<bool> exists = catalogue.gameExists(game);
    // A catalogue that cannot say keeps the window as it is.
    if (!exists || *exists)
        return game;
    if (change.what == What::Everything && !shown.isEmpty())
        if (const Result<std::optional<Spell>> spell = catalogue.spell(shown.first());
            spell && spell->has_value())
            return (*spell)->game;
    return QString();
}

} // namespace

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

    // The window's game renamed or deleted elsewhere is followed, as the main
    // window follows its own; then the results are searched again.
    QObject::connect(
        &live, &LiveRefresh::refreshed, window,
        [s, window](const QList<CatalogueChange> &changes) {
            // Results over every game tell nothing of the window's own.
            const QList<int> shown = window->allGames() ? QList<int>{} : window->shownSpells();
            // The renames followed in order, then whether the game is still there.
            QString game = window->game();
            CatalogueChange last{CatalogueChange::What::Spells, QString(), QString()};
            for (const CatalogueChange &change : changes) {
                if (change.what == CatalogueChange::What::Game && change.name == game &&
                    !change.renamedTo.isEmpty())
                    game = change.renamedTo;
                else if (change.what == CatalogueChange::What::Everything)
                    last = change;
                else if (change.what == CatalogueChange::What::Game &&
                         last.what != CatalogueChange::What::Everything)
                    last = CatalogueChange{CatalogueChange::What::Game, game, QString()};
            }
            if (last.what == CatalogueChange::What::Game)
                last.name = game;
            window->followGame(followedGame(s.catalogue, last, game, shown));
            window->refresh();
        });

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
