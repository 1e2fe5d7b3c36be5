#include "commands/bquorv.h"

#include "commands/editor_commands.h"
#include "main_window/fquorv.h"
#include "shell/dialogs.h"
#include "shell/shown_names.h"
#include "store/catalogue.h"

namespace quorv::bQuorv
{

namespace
{

const QString Title = QStringLiteral("QUORV");

// True when the store's last read succeeded; otherwise shows why it failed.
bool readSucceeded(const Services &s)
{
    const QString error = s.catalogue.lastError();
    if (error.isEmpty())
        return true;
    s.dialogs.error(error, Title);
    return false;
}

// After a failed read of a character's spells: nothing the user then does can
// write a list that was not read, since no character is current.
void forgetCharacter(fQUORV &f)
{
    f.L[1]->setText(QString());
    f.LS[1]->clear();
    f.chosenRead.clear();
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

// A change the catalogue refused: the engine's message, under the command's title.
void showRefusal(const Services &s, const QString &title)
{
    s.dialogs.error(s.catalogue.lastError(), title);
}

} // namespace

void ChargerListe(fQUORV &f, const Services &s, int index)
{
    QStringList items;
    if (index == 0) {
        items = s.catalogue.games();
    } else {
        const QList<CharacterRef> characters = s.catalogue.characters();
        items.reserve(characters.size());
        const QString tabs(4, QLatin1Char('\t'));
        for (const CharacterRef &c : characters)
            items.append(c.name + tabs + c.game);
    }
    if (!readSucceeded(s))
        return;
    QListWidget *list = f.LM[index == 0 ? 0 : 1];
    list->clear();
    list->addItems(items);
}

bool ChargerJeu(fQUORV &f, const Services &s, const QString &jeu)
{
    const QList<SpellRef> spells = s.catalogue.spellsOfGame(jeu);
    if (!readSucceeded(s)) {
        f.L[0]->setText(QString());
        f.setWindowTitle(Title);
        f.LS[0]->clear();
        forgetCharacter(f);
        return false;
    }
    f.L[0]->setText(jeu);
    f.setWindowTitle(jeu);
    f.LS[0]->clear();
    f.LS[1]->clear();
    f.LS[0]->fillSorted(spells);
    return ChargerConnus(f, s);
}

bool ChargerConnus(fQUORV &f, const Services &s)
{
    f.LS[1]->clear();
    f.chosenRead.clear();
    const QString character = f.L[1]->text();
    if (character.isEmpty())
        return true;
    const std::optional<QString> chosen = s.catalogue.chosenOf(character);
    if (!readSucceeded(s)) {
        forgetCharacter(f);
        return false;
    }
    if (!chosen || chosen->isEmpty())
        return true;
    QList<SpellRef> known = s.catalogue.resolve(Decouper(*chosen, QStringLiteral(",")));
    if (!readSucceeded(s)) {
        forgetCharacter(f);
        return false;
    }
    sortByName(known);
    f.LS[1]->fillSorted(known);
    f.chosenRead = *chosen;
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
    const QString game = f.L[0]->text();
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
    const std::optional<bool> taken =
        genre == Jeu ? s.catalogue.gameExists(name) : s.catalogue.characterExists(name);
    if (!taken) {
        showRefusal(s, title);
        return;
    }
    if (*taken) {
        s.dialogs.error(QStringLiteral("Ce ") + noun + QStringLiteral(" existe déjà."), title);
        return;
    }
    bool added;
    if (genre == Jeu) {
        // The placeholder spell's description is what the sheet box writes for
        // "<vide>" in its formatting of the moment; the box is left empty.
        f.R->setText(QStringLiteral("<vide>"));
        const QString placeholder = f.R->TextRTF();
        f.R->setText(QString());
        added = s.catalogue.addGame(name, placeholder).has_value();
    } else {
        added = s.catalogue.addCharacter(name, game);
    }
    if (!added) {
        showRefusal(s, title);
        return;
    }
    ChargerListe(f, s, genre);
}

void Modifier(fQUORV &f, const Services &s, Genre genre)
{
    if (genre == Sort) {
        ModifierSort(f, s); // a spell is changed in the spell editor
        return;
    }
    if (genre != Jeu && genre != Perso)
        return;
    const bool game = genre == Jeu;
    const QString title =
        game ? QStringLiteral("Modification Jeu") : QStringLiteral("Modification Perso");
    const QString oldName = f.L[game ? 0 : 1]->text();
    if (oldName.isEmpty()) {
        s.dialogs.warning(game ? QStringLiteral("Choisissez un Jeu à modifier.")
                               : QStringLiteral("Choisissez un Perso à modifier."),
                          title);
        return;
    }
    const QString answer =
        s.dialogs.input(Breaks +
                            (game ? QStringLiteral("Entrez le nouveau nom du jeu ")
                                  : QStringLiteral("Entrez le nouveau nom du perso ")) +
                            oldName + NoBreakSpace + QLatin1Char(':'),
                        title, oldName);
    if (answer.isEmpty())
        return;
    if (typedLength(answer) > MaxNameLength) {
        s.dialogs.error(
            game ? QStringLiteral("Le nouveau nom du jeu est trop long (20 caractères max).")
                 : QStringLiteral("Le nouveau nom du perso est trop long (20 caractères max)."),
            QStringLiteral("Quorv"));
        return;
    }
    if (names::hasControlCharacter(answer)) {
        s.dialogs.error((game ? QStringLiteral("Le nouveau nom du jeu")
                              : QStringLiteral("Le nouveau nom du perso")) +
                            NoControlCharacter,
                        QStringLiteral("Quorv"));
        return;
    }
    const QString newName = answer.toUpper();

    if (game) {
        // The spells and the characters of the game change together or not at all.
        if (!s.catalogue.renameGame(oldName, newName)) {
            showRefusal(s, title);
            return;
        }
        ChargerListe(f, s, Jeu);
        ChargerListe(f, s, Perso);
        f.L[0]->setText(newName);
        f.setWindowTitle(newName);
        return;
    }

    // A character is found by its name alone: two may not share one. Its own name
    // in another case is no other character.
    if (newName != oldName) {
        const std::optional<bool> taken = s.catalogue.characterExists(newName);
        if (!taken) {
            showRefusal(s, title);
            return;
        }
        if (*taken) {
            s.dialogs.error(QStringLiteral("Ce Perso existe déjà."), title);
            return;
        }
    }
    if (!s.catalogue.renameCharacter(oldName, newName)) {
        showRefusal(s, title);
        return;
    }
    ChargerListe(f, s, Perso);
    f.L[1]->setText(newName);
}

void Supprimer(fQUORV &f, const Services &s, Genre genre)
{
    const QString breaks = QStringLiteral("\r\n\r\n");
    if (genre == Jeu) {
        const QString title = QStringLiteral("Suppression Jeu");
        const QString game = f.L[0]->text();
        if (game.isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez un Jeu à supprimer."), title);
            return;
        }
        if (!s.dialogs.question(QStringLiteral("Attention ! ") + breaks +
                                    QStringLiteral("Tous les QUORV et tous les PERSONNAGES "
                                                   "seront supprimés pour ce jeu !") +
                                    breaks +
                                    QStringLiteral("Voulez-vous vraiment supprimer le Jeu ") +
                                    game + NoBreakSpace + QLatin1Char('?'),
                                title))
            return;
        // Its spells and its characters go together or not at all.
        if (!s.catalogue.deleteGame(game)) {
            showRefusal(s, title);
            return;
        }
        f.L[0]->setText(QString());
        f.L[1]->setText(QString());
        f.setWindowTitle(Title);
        f.LS[0]->clear();
        f.LS[1]->clear();
        ChargerListe(f, s, Jeu);
        ChargerListe(f, s, Perso);
        return;
    }

    if (genre == Perso) {
        const QString title = QStringLiteral("Suppression Perso");
        const QString character = f.L[1]->text();
        if (character.isEmpty()) {
            s.dialogs.warning(QStringLiteral("Choisissez un Perso à supprimer."), title);
            return;
        }
        if (!s.dialogs.question(QStringLiteral("Voulez-vous vraiment supprimer le Perso ") +
                                    character + NoBreakSpace + QLatin1Char('?'),
                                title))
            return;
        if (!s.catalogue.deleteCharacter(character)) {
            showRefusal(s, title);
            return;
        }
        f.L[1]->setText(QString());
        f.LS[1]->clear();
        ChargerListe(f, s, Perso);
        return;
    }

    if (genre != Sort)
        return;
    const QString title = QStringLiteral("Suppression Sort");
    // The selected item, not its text: a spell may have an empty name.
    const QListWidgetItem *item = f.LS[0]->selectedItem();
    if (!item) {
        s.dialogs.warning(QStringLiteral("Choisissez un Sort à supprimer."), title);
        return;
    }
    const QString name = item->text();
    const int num = SpellList::numberOf(item);
    if (!s.dialogs.question(QStringLiteral("Voulez-vous vraiment supprimer le Sort :") + breaks +
                                name + NoBreakSpace + QLatin1Char('?'),
                            title))
        return;
    if (!s.catalogue.deleteSpell(num)) {
        showRefusal(s, title);
        return;
    }
    // The reload keeps the current character and its known spells.
    ChargerJeu(f, s, f.L[0]->text());
}

} // namespace quorv::bQuorv
