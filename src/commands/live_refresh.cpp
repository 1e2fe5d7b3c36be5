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

Result<QString> LiveRefresh::guessRenamedGame(const QString &game, const QStringList &games)
{
    // No names told: a game renamed took its spells, which keep their numbers.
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

Result<QString> LiveRefresh::guessRenamedCharacter(const QString &character, const QString &game,
                                                   const QList<CharacterRef> &characters)
{
    Q_UNUSED(character);
    // No names told: a character renamed is the one new character of the same game
    // with the same known spells, when there is exactly one.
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

void LiveRefresh::apply(const QList<CatalogueChange> &changes)
{
    // Nothing to bring up to date before the window has filled its lists.
    if (changes.isEmpty() || !m_window.isLoaded())
        return;
    // A read that fails here shows nothing, and no box interrupts anyone: the lists
    // stay as they were until the next change, or the user's next action, which
    // reports it.
    (void)bringUpToDate(changes);
    emit refreshed(changes);
}

void LiveRefresh::catchUp()
{
    m_watch.catchUp();
}

Result<void> LiveRefresh::bringUpToDate(const QList<CatalogueChange> &changes)
{
    Catalogue &catalogue = m_services.catalogue;
    Session &session = m_window.session();
    QString game = session.game();
    QString character = session.character();

    // The changes replayed in order: the current game and character followed
    // through each rename, and what each change touched.
    bool everything = false, games = false, characters = false, spells = false, known = false;
    QString followedGame = game, followedCharacter = character;
    for (const CatalogueChange &change : changes) {
        switch (change.what) {
        case What::Everything:
            everything = true;
            break;
        case What::Game:
            games = characters = true;
            if (!followedGame.isEmpty() && change.name == followedGame) {
                spells = known = true;
                if (!change.renamedTo.isEmpty())
                    followedGame = change.renamedTo;
            }
            break;
        case What::Spells:
            games = true;
            if (change.name.isEmpty() || change.name == followedGame)
                spells = known = true;
            break;
        case What::Character:
            characters = true;
            if (!followedCharacter.isEmpty() && change.name == followedCharacter) {
                known = true;
                if (!change.renamedTo.isEmpty())
                    followedCharacter = change.renamedTo;
            }
            break;
        }
    }
    if (everything)
        games = characters = spells = known = true;

    if (games) {
        const Result<QStringList> list = catalogue.games();
        if (!list)
            return list.failure();
        QString renamed;
        if (followedGame != game && list->contains(followedGame)) {
            renamed = followedGame;
        } else if (everything && !game.isEmpty() && !list->contains(game)) {
            const Result<QString> found = guessRenamedGame(game, *list);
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
        auto isThere = [&](const QString &name) {
            for (const CharacterRef &c : *list)
                if (c.name == name && c.game == game)
                    return true;
            return false;
        };
        bool present = character.isEmpty() || isThere(character);
        QString renamed;
        if (!character.isEmpty() && followedCharacter != character && isThere(followedCharacter)) {
            renamed = followedCharacter;
            present = false;
        } else if (!present && everything) {
            const Result<QString> found = guessRenamedCharacter(character, game, *list);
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
