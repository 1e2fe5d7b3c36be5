/*
 * Looks up a typed name in the list: an exact match wins, or else the single name equal to it when
 * case is ignored.
 */
#include "store/typed_name.h"

namespace quorv
{

std::optional<QString> typedName(const QStringList &names, const QString &typed)
{
    if (names.contains(typed))
        return typed;
    std::optional<QString> found;
    for (const QString &name : names) {
        if (name.compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        // Repeats of one spelling do not make the name ambiguous.
        if (found && *found != name)
            return std::nullopt; // which one was meant cannot be told
        found = name;
    }
    return found;
}

} // namespace quorv
