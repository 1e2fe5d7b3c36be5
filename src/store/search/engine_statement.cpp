/*
 * Runs prepared SQLite statements on the connection under Qt's SQLite driver, binding UTF-8 bytes
 * in place with SQLITE_STATIC. A failed prepare or bind is held until the next step, which reports
 * it as a failed run; run and reset clear the bindings for reuse.
 */
#include "store/search/engine_statement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace quorv
{

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The pointer is read out of the variant only after its type name shows it is the SQLite
    // driver's handle; any other driver gives nullptr.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

EngineStatement::EngineStatement(sqlite3 *db, const char *text) : m_db(db)
{
    // On failure the statement pointer stays null, so every later bind and step is skipped.
    if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) !=
        SQLITE_OK)
        keepError();
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_statement);
}

void EngineStatement::bind(int column, qint64 value)
{
    // After one failed bind, later binds are skipped, and m_bound stays false until finish.
    if (m_statement && m_bound)
        m_bound = sqlite3_bind_int64(m_statement, column, value) == SQLITE_OK;
}

void EngineStatement::bindText(int column, const QByteArray &utf8)
{
    if (m_statement && m_bound)
        m_bound =
            sqlite3_bind_text64(m_statement, column, utf8.constData(), sqlite3_uint64(utf8.size()),
                                SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

void EngineStatement::bindEndedText(int column, const QByteArray &utf8)
{
    // strlen stops at the first NUL: for "ab\0c" it gives 2 against a size of 4, so such a text is
    // bound by its length.
    if (qsizetype(std::strlen(utf8.constData())) != utf8.size())
        return bindText(column, utf8);
    if (m_statement && m_bound)
        m_bound = sqlite3_bind_text(m_statement, column, utf8.constData(), -1, SQLITE_STATIC) ==
                  SQLITE_OK;
}

void EngineStatement::bindBlob(int column, const QByteArray &bytes)
{
    if (m_statement && m_bound)
        m_bound = sqlite3_bind_blob64(m_statement, column, bytes.constData(),
                                      sqlite3_uint64(bytes.size()), SQLITE_STATIC) == SQLITE_OK;
}

int EngineStatement::parameters() const
{
    return m_statement ? sqlite3_bind_parameter_count(m_statement) : 0;
}

bool EngineStatement::run()
{
    const bool done = step() == SQLITE_DONE;
    if (!done)
        keepError();
    finish();
    return done;
}

bool EngineStatement::next()
{
    const int rc = step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        keepError();
    return false;
}

qint64 EngineStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QByteArray EngineStatement::bytes(int column) const
{
    const void *data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // A NULL column and an empty one both give an empty array.
    return data && size > 0 ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
}

int EngineStatement::step()
{
    if (!m_statement || !m_bound) {
        // A preparation's message is kept rather than overwritten; after a failed bind, the
        // engine's current error is recorded.
        if (!m_error.isValid())
            keepError();
        return SQLITE_ERROR;
    }
    return sqlite3_step(m_statement);
}

void EngineStatement::finish()
{
    if (m_statement) {
        // Resetting and unbinding let the statement run again; m_bound is restored even when there
        // is no statement.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    m_bound = true;
}

void EngineStatement::keepError()
{
    m_error = QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_db)),
                        QSqlError::StatementError, QString::number(sqlite3_extended_errcode(m_db)));
}

} // namespace quorv
