#pragma once

#include <QStringList>

#include <optional>

namespace quorv
{

// The one rule by which a name typed on the command line names a game or a
// character: the name the same letter for letter, or else the one name that differs
// from it only by case (« épées et sortilèges » names « ÉPÉES ET SORTILÈGES »).
// Accents count: « EPEES » names no « ÉPÉES ». None when no name, or more than one
// differing only by case, answers it.
std::optional<QString> typedName(const QStringList &names, const QString &typed);

} // namespace quorv
