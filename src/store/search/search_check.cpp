#include "store/catalogue.h"

#include "store/search/engine_statement.h"
#include "store/search/search_index_parts.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <sqlite3.h>

// What vouches for a file's search index between two starts, so that a start checks
// only what changed rather than the whole index.
//
// The engine counts every commit that writes the file in the file's header, whoever
// makes it. This version counts its own commits beside the index (RechercheEtat,
// 'ecritures'), in the commit itself, and each of them keeps the index with the
// spells it changes and names them in the change journal. When the index was last
// found whole, both counts were stored with the journal's last row ('verifie'). At
// the next start, when the file's count has moved exactly as far as this version's,
// every write since was one that kept the index: the spells the journal names since
// are checked, and nothing else. Any other write (an earlier version, another
// program, a statement typed by hand) moves the file's count alone, and the whole
// index is checked, as it is when a count cannot be read or the journal no longer
// reaches back that far.

namespace quorv
{

using namespace search_parts;

namespace
{

const char *const kCountCommit =
    "UPDATE RechercheEtat SET Valeur = CAST(CAST(Valeur AS INTEGER) + 1 AS TEXT) "
    "WHERE Nom = 'ecritures'";
const char *const kReadCommits = "SELECT Valeur FROM RechercheEtat WHERE Nom = 'ecritures'";
const char *const kReadMark = "SELECT Valeur FROM RechercheEtat WHERE Nom = 'verifie'";
const char *const kWriteState = "INSERT OR REPLACE INTO RechercheEtat (Nom, Valeur) VALUES (?, ?)";
const char *const kFirstCommits =
    "INSERT OR IGNORE INTO RechercheEtat (Nom, Valeur) VALUES ('ecritures', '0')";

// The journal's rows read for a check since the mark; more, and the whole index is
// checked (it costs no more).
constexpr int kJournalRowsChecked = 2000;

QString markText(quint32 counter, qint64 commits, qint64 journal)
{
    return QStringLiteral("%1 %2 %3").arg(counter).arg(commits).arg(journal);
}

} // namespace

std::optional<quint32> Catalogue::fileChangeCounter()
{
    if (m_server)
        return std::nullopt;
    sqlite3 *db = sqliteHandle(connection());
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    // Read through the engine's own handle of the file: a handle of another would,
    // once closed, take the engine's locks with it.
    unsigned char bytes[4] = {};
    if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK)
        return std::nullopt;
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

Result<void> Catalogue::countIndexCommit()
{
    return runChange(kCountCommit);
}

std::optional<Catalogue::SearchCheckMark> Catalogue::searchCheckMarkNow()
{
    if (m_server || !m_journal || m_inTransaction)
        return std::nullopt;
    // Read in one transaction of reading: no commit comes between the counts.
    QSqlDatabase db = connection();
    if (!db.transaction())
        return std::nullopt;
    const auto ended = qScopeGuard([&db] { db.rollback(); });
    SearchCheckMark now;
    {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(kReadCommits)))
            return std::nullopt;
        // A count not begun yet is nought: it begins with the first mark.
        now.commits = q.next() ? q.value(0).toLongLong() : 0;
        if (q.lastError().isValid())
            return std::nullopt;
    }
    const Result<qint64> journal = journalEnd();
    if (!journal)
        return std::nullopt;
    now.journal = *journal;
    const std::optional<quint32> counter = fileChangeCounter();
    if (!counter)
        return std::nullopt;
    now.counter = *counter;
    return now;
}

std::optional<Catalogue::SearchCheckMark> Catalogue::storedSearchCheckMark()
{
    QSqlQuery q(connection());
    if (!q.exec(QString::fromLatin1(kReadMark)) || !q.next())
        return std::nullopt;
    const QStringList parts = q.value(0).toString().split(QLatin1Char(' '));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok[3] = {};
    SearchCheckMark mark;
    mark.counter = parts[0].toUInt(&ok[0]);
    mark.commits = parts[1].toLongLong(&ok[1]);
    mark.journal = parts[2].toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return mark;
}

std::optional<Catalogue::CheckScope> Catalogue::changedSinceCheck(const SearchCheckMark &now)
{
    const std::optional<SearchCheckMark> then = storedSearchCheckMark();
    if (!then)
        return std::nullopt;
    // Every commit since was one of this version's (the file's count wraps round).
    const qint64 commits = now.commits - then->commits;
    if (commits < 0 || qint64(quint32(now.counter - then->counter)) != commits)
        return std::nullopt;
    const qint64 rows = now.journal - then->journal;
    if (rows < 0 || rows > kJournalRowsChecked)
        return std::nullopt;
    CheckScope scope;
    if (rows == 0)
        return scope;
    const Result<JournalRead> read = readJournal(then->journal, kJournalRowsChecked);
    if (!read || read->unknown || read->more)
        return std::nullopt;
    QSet<int> nums;
    QSet<QString> games;
    for (const CatalogueChange &change : read->changes) {
        switch (change.what) {
        case CatalogueChange::What::Everything:
            return std::nullopt;
        case CatalogueChange::What::Character:
            break;
        case CatalogueChange::What::Spells:
            if (change.num > 0)
                nums.insert(change.num);
            else
                games.insert(change.name);
            break;
        case CatalogueChange::What::Game:
            games.insert(change.name);
            if (!change.renamedTo.isEmpty())
                games.insert(change.renamedTo);
            break;
        }
    }
    scope.nums = QList<int>(nums.begin(), nums.end());
    scope.games = QStringList(games.begin(), games.end());
    return scope;
}

Result<void> Catalogue::markSearchChecked(const SearchCheckMark &before)
{
    if (!m_readOnlyReason.isEmpty() || m_server)
        return {};
    return inTransaction([&]() -> Result<void> {
        // Written first, so that the file is held for writing: no other commit
        // comes before this one, whose own count is the one marked.
        if (Result<void> first = runChange(kFirstCommits); !first)
            return first;
        QSqlQuery q(connection());
        if (!q.exec(QString::fromLatin1(kReadCommits)) || !q.next())
            return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
        const qint64 commits = q.value(0).toLongLong();
        q.finish();
        const std::optional<quint32> counter = fileChangeCounter();
        if (!counter)
            return {};
        // A commit that kept no count since the check began: the check may have
        // missed what it wrote.
        if (qint64(quint32(*counter - before.counter)) != commits - before.commits)
            return {};
        // This commit counts once in each.
        return runChange(kWriteState, {QStringLiteral("verifie"),
                                       markText(*counter + 1, commits + 1, before.journal)});
    });
}

Result<void> Catalogue::markBuiltSearchIndex()
{
    if (m_server || !m_journal)
        return {};
    // In the build's transaction, which holds the file for writing since its tables
    // were made: its commit is the next one the file counts, and the first of ours.
    const std::optional<quint32> counter = fileChangeCounter();
    const Result<qint64> journal = journalEnd();
    if (!counter || !journal)
        return {};
    if (Result<void> first =
            runChange(kWriteState, {QStringLiteral("ecritures"), QStringLiteral("0")});
        !first)
        return first;
    return runChange(kWriteState, {QStringLiteral("verifie"), markText(*counter + 1, 1, *journal)});
}

Catalogue::SearchState Catalogue::searchState() const
{
    return {m_searchIndex == SearchIndex::Verified, m_searchNotice};
}

void Catalogue::searchBeingPrepared()
{
    m_searchIndex = SearchIndex::Elsewhere;
}

void Catalogue::searchPrepared(const SearchState &state)
{
    m_searchNotice = state.notice;
    if (state.verified) {
        m_searchIndex = SearchIndex::Verified;
        return;
    }
    m_searchIndex = SearchIndex::Unavailable;
    m_searchRetry = QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace quorv
