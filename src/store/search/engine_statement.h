#pragma once

// The engine's own connection under Qt's driver, for what the driver does not
// offer: registering the search index's tokenizer, and writing a whole index with
// statements that take UTF-8 as it is.

#include <QByteArray>
#include <QSqlError>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace quorv
{

// The connection of an open SQLite catalogue; nullptr for any other.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// A statement of the engine's own, run many times over texts given as the engine
// keeps them (UTF-8): the bytes are read where they are, never converted or copied.
// A failed preparation or binding shows as a failed run.
class EngineStatement
{
public:
    EngineStatement(sqlite3 *db, const char *text);
    ~EngineStatement();
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    void bind(int column, qint64 value);
    // The bytes must stay as they are until the statement has run.
    void bindText(int column, const QByteArray &utf8);
    // A text that holds no NUL, given with its end: the engine then reads it where
    // it is even when it asks for an ended text (as the index's tokenizer does), so
    // that the words cut ahead for it are known by its address. A text with a NUL
    // is given by its length.
    void bindEndedText(int column, const QByteArray &utf8);
    void bindBlob(int column, const QByteArray &bytes);
    // How many values the statement takes (the highest ?N).
    int parameters() const;

    // Runs a change; false on failure (error() says why).
    bool run();
    // The next row of a read: true while there is one; false at the end or on
    // failure (failed() tells which).
    bool next();
    bool failed() const { return m_error.isValid(); }
    // Ends a read before its last row, ready to be bound and run again.
    void reset() { finish(); }
    qint64 integer(int column) const;
    QByteArray bytes(int column) const;
    // The engine's error, as the driver would have given it.
    const QSqlError &error() const { return m_error; }

private:
    int step();
    void finish();
    void keepError();

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    bool m_bound = true;
    QSqlError m_error;
};

} // namespace quorv
