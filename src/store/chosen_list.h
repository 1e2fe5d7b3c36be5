#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorv::bQuorv
{

// Splits text at every occurrence of separator (non-empty). A trailing separator
// gives no empty last piece; two in a row, or one at the start, give an empty piece.
QStringList Decouper(const QString &text, const QString &separator);

} // namespace quorv::bQuorv

namespace quorv
{

// Builds a stored chosen-spell list: each number with at least four digits,
// followed by a comma ("0007,0012,"); no number gives the empty text.
QString buildChosenList(const QList<int> &numbers);

} // namespace quorv
