/*
 * Orders spell references by French comparison of their names, with equal names ordered by number
 * so the order is always fixed.
 */
#include "store/records.h"

#include "store/french_order.h"

namespace quorv
{

bool spellBefore(const SpellRef &a, const SpellRef &b)
{
    const int c = frenchCompare(a.name, b.name);
    return c != 0 ? c < 0 : a.num < b.num;
}

void sortByName(QList<SpellRef> &spells)
{
    frenchSortBy(
        spells, [](const SpellRef &s) -> const QString & { return s.name; },
        [](const SpellRef &a, const SpellRef &b) { return a.num < b.num; });
}

} // namespace quorv
