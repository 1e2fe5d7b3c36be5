#pragma once

#include <QString>

namespace quorv
{

// The order the user sees in every list of names: French, case-insensitive,
// accented letters with their base letter (É with E, Œ as OE), then accents,
// then case, then the code points, so that the order is total and stable.
int frenchCompare(const QString &a, const QString &b);
inline bool frenchLess(const QString &a, const QString &b)
{
    return frenchCompare(a, b) < 0;
}

// A key whose plain QString order is the primary level of frenchCompare; cheap to
// compare once built, for sorting long lists.
QString frenchPrimaryKey(const QString &s);

} // namespace quorv
