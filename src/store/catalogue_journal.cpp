#include "store/catalogue.h"

#include "store/server/server.h"
#include "store/statements.h"

#include <QRandomGenerator>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>

// The change journal: every change this program commits leaves, in the same
// transaction, a row per thing it changed (kind, names, number) under an increasing
// sequence number. The other programs sharing the catalogue read it from the last
// row they saw and replay each change in order, however many came between two of
// their reads; the file's change counter and the server's notifications only wake
// them up. Each row also names its writer and the writer's own count, so that a
// commit whose answer was lost is settled by looking for its row.

namespace quorv
{

namespace
{

// The rows kept: a program that fell further behind (a window put away for long)
// reads the whole catalogue again instead.
constexpr qint64 JournalKept = 10000;
// Trimmed once in this many changes of a program, in the change's own transaction.
constexpr qint64 TrimEvery = 64;
// More things changed in one transaction than this are written as one row that
// says "everything" (a game imported whole is one row already).
constexpr int RowsPerChange = 64;

QString newWriter()
{
    QRandomGenerator *random = QRandomGenerator::system();
    return QString::number(random->generate64(), 36) + QString::number(random->generate64(), 36);
}

} // namespace

QString Catalogue::writer() const
{
    if (m_writer.isEmpty())
        m_writer = newWriter();
    return m_writer;
}

Result<void> Catalogue::openJournal()
{
    m_journal = m_journalPresent = false;
    if (!m_dialect->journalTable)
        return {};
    QSqlQuery q(database());
    if (!q.exec(QString::fromLatin1(m_dialect->journalPresent)) || !q.next())
        return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    m_journal = m_journalPresent = q.value(0).toInt() > 0;
    q.finish();
    // A catalogue made by an earlier version gets its journal at its first opening
    // by this one; those versions go on reading and writing it as before.
    if (m_journal || m_readOnly || !m_readOnlyReason.isEmpty())
        return {};
    if (!q.exec(QString::fromLatin1(m_dialect->journalTable)))
        return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    m_journal = m_journalPresent = true;
    return {};
}

Result<void> Catalogue::announce(CatalogueChange::What what, const QString &name,
                                 const QString &renamedTo, int num)
{
    const CatalogueChange change{what, name, renamedTo, num};
    if (m_pending.isEmpty() || !(m_pending.last() == change))
        m_pending.append(change);
    // On a server the other programs are woken by the journal's rows, written with
    // the commit; without a journal, by a notification of their own, up to the
    // number of changes a journal would list one by one.
    if (!m_server || (m_journal && m_inTransaction) || m_pending.size() > RowsPerChange)
        return {};
    return runChange(sql::kAnnounce,
                     {changeChannel(), CatalogueChange{what, name, renamedTo}.text()});
}

Result<void> Catalogue::writeJournal()
{
    m_journalWritten = 0;
    if (!m_journal || m_pending.isEmpty())
        return {};
    QList<CatalogueChange> rows = m_pending;
    if (rows.size() > RowsPerChange)
        rows = {CatalogueChange{}};
    const QString by = writer();
    for (const CatalogueChange &row : rows) {
        ++m_written;
        QVariantList values{QString(QChar(char(row.what))), row.name, row.renamedTo, row.num, by,
                            m_written};
        if (m_server)
            values << changeChannel() << CatalogueChange{row.what, row.name, row.renamedTo}.text();
        if (Result<void> s = appendJournalRow(values); !s)
            return s;
    }
    m_journalWritten = m_written;
    if (m_written % TrimEvery != 0)
        return {};
    Result<QSqlQuery> bounds = run(readStatement(sql::kJournalBounds));
    if (!bounds)
        return bounds.failure();
    if (!bounds->next())
        return readToTheEnd(*bounds);
    const qint64 last = bounds->value(1).toLongLong();
    bounds->finish();
    if (last > JournalKept)
        return runChange(sql::kJournalTrim, {last - JournalKept});
    return {};
}

Result<void> Catalogue::appendJournalRow(const QVariantList &values)
{
    const ServerWatchdog::Guard watch(watchdog());
    if (!m_journalAppend) {
        auto prepared = std::make_unique<QSqlQuery>(connection());
        prepared->setForwardOnly(true);
        if (!prepared->prepare(QString::fromLatin1(m_dialect->appendJournal)))
            return failure(QStringLiteral("Le catalogue"), explain(prepared->lastError()));
        m_journalAppend = std::move(prepared);
    }
    bindValues(*m_journalAppend, values, m_dialect->textsWithoutNul);
    if (!m_journalAppend->exec()) {
        const QSqlError error = m_journalAppend->lastError();
        m_journalAppend.reset();
        return failure(QStringLiteral("Le catalogue"), explain(error));
    }
    m_journalAppend->finish();
    return {};
}

Result<bool> Catalogue::journalRowWritten(qint64 written, int backend)
{
    // The server's process of the lost connection may still be committing: its
    // end is waited for, within the limit given to a silent server.
    if (backend > 0) {
        QDeadlineTimer patience(m_watchdog ? m_watchdog->limit().count() : 10000);
        for (;;) {
            Result<QSqlQuery> runs = run(readStatement(sql::kBackendRuns, {backend}));
            if (!runs)
                return runs.failure();
            const bool running = runs->next() && runs->value(0).toInt() > 0;
            runs->finish();
            if (!running)
                break;
            if (patience.hasExpired())
                return failure(QStringLiteral("Le catalogue"),
                               QStringLiteral("le serveur termine encore la modification"));
            QThread::msleep(50);
        }
    }
    Result<QSqlQuery> s = run(readStatement(sql::kJournalWritten, {writer(), written}));
    if (!s)
        return s.failure();
    const bool found = s->next();
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    return found;
}

Result<qint64> Catalogue::journalEnd()
{
    if (!m_journal)
        return qint64(0);
    Result<QSqlQuery> s = run(readStatement(sql::kJournalBounds));
    if (!s)
        return s.failure();
    if (!s->next())
        return failure(QStringLiteral("Le catalogue"), explain(s->lastError()));
    return s->value(1).toLongLong();
}

Result<JournalRead> Catalogue::readJournal(qint64 after, int limit)
{
    JournalRead read;
    read.last = after;
    if (!m_journal) {
        read.unknown = true;
        return read;
    }
    {
        Result<QSqlQuery> bounds = run(readStatement(sql::kJournalBounds));
        if (!bounds)
            return bounds.failure();
        if (!bounds->next())
            return failure(QStringLiteral("Le catalogue"), explain(bounds->lastError()));
        // Rows after the last one seen were trimmed away: what they said is lost.
        const qint64 first = bounds->value(0).toLongLong();
        read.unknown = first > after + 1 && after > 0;
    }
    Result<QSqlQuery> s = run(readStatement(sql::kJournalAfter, {after, limit}));
    if (!s)
        return s.failure();
    const QString me = writer();
    int rows = 0;
    while (s->next()) {
        ++rows;
        read.last = s->value(0).toLongLong();
        if (s->value(5).toString() == me)
            continue; // this program's own change, shown already
        ++read.others;
        const QString genre = s->value(1).toString();
        CatalogueChange change;
        for (const auto what : {CatalogueChange::What::Spells, CatalogueChange::What::Character,
                                CatalogueChange::What::Game})
            if (genre.size() == 1 && genre.at(0) == QLatin1Char(char(what)))
                change.what = what;
        if (change.what != CatalogueChange::What::Everything) {
            change.name = s->value(2).toString();
            change.renamedTo = s->value(3).toString();
            change.num = s->value(4).toInt();
        }
        read.changes.append(change);
    }
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    read.more = rows >= limit;
    return read;
}

} // namespace quorv
