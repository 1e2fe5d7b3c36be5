#pragma once

// The records of the catalogue as the program carries them, with no database
// attached: widgets and windows use these without pulling in the store.

#include <QList>
#include <QString>

namespace quorv
{

// A spell as the lists show it: its name and the number that names it for good.
struct SpellRef {
    int num = 0;
    QString name;
    friend bool operator==(const SpellRef &, const SpellRef &) = default;
};

// The order of the spell lists: French order of names, equal names by number.
bool spellBefore(const SpellRef &a, const SpellRef &b);
// Sorts spells in that order.
void sortByName(QList<SpellRef> &spells);

// A character record: its name and its game, as stored (upper case).
struct CharacterRef {
    QString name;
    QString game;
    friend bool operator==(const CharacterRef &, const CharacterRef &) = default;
};

// A whole spell record, as the editor and the sheet read it.
struct Spell {
    int num = 0;
    QString game;
    QString name;
    QString description;
};

} // namespace quorv
