#include "commands/bquorv.h"

#include "main_window/fquorv.h"
#include "store/catalogue.h"
#include "store/french_order.h"

#include <algorithm>
#include <vector>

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
    const QList<SpellRef> found = catalogue.resolve(Decouper(*chosen, QStringLiteral(",")));
    // Sort keys are built once per spell; the full comparison only settles equal keys.
    struct Keyed {
        QString key;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(static_cast<size_t>(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i)
        keys.push_back({frenchPrimaryKey(found[i].name), i});
    std::sort(keys.begin(), keys.end(), [&found](const Keyed &a, const Keyed &b) {
        if (const int c = QString::compare(a.key, b.key); c != 0)
            return c < 0;
        return SpellList::sortsBefore(found[a.index], found[b.index]);
    });
    QList<SpellRef> known;
    known.reserve(found.size());
    for (const Keyed &k : keys)
        known.append(found[k.index]);
    f.LS[1]->fillSorted(known);
}

} // namespace quorv::bQuorv
