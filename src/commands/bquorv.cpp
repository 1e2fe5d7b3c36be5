#include "commands/bquorv.h"

#include "commands/editor_commands.h"
#include "commands/live_refresh.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "shell/shown_names.h"
#include "store/catalogue.h"
#include "store/quoting.h"

namespace quorv::bQuorv
{

namespace
{

const QString Title = QStringLiteral("QUORV");


// After a failed read of a character's spells: nothing the user then does can
// write a list that was not read, since no character is current.
void forgetCharacter(fQUORV &f)
{
    f.session().forgetCharacter();
    f.showKnownSpells({});
}

// The five line breaks that open every input box of the commands.
const QString Breaks = QStringLiteral("\r\n\r\n\r\n\r\n\r\n");
const QChar NoBreakSpace(0x00A0);
constexpr qsizetype MaxNameLength = 20;

// The length of a name as the user typed it: characters, not UTF-16 units.
qsizetype typedLength(const QString &answer)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < answer.size(); ++i)
        if (!answer.at(i).isLowSurrogate())
            ++length;
    return length;
}

const QString NoControlCharacter = QStringLiteral(
    " ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle.");

// A rename or a deletion refused because another program renamed or deleted what
// it was to change while the user was answering: the box says so, the window is
// brought up to date, and the command asks again about the game or character
// current now (true), when there is still one.
bool goneMeanwhile(fQUORV &f, const Services &s, const QString &title, const QString &text,
                   Genre genre)
{
    s.dialogs.warning(text, title);
    if (auto *live = f.findChild<LiveRefresh *>()) {
        live->catchUp();
    } else {
        ChargerListe(f, s, Jeu);
        ChargerListe(f, s, Perso);
    }
    return !(genre == Jeu ? f.session().game() : f.session().character()).isEmpty();
}

// How many times a command asks again after what it was to change went elsewhere.
constexpr int AskAgainAtMost = 3;

} // namespace

void ChoisirJeu(fQUORV &f, const Services &s, const QString &jeu)
{
    if (jeu != f.session().game())
        f.session().setCharacter(QString());
    ChargerJeu(f, s, jeu);
}

void ChoisirPerso(fQUORV &f, const Services &s, const QString &perso, const QString &jeu)
{
    f.session().setCharacter(perso);
    if (jeu != f.session().game())
        ChargerJeu(f, s, jeu);
    else
        ChargerConnus(f, s);
}

void ChangerConnus(fQUORV &f, const Services &s, fQUORV::Place place)
{
    Session &session = f.session();
    const QString title = QStringLiteral("QUORV");
    if (session.character().isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez un personnage."), title);
        return;
    }
    const std::optional<SpellRef> spell = f.selectedSpell(place);
    if (!spell)
        return;
    // The change is kept as a change, not as the list it gives: when another user
    // changed the same character's spells since they were read, the store applies
    // it to the list as stored then, and no one's spell is lost.
    std::function<void(QList<SpellRef> &)> change;
    if (place == fQUORV::Place::KnownSpells) {
        const int num = spell->num;
        change = [num](QList<SpellRef> &known) {
            known.removeIf([num](const SpellRef &k) { return k.num == num; });
        };
    } else {
        if (f.knownSpells().contains(spell->num)) {
            s.dialogs.warning(session.character() + QStringLiteral(" connaît déjà ce sort."),
                              title);
            return;
        }
        change = [added = *spell](QList<SpellRef> &known) {
            for (const SpellRef &k : known)
                if (k.num == added.num)
                    return;
            known.append(added);
        };
    }
    const Result<QList<SpellRef>> written =
        s.catalogue.changeKnown(session.character(), session.chosenRead(), change);
    if (!succeeded(written, s.dialogs, title)) {
        // The list shows what is stored, never a change that was not written:
        // the character's spells are read again, as choosing it again does.
        ChoisirPerso(f, s, session.character(), session.game());
        return;
    }
    // What was written, another user's changes included.
    QList<int> numbers;
    for (const SpellRef &k : *written)
        numbers.append(k.num);
    session.setChosenRead(buildChosenList(numbers));
    f.showKnownSpells(*written);
}

void ChargerListe(fQUORV &f, const Services &s, int index)
{
    if (index == 0) {
        const Result<QStringList> games = s.catalogue.games();
        if (succeeded(games, s.dialogs, Title))
            f.showGames(*games);
        return;
    }
    const Result<QList<CharacterRef>> characters = s.catalogue.characters();
    if (succeeded(characters, s.dialogs, Title))
        f.showCharacters(*characters);
}

bool ChargerJeu(fQUORV &f, const Services &s, const QString &jeu)
{
    const Result<QList<SpellRef>> spells = s.catalogue.spellsOfGame(jeu);
    if (!succeeded(spells, s.dialogs, Title)) {
        f.session().setGame(QString());
        f.showGameSpells({});
        forgetCharacter(f);
        return false;
    }
    f.session().setGame(jeu);
    f.showKnownSpells({});
    f.showGameSpells(*spells);
    f.session().noteGameRead();
    return ChargerConnus(f, s);
}

bool ChargerConnus(fQUORV &f, const Services &s)
{
    Session &session = f.session();
    f.showKnownSpells({});
    session.setChosenRead(QString());
    const QString character = session.character();
    if (character.isEmpty())
        return true;
    const Result<std::optional<QString>> chosen = s.catalogue.chosenOf(character);
    if (!succeeded(chosen, s.dialogs, Title)) {
        forgetCharacter(f);
        return false;
    }
    if (!chosen->has_value() || (*chosen)->isEmpty())
        return true;
    Result<QList<SpellRef>> known = s.catalogue.resolve(Decouper(**chosen, QStringLiteral(",")));
    if (!succeeded(known, s.dialogs, Title)) {
        forgetCharacter(f);
        return false;
    }
    sortByName(*known);
    f.showKnownSpells(*known);
    session.setChosenRead(**chosen);
    return true;
}

void Nouveau(fQUORV &f, const Services &s, Genre genre)
{
    if (genre == Sort) {
        NouveauSort(f, s); // a new spell is written in the spell editor
        return;
    }
    if (genre != Jeu && genre != Perso)
        return;
    const QString game = f.session().game();
    if (genre == Perso && game.isEmpty()) {
        s.dialogs.warning(QStringLiteral("Choisissez un jeu pour le nouveau Perso."),
                          QStringLiteral("Nouveau Perso"));
        return;
    }
    const QString noun = genre == Jeu ? QStringLiteral("Jeu") : QStringLiteral("Perso de ") + game;
    const QString title = QStringLiteral("Nouveau ") + noun;
    const QString answer = s.dialogs.input(Breaks + QStringLiteral("Entrez le nom du nouveau ") +
                                               noun + NoBreakSpace + QLatin1Char(':'),
                                           title, QString());
    if (answer.isEmpty())
        return;
    if (typedLength(answer) > MaxNameLength) {
        s.dialogs.error(QStringLiteral("Le nom du ") + noun +
                            QStringLiteral(" est trop long (20 caractères max)."),
                        QStringLiteral("Quorv"));
        return;
    }
    if (names::hasControlCharacter(answer)) {
        s.dialogs.error(QStringLiteral("Le nom du ") + noun + NoControlCharacter,
                        QStringLiteral("Quorv"));
        return;
    }
    const QString name = answer.toUpper();
    const Result<bool> taken =
        genre == Jeu ? s.catalogue.gameExists(name) : s.catalogue.characterExists(name);
    if (!succeeded(taken, s.dialogs, title))
        return;
    if (*taken) {
        s.dialogs.error(QStringLiteral("Ce ") + noun + QStringLiteral(" existe déjà."), title);
        return;
    }
    Result<void> added;
    if (genre == Jeu) {
        // The placeholder spell's description is what the sheet box writes for
        // "<vide>" in its formatting of the moment; the box is left empty.
        const QString placeholder = f.sheetRtfOf(QStringLiteral("<vide>"));
        if (const Result<int> placeholderAdded = s.catalogue.addGame(name, placeholder);
            !placeholderAdded)
            added = placeholderAdded.failure();
    } else {
        added = s.catalogue.addCharacter(name, game);
    }
    if (!succeeded(added, s.dialogs, title))
        return;
    ChargerListe(f, s, genre);
}

namespace
{

// One rename asked and written; true when it must be asked again.
bool renameOnce(fQUORV &f, const Services &s, Genre genre)
{
    const bool game = genre == Jeu;
    const QString title =
        game ? QStringLiteral("Modification Jeu") : QStringLiteral("Modification Perso");
    const QString oldName = game ? f.session().game() : f.session().character();
    if (oldName.isEmpty()) {
        s.dialogs.warning(game ? QStringLiteral("Choisissez un Jeu à modifier.")
                               : QStringLiteral("Choisissez un Perso à modifier."),
                          title);
        return false;
    }
    const QString answer =
        s.dialogs.input(Breaks +
                            (game ? QStringLiteral("Entrez le nouveau nom du jeu ")
                                  : QStringLiteral("Entrez le nouveau nom du perso ")) +
                            oldName + NoBreakSpace + QLatin1Char(':'),
                        title, oldName);
    if (answer.isEmpty())
        return false;
    if (typedLength(answer) > MaxNameLength) {
        s.dialogs.error(
            game ? QStringLiteral("Le nouveau nom du jeu est trop long (20 caractères max).")
                 : QStringLiteral("Le nouveau nom du perso est trop long (20 caractères max)."),
            QStringLiteral("Quorv"));
        return false;
    }
    if (names::hasControlCharacter(answer)) {
        s.dialogs.error((game ? QStringLiteral("Le nouveau nom du jeu")
                              : QStringLiteral("Le nouveau nom du perso")) +
                            NoControlCharacter,
                        QStringLiteral("Quorv"));
        return false;
    }
    const QString newName = answer.toUpper();

    if (game) {
        // The spells and the characters of the game change together or not at all.
        const Result<void> renamed = s.catalogue.renameGame(oldName, newName);
        if (!renamed && renamed.failure().gone)
            return goneMeanwhile(f, s, title,
                                 QStringLiteral("Le jeu %1 a été renommé ou supprimé par un autre "
                                                "programme pendant que vous tapiez son nouveau "
                                                "nom ; rien n'a été changé.")
                                     .arg(quoted(oldName)),
                                 Jeu);
        if (!succeeded(renamed, s.dialogs, title))
            return false;
        ChargerListe(f, s, Jeu);
        ChargerListe(f, s, Perso);
        f.session().setGame(newName);
        return false;
    }

    // A character is found by its name alone: two may not share one. Its own name
    // in another case is no other character.
    if (newName != oldName) {
        const Result<bool> taken = s.catalogue.characterExists(newName);
        if (!succeeded(taken, s.dialogs, title))
            return false;
        if (*taken) {
            s.dialogs.error(QStringLiteral("Ce Perso existe déjà."), title);
            return false;
        }
    }
    const Result<void> renamed = s.catalogue.renameCharacter(oldName, newName);
    if (!renamed && renamed.failure().gone)
        return goneMeanwhile(f, s, title,
                             QStringLiteral("Le perso %1 a été renommé ou supprimé par un autre "
                                            "programme pendant que vous tapiez son nouveau nom ; "
                                            "rien n'a été changé.")
                                 .arg(quoted(oldName)),
                             Perso);
    if (!succeeded(renamed, s.dialogs, title))
        return false;
    ChargerListe(f, s, Perso);
    f.session().setCharacter(newName);
    return false;
}

} // namespace

void Modifier(fQUORV &f, const Services &s, Genre genre)
{
    if (genre == Sort) {
        ModifierSort(f, s); // a spell is changed in the spell editor
        return;
    }
    if (genre != Jeu && genre != Perso)
        return;
    for (int attempt = 0; attempt < AskAgainAtMost && renameOnce(f, s, genre); ++attempt) {
    }
}

namespace
{

// One deletion asked and done; true when it must be asked again.
bool deleteOnce(fQUORV &f, const Services &s, Genre genre)
{
    const QString breaks = QStringLiteral("\r\n\r\n");
    if (genre == Jeu) {
        const QString title = QStringLiteral("Suppression Jeu");
        const QString game = f.session().game();
        if (game.isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez un Jeu à supprimer."), title);
            return false;
        }
        if (!s.dialogs.question(QStringLiteral("Attention ! ") + breaks +
                                    QStringLiteral("Tous les QUORV et tous les PERSONNAGES "
                                                   "seront supprimés pour ce jeu !") +
                                    breaks +
                                    QStringLiteral("Voulez-vous vraiment supprimer le Jeu ") +
                                    game + NoBreakSpace + QLatin1Char('?'),
                                title))
            return false;
        // Its spells and its characters go together or not at all.
        const Result<void> deleted = s.catalogue.deleteGame(game);
        if (!deleted && deleted.failure().gone)
            return goneMeanwhile(f, s, title,
                                 QStringLiteral("Le jeu %1 a été renommé ou supprimé par un autre "
                                                "programme pendant que vous répondiez ; rien n'a "
                                                "été supprimé.")
                                     .arg(quoted(game)),
                                 Jeu);
        if (!succeeded(deleted, s.dialogs, title))
            return false;
        f.session().setGame(QString());
        f.session().setCharacter(QString());
        f.showGameSpells({});
        f.showKnownSpells({});
        ChargerListe(f, s, Jeu);
        ChargerListe(f, s, Perso);
        return false;
    }

    if (genre == Perso) {
        const QString title = QStringLiteral("Suppression Perso");
        const QString character = f.session().character();
        if (character.isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez un Perso à supprimer."), title);
            return false;
        }
        if (!s.dialogs.question(QStringLiteral("Voulez-vous vraiment supprimer le Perso ") +
                                    character + NoBreakSpace + QLatin1Char('?'),
                                title))
            return false;
        const Result<void> deleted = s.catalogue.deleteCharacter(character);
        if (!deleted && deleted.failure().gone)
            return goneMeanwhile(f, s, title,
                                 QStringLiteral("Le perso %1 a été renommé ou supprimé par un "
                                                "autre programme pendant que vous répondiez ; "
                                                "rien n'a été supprimé.")
                                     .arg(quoted(character)),
                                 Perso);
        if (!succeeded(deleted, s.dialogs, title))
            return false;
        f.session().setCharacter(QString());
        f.showKnownSpells({});
        ChargerListe(f, s, Perso);
        return false;
    }

    if (genre != Sort)
        return false;
    const QString title = QStringLiteral("Suppression Sort");
    // The selected item, not its text: a spell may have an empty name.
    const std::optional<SpellRef> spell = f.selectedSpell(fQUORV::Place::GameSpells);
    if (!spell) {
        s.dialogs.warning(QStringLiteral("Choisissez un Sort à supprimer."), title);
        return false;
    }
    const QString name = spell->name;
    const int num = spell->num;
    if (!s.dialogs.question(QStringLiteral("Voulez-vous vraiment supprimer le Sort :") + breaks +
                                name + NoBreakSpace + QLatin1Char('?'),
                            title))
        return false;
    const Result<void> deleted = s.catalogue.deleteSpell(num);
    if (!deleted && deleted.failure().gone) {
        // What the user wanted is done: the box says who did it.
        s.dialogs.warning(QStringLiteral("Ce sort a déjà été supprimé par un autre programme."),
                          title);
    } else if (!succeeded(deleted, s.dialogs, title)) {
        return false;
    }
    // The reload keeps the current character and its known spells.
    ChargerJeu(f, s, f.session().game());
    return false;
}

} // namespace

void Supprimer(fQUORV &f, const Services &s, Genre genre)
{
    for (int attempt = 0; attempt < AskAgainAtMost && deleteOnce(f, s, genre); ++attempt) {
    }
}

} // namespace quorv::bQuorv
