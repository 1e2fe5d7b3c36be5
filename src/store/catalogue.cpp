/*
 * Holds the catalogue's read operations and the one path every statement takes. run executes a
 * Statement on connection(), retries it once when mayRunAgain allows, and turns any error into a
 * French Failure through explain and failure. Each reader walks its rows and then calls
 * readToTheEnd, which tells a finished read from one cut short by an error. Only then does it sort
 * the rows in French order. explain also sets m_lost when a server connection is found gone, so
 * the next statement gets a reopened connection.
 */
#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/quoting.h"
#include "store/server/server.h"
#include "store/statements.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <climits>

namespace quorv
{

namespace
{

// Less room than this on the catalogue's disk: a write that failed failed for want of it
// (a change writes its journal and its pages, a few of 4 KiB each).
constexpr qint64 MinimumRoom = 256 * 1024;

} // namespace

Failure Catalogue::failure(const QString &what, const QString &cause) const
{
    // Builds the message as what, the quoted path and the cause, ending with a full stop. The
    // cause is also kept on its own as the engine's words.
    return {QStringLiteral("%1 %2 : %3.").arg(what, quotedPath(m_path), cause), cause};
}

Failure Catalogue::stoppedFailure() const
{
    Failure stopped = failure(QStringLiteral("Le catalogue"),
                              QStringLiteral("l'opération a été annulée, rien n'a été modifié"));
    // Lets callers tell a cancelled job, whose transaction was rolled back, from a real failure.
    stopped.stopped = true;
    return stopped;
}

QString Catalogue::explain(const QSqlError &error)
{
    if (!m_server) {
        // A full disk may reach SQLite as a failed write or sync rather than as
        // "disk full": the room left on the catalogue's disk tells which it was.
        if (primaryCode(error) == 10) {
            // Measures the disk of the folder that holds the file. If that disk cannot be queried,
            // the engine's own description is used.
            const QStorageInfo disk(QFileInfo(m_path).absolutePath());
            // Less than MinimumRoom (256 KiB) free counts as a full disk, since a change needs
            // room for its journal and a few pages.
            if (disk.isValid() && disk.bytesAvailable() < MinimumRoom)
                return diskFullMessage();
        }
        return describe(error);
    }
    // The limit is in milliseconds and is shown in whole seconds: the default of 10000 ms reads as
    // 10.
    if (m_watchdog && m_watchdog->fired()) {
        m_lost = true;
        return QStringLiteral("le serveur ne répond plus (QUORV a renoncé après %1 secondes "
                              "d'attente) ; réessayez quand il répondra de nouveau")
            .arg(m_watchdog->limit().count() / 1000);
    }
    // Setting m_lost makes connection() open a new connection before the next statement.
    if (server::connectionLost(error) || !database().isOpen()) {
        m_lost = true;
        // A failed reconnection says why better than the statement that could not run.
        if (!database().isOpen() && database().lastError().isValid())
            return server::describe(database().lastError());
    }
    return server::describe(error);
}

Result<QSqlQuery> Catalogue::run(const Statement &statement)
{
    // The guard stays in scope for both attempts, so the watchdog watches the retry too.
    // watchdog() is null on a file.
    const ServerWatchdog::Guard watch(watchdog());
    QSqlQuery query;
    if (statement.runOn(connection(), m_dialect->textsWithoutNul, query))
        return query;
    // The second attempt reuses query, so a failure reported after the retry is the retry's own
    // error.
    if (mayRunAgain(statement, query.lastError()) &&
        statement.runOn(connection(), m_dialect->textsWithoutNul, query))
        return query;
    return failure(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

Result<void> Catalogue::runChange(const char *statement, QVariantList values)
{
    // The query is dropped at the end of this statement, so its rows are never read.
    if (Result<QSqlQuery> s = run(changeStatement(statement, std::move(values))); !s)
        return s.failure();
    return {};
}

// A read that stops on an error is no shorter list: it fails.
Result<void> Catalogue::readToTheEnd(const QSqlQuery &query)
{
    // next() returns false both at the end and on an error; only lastError tells the two apart.
    if (!query.lastError().isValid())
        return {};
    return failure(QStringLiteral("Le catalogue"), explain(query.lastError()));
}

Result<QStringList> Catalogue::games()
{
    Result<QSqlQuery> s = run(readStatement(sql::kGames));
    if (!s)
        return s.failure();
    QStringList games;
    while (s->next())
        games.append(s->value(0).toString());
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    // The tie-breaker never prefers either item, so games with equal French order get no second
    // ordering.
    frenchSortBy(
        games, [](const QString &g) -> const QString & { return g; },
        [](const QString &, const QString &) { return false; });
    return games;
}

Result<QList<CharacterRef>> Catalogue::characters()
{
    Result<QSqlQuery> s = run(readStatement(sql::kCharacters));
    if (!s)
        return s.failure();
    QList<CharacterRef> list;
    while (s->next())
        list.append({s->value(0).toString(), s->value(1).toString()});
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    frenchSortBy(
        list, [](const CharacterRef &c) -> const QString & { return c.name; },
        [](const CharacterRef &a, const CharacterRef &b) { return a.game < b.game; });
    return list;
}

Result<QList<SpellRef>> Catalogue::spellsOfGame(const QString &game)
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpellsOfGame, {game}));
    if (!s)
        return s.failure();
    QList<SpellRef> spells;
    while (s->next())
        spells.append({s->value(0).toInt(), s->value(1).toString()});
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    sortByName(spells);
    return spells;
}

Result<std::optional<QString>> Catalogue::chosenOf(const QString &character)
{
    Result<QSqlQuery> s = run(readStatement(sql::kChosenOf, {character}));
    if (!s)
        return s.failure();
    // No row means either no such character or a failed read; readToTheEnd decides which.
    if (!s->next()) {
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
        return std::optional<QString>();
    }
    return std::optional<QString>(s->value(0).toString());
}

Result<QList<SpellRef>> Catalogue::resolve(const QStringList &pieces)
{
    // A piece names a spell when it is a whole number ("0012" is spell 12).
    QList<int> numbers;
    numbers.reserve(pieces.size());
    for (const QString &piece : pieces) {
        // Empty pieces are skipped. So are pieces longer than 12 characters: 12 digits at most
        // (999999999999) always fit in a qint64, so toLongLong cannot overflow. Values above
        // INT_MAX are dropped.
        if (piece.isEmpty() || piece.size() > 12)
            continue;
        bool digits = true;
        for (const QChar c : piece)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digits)
            continue;
        const qint64 value = piece.toLongLong();
        if (value <= INT_MAX)
            numbers.append(int(value));
    }

    // One statement for the whole list: the numbers travel as one bound array value
    // (JSON for the file, an array literal for the server), built from validated integers.
    QString array;
    array.reserve(numbers.size() * 6 + 2);
    // For pieces "0012" and "7" the text is 12,7 between the dialect's open and close characters.
    // With no numbers it is just those two characters, and the statement still runs.
    array += QLatin1Char(m_dialect->arrayOpen);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i)
            array += QLatin1Char(',');
        array += QString::number(numbers[i]);
    }
    array += QLatin1Char(m_dialect->arrayClose);
    Result<QSqlQuery> s = run(readStatement(m_dialect->resolve, {array}));
    if (!s)
        return s.failure();
    QHash<int, QString> names;
    names.reserve(numbers.size());
    while (s->next())
        names.insert(s->value(0).toInt(), s->value(1).toString());
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();

    QList<SpellRef> found;
    found.reserve(numbers.size());
    // Walks numbers rather than the query's rows, so the result keeps the order of the pieces.
    // Numbers that name no spell are left out.
    for (const int num : numbers) {
        const auto it = names.constFind(num);
        if (it != names.constEnd())
            found.append({num, *it});
    }
    return found;
}

Result<int> Catalogue::spellCount()
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpellCount));
    if (!s)
        return s.failure();
    // The count query should give one row, so having none is treated as an error.
    if (!s->next())
        return failure(QStringLiteral("Le catalogue"), explain(s->lastError()));
    return s->value(0).toInt();
}

Result<bool> Catalogue::exists(const char *statement, const QString &key)
{
    Result<QSqlQuery> s = run(readStatement(statement, {key}));
    if (!s)
        return s.failure();
    return s->next();
}

Result<bool> Catalogue::gameExists(const QString &game)
{
    return exists(sql::kGameExists, game);
}

Result<bool> Catalogue::characterExists(const QString &character)
{
    return exists(sql::kCharacterExists, character);
}

Result<std::optional<Spell>> Catalogue::spell(int num)
{
    Result<QSqlQuery> s = run(readStatement(sql::kSpell, {num}));
    if (!s)
        return s.failure();
    if (!s->next()) {
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
        return std::optional<Spell>();
    }
    return std::optional<Spell>(Spell{s->value(0).toInt(), s->value(1).toString(),
                                      s->value(2).toString(), s->value(3).toString()});
}

} // namespace quorv
