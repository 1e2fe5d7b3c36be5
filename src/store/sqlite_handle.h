#pragma once

// The engine's own connection under Qt's driver, for what the driver does not
// offer: registering the search index's tokenizer, and writing a whole index with
// statements that take UTF-8 as it is.

class QSqlDatabase;
struct sqlite3;

namespace quorv
{

// The connection of an open SQLite catalogue; nullptr for any other.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

} // namespace quorv
