#pragma once

#include <QByteArray>
#include <QCollatorSortKey>
#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace quorv
{

// The order the user sees in every list of names: ICU's French collation
// without regard to case (accented letters with their base letter, Œ as OE,
// unaccented spellings first: cote, coté, côte, côté), then the code points, so
// that the order is total and never depends on the order of the input.
int frenchCompare(const QString &a, const QString &b);
inline bool frenchLess(const QString &a, const QString &b)
{
    return frenchCompare(a, b) < 0;
}

// The collation key of a name, for sorting long lists: built once per name,
// cheap to compare. Equal keys still need the code-point comparison above.
QCollatorSortKey frenchSortKey(const QString &name);

// Sorts `items` in the French order of nameOf(item), equal names by `tieLess`;
// one collation key per item.
template <typename T, typename NameOf, typename TieLess>
void frenchSortBy(QList<T> &items, NameOf nameOf, TieLess tieLess)
{
    struct Keyed {
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back({frenchSortKey(nameOf(items[i])), i});
    std::sort(keys.begin(), keys.end(), [&](const Keyed &a, const Keyed &b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        const T &x = items[a.index];
        const T &y = items[b.index];
        if (const int c = QString::compare(nameOf(x), nameOf(y)); c != 0)
            return c < 0;
        return tieLess(x, y);
    });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : keys)
        sorted.append(std::move(items[k.index]));
    items = std::move(sorted);
}

// The bytes of a name's place in that order, for an index the engine sorts: two
// names' keys compare byte by byte as frenchCompare compares the names, up to
// its last tie-break (the code points). frenchOrderVersion() names the rules
// that made them; keys made under other rules are to be made again.
QByteArray frenchOrderKey(const QString &name);
QString frenchOrderVersion();

// Comparison at the first level only: letters, without regard to case or
// accents ("ECLAIR" and "éclair" are equal, "oeil" and "Œil" too).
int frenchPrimaryCompare(const QString &a, const QString &b);
// Whether `name` begins with `typed` at that level: "ecl" begins "Éclair", "oe" begins "Œil".
bool frenchStartsWith(const QString &name, const QString &typed);

} // namespace quorv
