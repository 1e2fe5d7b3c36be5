#include "commands/live_refresh.h"

#include "commands/bquorv.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "store/catalogue.h"
#include "store/french_order.h"

#include <QEvent>

namespace quorv
{

namespace
{

using What = CatalogueChange::What;
using Place = fQUORV::Place;

QString gone(const QString &kind, const QString &name)
{
    return QStringLiteral("%1 «\u00A0%2\u00A0» a été supprimé sur un autre poste").arg(kind, name);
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
    const bool shown = m_window.isVisible() || (m_editor && m_editor->isVisible());
    if (shown && !m_watch.isWatching())
        m_watch.start();
    else if (!shown && m_watch.isWatching())
        m_watch.pause();
}

bool LiveRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window has settled: the editor shows before the main window hides.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, &LiveRefresh::followVisibility, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

QString LiveRefresh::renamedGame(const CatalogueChange &change, const QString &game,
                                 const QStringList &games)
{
    if (change.what == What::Game && change.name == game && !change.renamedTo.isEmpty())
        return games.contains(change.renamedTo) ? change.renamedTo : QString();
    if (change.what != What::Everything)
        return {};
    // A file tells no names: a game renamed took its spells, which keep their numbers.
    const QList<int> shown = m_window.spellsShown(Place::GameSpells);
    if (shown.isEmpty())
        return {};
    const std::optional<Spell> spell = m_services.catalogue.spell(shown.first());
    if (!spell || spell->game == game || !games.contains(spell->game))
        return {};
    return spell->game;
}

QString LiveRefresh::renamedCharacter(const CatalogueChange &change, const QString &character,
                                      const QString &game, const QList<CharacterRef> &characters)
{
    if (change.what == What::Character && change.name == character && !change.renamedTo.isEmpty())
        return change.renamedTo;
    if (change.what != What::Everything)
        return {};
    // A file tells no names: a character renamed is the one new character of the
    // same game with the same known spells, when there is exactly one.
    const QStringList before = m_window.choices(Place::Characters);
    QString candidate;
    for (const CharacterRef &c : characters) {
        if (c.game != game || before.contains(c.name))
            continue;
        if (!candidate.isEmpty())
            return {};
        candidate = c.name;
    }
    if (candidate.isEmpty())
        return {};
    const std::optional<QString> chosen = m_services.catalogue.chosenOf(candidate);
    return chosen && *chosen == m_window.chosenRead ? candidate : QString();
}

void LiveRefresh::apply(const CatalogueChange &change)
{
    Catalogue &catalogue = m_services.catalogue;
    // Nothing to bring up to date before the window has filled its lists.
    if (!m_window.isLoaded())
        return;
    QString game = m_window.currentGame();
    QString character = m_window.currentCharacter();

    const bool everything = change.what == What::Everything || change.what == What::Game;
    const bool games = everything || change.what == What::Spells;
    const bool characters = everything || change.what == What::Character;
    bool spells = everything ||
                  (change.what == What::Spells && (change.name.isEmpty() || change.name == game));
    bool known = spells || (change.what == What::Character &&
                            (change.name == character || change.renamedTo == character));

    // A read that fails here shows nothing: the lists stay as they were until the
    // next change, or the user's next action, which reports it.
    if (games) {
        const QStringList list = catalogue.games();
        if (!catalogue.lastError().isEmpty())
            return;
        QString renamed;
        if (!game.isEmpty() && !list.contains(game)) {
            renamed = renamedGame(change, game, list);
            if (!catalogue.lastError().isEmpty())
                return;
        }
        m_window.refillChoices(Place::Games, list, renamed.isEmpty() ? QString() : game, renamed);
        if (!renamed.isEmpty()) {
            game = renamed;
            m_window.renameCurrent(Place::Games, game);
            spells = known = true;
        } else if (!game.isEmpty() && !list.contains(game)) {
            m_window.dropCurrent(Place::Games,
                                 QStringLiteral("QUORV — ") + gone(QStringLiteral("le jeu"), game));
            game.clear();
            character.clear();
            spells = known = false;
        }
    }

    if (characters) {
        const QList<CharacterRef> list = catalogue.characters();
        if (!catalogue.lastError().isEmpty())
            return;
        QStringList items;
        items.reserve(list.size());
        bool present = character.isEmpty();
        const QString tabs(4, QLatin1Char('\t'));
        for (const CharacterRef &c : list) {
            items.append(c.name + tabs + c.game);
            present = present || (c.name == character && c.game == game);
        }
        QString renamed;
        if (!present) {
            renamed = renamedCharacter(change, character, game, list);
            if (!catalogue.lastError().isEmpty())
                return;
        }
        m_window.refillChoices(Place::Characters, items, renamed.isEmpty() ? QString() : character,
                               renamed);
        if (!renamed.isEmpty()) {
            character = renamed;
            m_window.renameCurrent(Place::Characters, character);
            known = true;
        } else if (!present) {
            m_window.dropCurrent(Place::Characters,
                                 game + QStringLiteral(" — ") +
                                     gone(QStringLiteral("le personnage"), character));
            character.clear();
            known = false;
        }
    }

    if (spells && !game.isEmpty()) {
        const QList<SpellRef> list = catalogue.spellsOfGame(game);
        if (!catalogue.lastError().isEmpty())
            return;
        m_window.refillSpells(Place::GameSpells, list);
    }

    if (known && !character.isEmpty()) {
        const std::optional<QString> chosen = catalogue.chosenOf(character);
        if (!catalogue.lastError().isEmpty())
            return;
        QList<SpellRef> list;
        if (chosen && !chosen->isEmpty()) {
            list = catalogue.resolve(bQuorv::Decouper(*chosen, QStringLiteral(",")));
            if (!catalogue.lastError().isEmpty())
                return;
            sortByName(list);
        }
        m_window.refillSpells(Place::KnownSpells, list);
        m_window.chosenRead = chosen.value_or(QString());
    }
    emit refreshed(change);
}

} // namespace quorv
