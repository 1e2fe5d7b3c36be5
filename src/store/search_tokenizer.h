#pragma once

// The words of a file's search index are cut and folded by the engine itself, as
// searchFold cuts and folds them (no case, no accents, œ and æ written out): the
// index is made straight from the names and the descriptions' plain text, with no
// folded copy of them written beside it.

class QSqlDatabase;

namespace quorv
{

// The name the index's table gives its tokenizer (tokenize='...').
inline constexpr const char *kSearchTokenizer = "quorv_mots";

// Gives an open SQLite connection the tokenizer; false when the engine has no FTS5.
// Every connection that reads or writes the index needs it.
bool registerSearchTokenizer(const QSqlDatabase &db);

} // namespace quorv
