#include "commands/bquorv.h"

#include "main_window/fquorv.h"
#include "store/catalogue.h"

namespace quorv::bQuorv
{

void ChargerListe(fQUORV &f, Catalogue &catalogue, int index)
{
    QListWidget *list = f.LM[index == 0 ? 0 : 1];
    list->clear();
    QStringList items;
    if (index == 0) {
        items = catalogue.games();
    } else {
        const QList<CharacterRef> characters = catalogue.characters();
        items.reserve(characters.size());
        const QString tabs(4, QLatin1Char('\t'));
        for (const CharacterRef &c : characters)
            items.append(c.name + tabs + c.game);
    }
    list->addItems(items);
}

void ChargerJeu(fQUORV &f, Catalogue &catalogue, const QString &jeu)
{
    f.L[0]->setText(jeu);
    f.setWindowTitle(jeu);
    f.LS[0]->clear();
    f.LS[1]->clear();
    f.LS[0]->fillSorted(catalogue.spellsOfGame(jeu));
}

void ChargerConnus(fQUORV &f, Catalogue &catalogue)
{
    f.LS[1]->clear();
    const QString character = f.L[1]->text();
    if (character.isEmpty())
        return;
    const std::optional<QString> chosen = catalogue.chosenOf(character);
    if (!chosen || chosen->isEmpty())
        return;
    QList<SpellRef> known = catalogue.resolve(Decouper(*chosen, QStringLiteral(",")));
    sortByName(known);
    f.LS[1]->fillSorted(known);
}

} // namespace quorv::bQuorv
