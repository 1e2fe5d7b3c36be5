#include "commands/bquorv.h"

#include "main_window/fquorv.h"
#include "shell/dialogs.h"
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

} // namespace quorv::bQuorv
