#include "commands/live_refresh.h"

#include "commands/bquorv.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "store/catalogue.h"
#include "store/chosen_list.h"
#include "store/french_order.h"
#include "store/quoting.h"

#include <QEvent>

namespace quorv
{

namespace
{

using What = CatalogueChange::What;

QString gone(const QString &kind, const QString &name)
{
    // The other program may be on this computer as well as on another one.
    return QStringLiteral("%1 %2 a été supprimé par un autre programme.").arg(kind, quoted(name));
}

} // namespace

LiveRefresh::LiveRefresh(fQUORV &f, const Services &s)
    : QObject(&f), m_window(f), m_services(s), m_editor(s.editor), m_watch(s.catalogue)
{
    connect(&m_watch, &CatalogueWatch::changed, this, &LiveRefresh::apply);
    f.installEventFilter(this);
    // The spell editor shows over the hidden main window: watching goes on, so that
    // a save there knows what became of its game.
    if (m_editor)
        m_editor->installEventFilter(this);
    followVisibility();
}

void LiveRefresh::followVisibility()
{
    // A window put away in the task bar shows nothing: what changed meanwhile is
    // read when it comes back.
    auto shows = [](const QWidget *w) { return w && w->isVisible() && !w->isMinimized(); };
    const bool shown = shows(&m_window) || shows(m_editor.data());
    if (shown && !m_watch.isWatching())
        m_watch.start();
    else if (!shown && m_watch.isWatching())
        m_watch.pause();
}

bool LiveRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window has settled: the editor shows before the main window hides.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
        event->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, &LiveRefresh::followVisibility, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

Result<QString> LiveRefresh::renamedGame(const CatalogueChange &change, const QString &game,
                                         const QStringList &games)
{
    if (change.what == What::Game && change.name == game && !change.renamedTo.isEmpty())
        return games.contains(change.renamedTo) ? change.renamedTo : QString();
    if (change.what != What::Everything)
        return QString();
    // A file tells no names: a game renamed took its spells, which keep their numbers.
    const QList<int> shown = m_window.gameSpellsShown();
    if (shown.isEmpty())
        return QString();
    const Result<std::optional<Spell>> spell = m_services.catalogue.spell(shown.first());
    if (!spell)
        return spell.failure();
    if (!spell->has_value() || (*spell)->game == game || !games.contains((*spell)->game))
        return QString();
    return (*spell)->game;
}

Result<QString> LiveRefresh::renamedCharacter(const CatalogueChange &change,
                                              const QString &character, const QString &game,
                                              const QList<CharacterRef> &characters)
{
    if (change.what == What::Character && change.name == character && !change.renamedTo.isEmpty())
        return change.renamedTo;
    if (change.what != What::Everything)
        return QString();
    // A file tells no names: a character renamed is the one new character of the
    // same game with the same known spells, when there is exactly one.
    const QStringList before = m_window.charactersShown();
    QString candidate;
    for (const CharacterRef &c : characters) {
        if (c.game != game || before.contains(c.name))
            continue;
        if (!candidate.isEmpty())
            return QString();
        candidate = c.name;
    }
    if (candidate.isEmpty())
        return QString();
    const Result<std::optional<QString>> chosen = m_services.catalogue.chosenOf(candidate);
    if (!chosen)
        return chosen.failure();
    return chosen->has_value() && **chosen == m_window.session().chosenRead() ? candidate
                                                                              : QString();
}

void LiveRefresh::apply(const CatalogueChange &change)
{
    // Nothing to bring up to date before the window has filled its lists.
    if (!m_window.isLoaded())
        return;
    // A read that fails here shows nothing, and no box interrupts anyone: the lists
    // stay as they were until the next change, or the user's next action, which
    // reports it.
    (void)bringUpToDate(change);
    emit refreshed(change);
}

Result<void> LiveRefresh::bringUpToDate(const CatalogueChange &change)
{
    Catalogue &catalogue = m_services.catalogue;
    Session &session = m_window.session();
    QString game = session.game();
    QString character = session.character();

    const bool everything = change.what == What::Everything || change.what == What::Game;
    const bool games = everything || change.what == What::Spells;
    const bool characters = everything || change.what == What::Character;
    bool spells = everything ||
                  (change.what == What::Spells && (change.name.isEmpty() || change.name == game));
    bool known = spells || (change.what == What::Character &&
                            (change.name == character || change.renamedTo == character));

    if (games) {
        const Result<QStringList> list = catalogue.games();
        if (!list)
            return list.failure();
        QString renamed;
        if (!game.isEmpty() && !list->contains(game)) {
            const Result<QString> found = renamedGame(change, game, *list);
            if (!found)
                return found.failure();
            renamed = *found;
        }
        m_window.refreshGames(*list, renamed.isEmpty() ? QString() : game, renamed);
        if (!renamed.isEmpty()) {
            game = renamed;
            session.setGame(game);
            spells = known = true;
        } else if (!game.isEmpty() && !list->contains(game)) {
            session.forgetCharacter();
            session.setGame(QString());
            m_window.showGameSpells({});
            m_window.showKnownSpells({});
            m_window.showNote(fQUORV::Place::Games, gone(QStringLiteral("Le jeu"), game));
            game.clear();
            character.clear();
            spells = known = false;
        }
    }

    if (characters) {
        const Result<QList<CharacterRef>> list = catalogue.characters();
        if (!list)
            return list.failure();
        bool present = character.isEmpty();
        for (const CharacterRef &c : *list)
            present = present || (c.name == character && c.game == game);
        QString renamed;
        if (!present) {
            const Result<QString> found = renamedCharacter(change, character, game, *list);
            if (!found)
                return found.failure();
            renamed = *found;
        }
        m_window.refreshCharacters(*list, renamed.isEmpty() ? QString() : character, renamed);
        if (!renamed.isEmpty()) {
            character = renamed;
            session.setCharacter(character);
            known = true;
        } else if (!present) {
            session.forgetCharacter();
            m_window.showKnownSpells({});
            m_window.showNote(fQUORV::Place::Characters,
                              gone(QStringLiteral("Le personnage"), character));
            character.clear();
            known = false;
        }
    }

    if (spells && !game.isEmpty()) {
        const Result<QList<SpellRef>> list = catalogue.spellsOfGame(game);
        if (!list)
            return list.failure();
        m_window.refreshGameSpells(*list);
        session.noteGameRead();
    }

    if (known && !character.isEmpty()) {
        const Result<std::optional<QString>> chosen = catalogue.chosenOf(character);
        if (!chosen)
            return chosen.failure();
        QList<SpellRef> list;
        const QString stored = chosen->value_or(QString());
        if (!stored.isEmpty()) {
            Result<QList<SpellRef>> resolved =
                catalogue.resolve(bQuorv::Decouper(stored, QStringLiteral(",")));
            if (!resolved)
                return resolved.failure();
            list = std::move(*resolved);
            sortByName(list);
        }
        m_window.refreshKnownSpells(list);
        session.setChosenRead(stored);
    }
    return {};
}

} // namespace quorv
