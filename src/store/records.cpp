#include "store/records.h"

#include "store/french_order.h"

#include <algorithm>
#include <vector>

namespace quorv
{

bool spellBefore(const SpellRef &a, const SpellRef &b)
{
    const int c = frenchCompare(a.name, b.name);
    return c != 0 ? c < 0 : a.num < b.num;
}

void sortByName(QList<SpellRef> &spells)
{
    // Keys are built once; the full comparison is only needed between equal keys.
    struct Keyed {
        QString key;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(spells.size()));
    for (qsizetype i = 0; i < spells.size(); ++i)
        keys.push_back({frenchPrimaryKey(spells[i].name), i});
    std::sort(keys.begin(), keys.end(), [&spells](const Keyed &a, const Keyed &b) {
        if (const int c = QString::compare(a.key, b.key); c != 0)
            return c < 0;
        return spellBefore(spells[a.index], spells[b.index]);
    });
    QList<SpellRef> sorted;
    sorted.reserve(spells.size());
    for (const Keyed &k : keys)
        sorted.append(std::move(spells[k.index]));
    spells = std::move(sorted);
}

} // namespace quorv
