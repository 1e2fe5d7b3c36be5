#pragma once

// What the search index's upkeep (search_index.cpp), the building of a whole file
// index (search_build.cpp) and the search (search_query.cpp) share.

#include "store/catalogue.h"

#include <QString>

namespace quorv::search_parts
{

// Spells written between two calls of a build's progress.
inline constexpr int kBatch = 200;
// Room left between two neighbours' ranks when the index is built: a spell added
// between them takes the middle, so about twenty may come at the same place before
// a few rows around it are numbered again.
inline constexpr qint64 kRankGap = qint64(1) << 20;
// The room a renumbering leaves between neighbours: the rows around a place
// without room are spread over a wider span until each gap is at least this,
// divided by the square of how many rows the window reaches on each side (two at
// least). A narrow window is spread only where it leaves ample room, or it would
// soon be numbered again; a wide one, rarely wanted, takes what room there is.
inline constexpr qint64 kRankRoom = qint64(1) << 12;

// The reader of descriptions the program gave (Catalogue::setDescriptionText).
Catalogue::DescriptionText &descriptionText();
// Said when the program has not given the store that reader.
QString noDescriptionText();
// A stored description's plain text, through that reader.
QString plainTextOf(const QString &description);
// The text a file's index is made from: the description's plain text, whole.
QString indexedText(QString plain);

} // namespace quorv::search_parts
