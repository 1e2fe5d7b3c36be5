#pragma once

// What a search of the catalogue finds (Catalogue::search).

#include "store/search/search_text.h"

#include <QList>
#include <QString>

namespace quorv
{

// One spell found: where it is, what it is called, and the part of its
// description around the first word found.
struct SearchHit {
    int num = 0;
    QString game;
    QString name;
    // Every word was found in the name (these come first).
    bool byName = false;
    SearchSnippet snippet;
};

} // namespace quorv
