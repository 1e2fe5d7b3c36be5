/*
 * Keeps the search index in step with the spell table and answers searches from it, with one set
 * of statements per engine chosen by searchSql. indexKept probes once whether the index exists at
 * the current version and caches the answer in m_searchIndex. The writing methods (writeIndexRows,
 * unindexSpell, unindexGame, renameIndexedGame) do nothing when it does not, and withIndex wraps a
 * caller's change in a transaction only when it does. prepareSearch mends a few bad rows through
 * repairSearchIndex or rebuilds with buildSearchIndex; when that fails it marks the index
 * Unavailable, and search then scans every spell through scanSearch instead.
 */
#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/search_index.h"
#include "store/statements.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>

// The search index: the folded words of each spell's name and description text,
// kept beside the spell table and changed in the same transaction as the spell.
// On a file it is an FTS5 table with prefix indexes; on a server, a tsvector with
// a GIN index. Either way each row also holds the spell's place in the French
// order (frenchOrderKey), its game, its name and the size of the description it
// was made from, so that a search is one indexed statement and an index that no
// longer matches its spells is found out when the catalogue opens.

namespace quorv
{

namespace
{

// Bumped when what the index holds changes: an index of another version is rebuilt.
constexpr const char *kIndexFormat = "1";
// Spells read and written per writeIndexRows call while building. Progress is reported after each
// batch: with 450 spells the reports are 0, 200, 400, then 450 once the last 50 are written.
constexpr int kBatch = 200;

// The statements of one engine. Array members are run in order and a nullptr member is skipped, so
// the server, whose index is one table, leaves the second delete slots and the third drop slot
// empty.
struct SearchSql {
    const char *exists;
    const char *version;
    const char *drop[3];
    const char *create[4];
    const char *setVersion;
    const char *integrity; // nullptr: the engine keeps its own indexes whole
    // Rows to write again: spells without their row or whose row was made from
    // another name, game or description; rows whose spell is gone.
    const char *stale;
    const char *orphans;
    const char *unindexSpell[2];
    const char *unindexGame[2];
    const char *renameGame;
    // One hit per row: number, game, name, plain text. Bound: match, game twice, limit.
    const char *search;
};

// On a file the words live in the FTS5 table (rowid = spell number) and the key, game, name and
// size in RechercheOrdre. The stale query finds a spell missing from either table, and the orphans
// query finds a row of either table with nothing to match it.
const SearchSql kFileSearch{
    "SELECT count(*) FROM sqlite_master WHERE name = 'RechercheEtat'",
    "SELECT Valeur FROM RechercheEtat WHERE Nom = 'version'",
    {"DROP TABLE IF EXISTS RechercheMots", "DROP TABLE IF EXISTS RechercheOrdre",
     "DROP TABLE IF EXISTS RechercheEtat"},
    {// No positions are kept: the search asks which words a row holds, never where.
     "CREATE VIRTUAL TABLE RechercheMots USING fts5(nom, texte, clair UNINDEXED, "
     "prefix='1 2 3', detail=column, tokenize='unicode61 remove_diacritics 0')",
     "CREATE TABLE RechercheOrdre (Num INTEGER PRIMARY KEY, Jeu TEXT NOT NULL, "
     "Nom TEXT NOT NULL, Cle BLOB NOT NULL, Taille INTEGER NOT NULL)",
     "CREATE TABLE RechercheEtat (Nom TEXT PRIMARY KEY, Valeur TEXT NOT NULL)", nullptr},
    "INSERT OR REPLACE INTO RechercheEtat (Nom, Valeur) VALUES ('version', ?)",
    "INSERT INTO RechercheMots (RechercheMots, rank) VALUES ('integrity-check', 1)",
    "SELECT q.Num FROM Quorv q LEFT JOIN RechercheOrdre o ON o.Num = q.Num "
    "WHERE o.Num IS NULL OR o.Jeu IS NOT q.Jeu OR o.Nom IS NOT q.Nom "
    "OR o.Taille <> length(q.Description) "
    "OR NOT EXISTS (SELECT 1 FROM RechercheMots m WHERE m.rowid = q.Num)",
    "SELECT o.Num FROM RechercheOrdre o WHERE NOT EXISTS (SELECT 1 FROM Quorv q WHERE q.Num = "
    "o.Num) UNION SELECT m.rowid FROM RechercheMots m WHERE NOT EXISTS (SELECT 1 FROM "
    "RechercheOrdre o WHERE o.Num = m.rowid)",
    {"DELETE FROM RechercheMots WHERE rowid = ?", "DELETE FROM RechercheOrdre WHERE Num = ?"},
    {"DELETE FROM RechercheMots WHERE rowid IN (SELECT Num FROM RechercheOrdre WHERE Jeu = ?)",
     "DELETE FROM RechercheOrdre WHERE Jeu = ?"},
    "UPDATE RechercheOrdre SET Jeu = ? WHERE Jeu = ?",
    // The order is settled on the narrow table alone; only the hits kept read their text.
    "SELECT f.Num, f.Jeu, f.Nom, m.clair FROM (SELECT o.Num, o.Jeu, o.Nom, o.Cle "
    "FROM RechercheMots JOIN RechercheOrdre o ON o.Num = RechercheMots.rowid "
    "WHERE RechercheMots MATCH ? AND (CAST(? AS text) = '' OR o.Jeu = ?) ORDER BY o.Cle, o.Nom, o.Num "
    "LIMIT ?) f JOIN RechercheMots m ON m.rowid = f.Num ORDER BY f.Cle, f.Nom, f.Num",
};

// On a server one table holds everything. The name's words are given weight A, so a prefix query
// ending in :*A matches them alone. The ordering uses COLLATE "C", so spells with equal keys fall
// in byte order of their names whatever the database's collation.
const SearchSql kServerSearch{
    "SELECT count(*) FROM pg_catalog.pg_class WHERE oid = to_regclass('rechercheetat')",
    "SELECT Valeur FROM RechercheEtat WHERE Nom = 'version'",
    {"DROP TABLE IF EXISTS RechercheMots", "DROP TABLE IF EXISTS RechercheEtat", nullptr},
    {"CREATE TABLE RechercheMots (Num integer PRIMARY KEY, Jeu text NOT NULL, Nom text NOT NULL, "
     "Cle bytea NOT NULL, Taille integer NOT NULL, Clair text NOT NULL, Mots tsvector NOT NULL)",
     "CREATE INDEX RechercheMots_Mots ON RechercheMots USING gin (Mots)",
     "CREATE INDEX RechercheMots_Jeu ON RechercheMots (Jeu)",
     "CREATE TABLE RechercheEtat (Nom text PRIMARY KEY, Valeur text NOT NULL)"},
    "INSERT INTO RechercheEtat (Nom, Valeur) VALUES ('version', ?) "
    "ON CONFLICT (Nom) DO UPDATE SET Valeur = EXCLUDED.Valeur",
    nullptr,
    "SELECT q.Num FROM Quorv q LEFT JOIN RechercheMots o ON o.Num = q.Num "
    "WHERE o.Num IS NULL OR o.Jeu IS DISTINCT FROM q.Jeu OR o.Nom IS DISTINCT FROM q.Nom "
    "OR o.Taille <> length(q.Description)",
    "SELECT o.Num FROM RechercheMots o WHERE NOT EXISTS (SELECT 1 FROM Quorv q WHERE q.Num = "
    "o.Num)",
    {"DELETE FROM RechercheMots WHERE Num = ?", nullptr},
    {"DELETE FROM RechercheMots WHERE Jeu = ?", nullptr},
    "UPDATE RechercheMots SET Jeu = ? WHERE Jeu = ?",
    "SELECT f.Num, f.Jeu, f.Nom, m.Clair FROM (SELECT o.Num, o.Jeu, o.Nom, o.Cle "
    "FROM RechercheMots o WHERE o.Mots @@ to_tsquery('simple', ?) AND (CAST(? AS text) = '' OR o.Jeu = ?) "
    "ORDER BY o.Cle, o.Nom COLLATE \"C\", o.Num LIMIT ?) f JOIN RechercheMots m ON m.Num = f.Num "
    "ORDER BY f.Cle, f.Nom COLLATE \"C\", f.Num",
};

// Rows written in one statement on a server (arrays of one element per spell);
// on a file, the statements are prepared once and run per spell.
const char *const kServerWriteRows =
    "INSERT INTO RechercheMots (Num, Jeu, Nom, Cle, Taille, Clair, Mots) "
    "SELECT q.Num, q.Jeu, q.Nom, decode(i.cle, 'hex'), length(q.Description), i.clair, "
    "setweight(to_tsvector('simple', i.nom), 'A') || to_tsvector('simple', i.texte) "
    "FROM unnest(CAST(? AS integer[]), CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]), "
    "CAST(? AS text[])) AS i(num, cle, nom, texte, clair) JOIN Quorv q ON q.Num = i.num "
    "ON CONFLICT (Num) DO UPDATE SET Jeu = EXCLUDED.Jeu, Nom = EXCLUDED.Nom, Cle = EXCLUDED.Cle, "
    "Taille = EXCLUDED.Taille, Clair = EXCLUDED.Clair, Mots = EXCLUDED.Mots";
// A plain insert: writeIndexRows deletes the spell's old row first, unless the table was just
// created.
const char *const kFileWriteWords =
    "INSERT INTO RechercheMots (rowid, nom, texte, clair) VALUES (?, ?, ?, ?)";
// Game, name and description length are taken from Quorv itself, so the row holds exactly what the
// stale query compares; a number with no spell writes nothing. Bound: key, then number.
const char *const kFileWriteOrder =
    "INSERT OR REPLACE INTO RechercheOrdre (Num, Jeu, Nom, Cle, Taille) "
    "SELECT Num, Jeu, Nom, ?, length(Description) FROM Quorv WHERE Num = ?";
// The full build reads no game here: the order row takes it from Quorv when it is written.
const char *const kReadForIndex = "SELECT Num, Nom, Description FROM Quorv ORDER BY Num";
// Used by the repair, one stale number at a time; a spell deleted since then gives no row and is
// left unindexed.
const char *const kReadSome =
    "SELECT Num, Nom, Description FROM Quorv WHERE Num = ?";
// The fallback scan reads every description whole and turns each into plain text in the program.
const char *const kScanAll = "SELECT Num, Jeu, Nom, Description FROM Quorv";
const char *const kScanGame = "SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Jeu = ?";

const SearchSql &searchSql(bool server)
{
    return server ? kServerSearch : kFileSearch;
}

// Joins the index format and the French order's version with a slash. A change in either makes
// indexKept find another version, so the next prepareSearch rebuilds the index.
QString indexVersion()
{
    return QLatin1String(kIndexFormat) + QLatin1Char('/') + frenchOrderVersion();
}

// What one spell gives the index.
struct IndexRow {
    int num = 0;
    // frenchOrderKey of the raw name; on a server it travels as hex text and is decoded back to
    // bytes.
    QByteArray key;
    QString name;  // folded
    QString words; // folded
    // The description's plain text without NULs, stored unindexed so that snippets can be cut from
    // it.
    QString plain;
};

// Said when the program has not given the store its RTF reader.
const QString kNoDescriptionText =
    QStringLiteral("le texte des descriptions ne peut pas être lu pour la recherche");

// A function-local static shared by every Catalogue and every thread. It stays empty until
// setDescriptionText; writeIndexRows, prepareSearch and scanSearch check it before use.
Catalogue::DescriptionText &descriptionText()
{
    static Catalogue::DescriptionText reader;
    return reader;
}

QString plainTextOf(const QString &description)
{
    return descriptionText()(description);
}

// The name is folded whole, keeping repeated words; the description is folded, then each word is
// kept once. Example: plain "Le feu, le FEU!" folds to "le feu le feu " and becomes the words "le
// feu ".
IndexRow indexRow(int num, const QString &name, const QString &description)
{
    IndexRow row;
    row.num = num;
    row.key = frenchOrderKey(name);
    row.name = searchFold(name);
    row.plain = plainTextOf(description);
    // PostgreSQL text cannot hold a NUL, and the same plain text is stored on both engines.
    row.plain.remove(QChar(0));
    // Each word once: a search asks whether a spell holds a word, never how often.
    const QString folded = searchFold(row.plain);
    // The set holds views into folded, which outlives the loop, so testing a word copies nothing.
    QSet<QStringView> seen;
    row.words.reserve(folded.size() / 2);
    for (const QStringView w : QStringView(folded).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (seen.contains(w))
            continue;
        seen.insert(w);
        row.words += w;
        row.words += QLatin1Char(' ');
    }
    return row;
}

void appendArrayText(QString &array, const QString &value)
{
    array += array.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
    array += QLatin1Char('"');
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            array += QLatin1Char('\\');
        array += c;
    }
    array += QLatin1Char('"');
}

// Doubles the quote inside the word and wraps it: l'eau quoted with ' becomes 'l''eau'.
QString quotedWord(const QString &word, QChar quote)
{
    QString q = word;
    q.replace(quote, QString(2, quote));
    return quote + q + quote;
}

// The engine's match expressions for the words: every word, every word in the
// name, and every word but not all in the name.
struct MatchTexts {
    QString byName;
    QString rest;
};

// For the words feu and bo on a file, byName is nom : ("feu"* AND "bo"*) and rest is ("feu"* AND
// "bo"*) NOT (nom : (...)). On a server they are 'feu':*A & 'bo':*A and ('feu':* & 'bo':*) &
// !('feu':*A & 'bo':*A). A spell found by name is thus never found again by the second pass.
MatchTexts matchTexts(const QStringList &words, bool server)
{
    QStringList all, names;
    for (const QString &w : words) {
        if (server) {
            all.append(quotedWord(w, QLatin1Char('\'')) + QStringLiteral(":*"));
            names.append(quotedWord(w, QLatin1Char('\'')) + QStringLiteral(":*A"));
        } else {
            all.append(quotedWord(w, QLatin1Char('"')) + QLatin1Char('*'));
        }
    }
    if (server) {
        const QString a = all.join(QStringLiteral(" & "));
        const QString n = names.join(QStringLiteral(" & "));
        return {n, QStringLiteral("(%1) & !(%2)").arg(a, n)};
    }
    const QString a = all.join(QStringLiteral(" AND "));
    const QString n = QStringLiteral("nom : (%1)").arg(a);
    return {n, QStringLiteral("(%1) NOT (%2)").arg(a, n)};
}

} // namespace

void Catalogue::setDescriptionText(DescriptionText reader)
{
    // Replaces the one reader shared by all catalogues.
    descriptionText() = std::move(reader);
}

// --- keeping the index with the spells ----------------------------------------

bool Catalogue::indexKept()
{
    // The cached answer stands until something sets m_searchIndex back to Unknown. A failing probe
    // returns false without caching, so the next call probes again.
    if (m_searchIndex != SearchIndex::Unknown)
        return m_searchIndex == SearchIndex::Kept || m_searchIndex == SearchIndex::Verified;
    const SearchSql &s = searchSql(m_server);
    QSqlQuery q(connection());
    // A probe that cannot fail inside a transaction when the index is not there.
    if (!q.exec(QString::fromLatin1(s.exists)) || !q.next())
        return false;
    bool present = q.value(0).toInt() > 0;
    if (present) {
        // An index whose version row is missing or differs from indexVersion() counts as absent.
        present = q.exec(QString::fromLatin1(s.version)) && q.next() &&
                  q.value(0).toString() == indexVersion();
    }
    // Absent, or of another make: changes leave it alone, and the next search builds it anew.
    m_searchIndex = present ? SearchIndex::Kept : SearchIndex::Absent;
    return present;
}

bool Catalogue::withIndex(const std::function<bool()> &work)
{
    // Without an index to keep, a change of one statement needs no transaction of
    // its own (and runs inside one its caller may have begun).
    if (m_inTransaction || !indexKept())
        return work();
    return inTransaction(work);
}

// fresh means the tables were just created empty, so the per-spell delete is skipped. On a server
// one statement upserts every row. On a file three statements are prepared once and run for each
// spell: delete, words, order.
bool Catalogue::writeIndexRows(const QList<IndexRowSource> &spells, bool fresh)
{
    if (spells.isEmpty() || !indexKept())
        return true;
    if (!descriptionText())
        return fail(QStringLiteral("Le catalogue"), kNoDescriptionText);
    QList<IndexRow> rows;
    rows.reserve(spells.size());
    for (const IndexRowSource &s : spells)
        rows.append(indexRow(s.num, s.name, s.description));
    if (m_server) {
        QString nums, keys, names, words, plains;
        for (const IndexRow &r : rows) {
            // Numbers need no quoting: the spells 3 and 7 give {3,7}.
            nums += (nums.isEmpty() ? QLatin1Char('{') : QLatin1Char(',')) + QString::number(r.num);
            // The array is text[], so the key bytes go as hex and decode(..., 'hex') restores
            // them.
            appendArrayText(keys, QString::fromLatin1(r.key.toHex()));
            appendArrayText(names, r.name);
            appendArrayText(words, r.words);
            appendArrayText(plains, r.plain);
        }
        for (QString *array : {&nums, &keys, &names, &words, &plains})
            *array += QLatin1Char('}');
        QUORV_RUN(s, kServerWriteRows, nums, keys, names, words, plains);
        return s.ok;
    }
    const SearchSql &sql = searchSql(false);
    QSqlDatabase db = connection();
    QSqlQuery unindex(db), words(db), order(db);
    // The error reported belongs to the first statement that failed to prepare; the ones after it
    // were never tried.
    if (!unindex.prepare(QString::fromLatin1(sql.unindexSpell[0])) ||
        !words.prepare(QString::fromLatin1(kFileWriteWords)) ||
        !order.prepare(QString::fromLatin1(kFileWriteOrder)))
        return fail(QStringLiteral("Le catalogue"), explain(unindex.lastError().isValid()
                                                                ? unindex.lastError()
                                                                : (words.lastError().isValid()
                                                                       ? words.lastError()
                                                                       : order.lastError())));
    for (const IndexRow &r : rows) {
        unindex.bindValue(0, r.num);
        // The number is bound even when fresh, but the delete then never runs.
        if (!fresh && !unindex.exec())
            return fail(QStringLiteral("Le catalogue"), explain(unindex.lastError()));
        words.bindValue(0, r.num);
        words.bindValue(1, r.name);
        words.bindValue(2, r.words);
        words.bindValue(3, r.plain);
        if (!words.exec())
            return fail(QStringLiteral("Le catalogue"), explain(words.lastError()));
        order.bindValue(0, r.key);
        order.bindValue(1, r.num);
        if (!order.exec())
            return fail(QStringLiteral("Le catalogue"), explain(order.lastError()));
    }
    return true;
}

bool Catalogue::unindexSpell(int num)
{
    if (!indexKept())
        return true;
    // On a file this deletes both the words row and the order row; on a server the empty second
    // slot is skipped.
    for (const char *statement : searchSql(m_server).unindexSpell) {
        if (!statement)
            continue;
        QUORV_RUN(s, statement, num);
        if (!s.ok)
            return false;
    }
    return true;
}

bool Catalogue::unindexGame(const QString &game)
{
    if (!indexKept())
        return true;
    // On a file the words go first: their delete finds them through the RechercheOrdre rows that
    // the second statement removes.
    for (const char *statement : searchSql(m_server).unindexGame) {
        if (!statement)
            continue;
        QUORV_RUN(s, statement, game);
        if (!s.ok)
            return false;
    }
    return true;
}

bool Catalogue::renameIndexedGame(const QString &oldName, const QString &newName)
{
    if (!indexKept())
        return true;
    // The new name is bound first, matching SET Jeu = ? WHERE Jeu = ?.
    QUORV_RUN(s, searchSql(m_server).renameGame, newName, oldName);
    return s.ok;
}

// --- building and checking ----------------------------------------------------

bool Catalogue::buildSearchIndex(const std::function<void(int, int)> &progress)
{
    // The count only scales the progress; a negative count is a failure.
    const int total = spellCount();
    if (total < 0)
        return false;
    const SearchSql &sql = searchSql(m_server);
    // Set before the transaction so that writeIndexRows, which asks indexKept, writes instead of
    // returning early. After a failure it goes back to Unknown, and the next indexKept probes
    // again.
    m_searchIndex = SearchIndex::Kept; // the rows below are written
    const bool built = inTransaction([&] {
        QSqlQuery q(connection());
        // Dropping, then creating, leaves the index empty, which is why every batch below is
        // written as fresh.
        for (const char *statement : sql.drop)
            if (statement && !q.exec(QString::fromLatin1(statement)))
                return fail(QStringLiteral("Le catalogue"), explain(q.lastError()));
        for (const char *statement : sql.create)
            if (statement && !q.exec(QString::fromLatin1(statement)))
                return fail(QStringLiteral("Le catalogue"), explain(q.lastError()));
        QUORV_RUN(all, kReadForIndex);
        if (!all.ok)
            return false;
        QList<IndexRowSource> batch;
        int done = 0;
        if (progress)
            progress(0, total);
        while (all.query.next()) {
            batch.append({all.query.value(0).toInt(), all.query.value(1).toString(),
                          all.query.value(2).toString()});
            if (batch.size() >= kBatch) {
                if (!writeIndexRows(batch, true))
                    return false;
                done += int(batch.size());
                batch.clear();
                if (progress)
                    progress(qMin(done, total), total);
            }
        }
        // The last, partial batch; an empty one writes nothing.
        if (!readToTheEnd(all.query) || !writeIndexRows(batch, true))
            return false;
        if (progress)
            progress(total, total);
        // The version is written last, in the same transaction, so it only appears alongside a
        // complete index.
        QUORV_RUN(version, sql.setVersion, indexVersion());
        return version.ok;
    });
    m_searchIndex = built ? SearchIndex::Verified : SearchIndex::Unknown;
    return built;
}

// Returns true with *rebuild set when the index cannot be trusted or mending would cost as much as
// building. It returns false when the count fails, the catalogue may not change, or the mending
// fails.
bool Catalogue::repairSearchIndex(bool *rebuild)
{
    const SearchSql &sql = searchSql(m_server);
    *rebuild = false;
    // A catalogue that may only be read cannot run the check (it is a write to the engine).
    if (sql.integrity && m_readOnlyReason.isEmpty()) {
        QSqlQuery check(connection());
        if (!check.exec(QString::fromLatin1(sql.integrity))) {
            *rebuild = true;
            return true;
        }
    }
    QList<int> stale;
    QList<int> orphans;
    {
        QSqlQuery q(connection());
        if (!q.exec(QString::fromLatin1(sql.stale))) {
            *rebuild = true;
            return true;
        }
        while (q.next())
            stale.append(q.value(0).toInt());
        if (!q.exec(QString::fromLatin1(sql.orphans))) {
            *rebuild = true;
            return true;
        }
        while (q.next())
            orphans.append(q.value(0).toInt());
    }
    // Nothing is wrong: true, and no rebuild.
    if (stale.isEmpty() && orphans.isEmpty())
        return true;
    const int count = spellCount();
    if (count < 0)
        return false;
    // Much of it is wrong: building it again costs no more than mending it.
    if (stale.size() + orphans.size() > qMax(64, count / 4)) {
        *rebuild = true;
        return true;
    }
    if (!mayChange())
        return false;
    return inTransaction([&] {
        // Orphans are only deleted; stale spells are deleted, then read and written again below.
        for (const int num : orphans + stale)
            if (!unindexSpell(num))
                return false;
        QList<IndexRowSource> rows;
        for (const int num : stale) {
            QUORV_RUN(s, kReadSome, num);
            if (!s.ok)
                return false;
            // A spell deleted since the stale query simply gives no row.
            if (s.query.next())
                rows.append({s.query.value(0).toInt(), s.query.value(1).toString(),
                             s.query.value(2).toString()});
        }
        return writeIndexRows(rows);
    });
}

bool Catalogue::prepareSearch(const std::function<void(int done, int total)> &progress)
{
    m_error.clear();
    if (!descriptionText())
        return fail(QStringLiteral("Le catalogue"), kNoDescriptionText);
    if (m_searchIndex == SearchIndex::Verified)
        return true;
    if (m_searchIndex == SearchIndex::Unavailable)
        return true;
    // Turns a failure into success: the error moves into the notice, and the next searches scan
    // instead of using the index.
    auto unavailable = [&] {
        m_searchIndex = SearchIndex::Unavailable;
        m_searchNotice = QStringLiteral(
                             "La recherche est plus lente sur ce catalogue : son index de "
                             "recherche ne peut pas y être écrit (%1)")
                             .arg(m_error.isEmpty() ? QStringLiteral("catalogue en lecture seule")
                                                    : m_error);
        m_error.clear();
        return true;
    };
    // Forgets any cached Kept, so indexKept probes the database afresh before the index is
    // trusted.
    m_searchIndex = SearchIndex::Unknown;
    bool rebuild = !indexKept();
    if (!rebuild) {
        if (!repairSearchIndex(&rebuild))
            return unavailable();
    }
    if (rebuild) {
        if (!mayChange())
            return unavailable();
        if (!buildSearchIndex(progress))
            return unavailable();
    }
    m_searchIndex = SearchIndex::Verified;
    m_searchNotice.clear();
    return true;
}

// --- searching ------------------------------------------------------------------

std::optional<QList<SearchHit>> Catalogue::search(const QString &query, const QString &game,
                                                  int limit)
{
    m_error.clear();
    const QStringList words = searchWords(query);
    QList<SearchHit> hits;
    if (words.isEmpty() || limit <= 0)
        return hits;
    // Never more than ten times kMaxSearchHits, whatever the caller asks.
    limit = qMin(limit, kMaxSearchHits * 10);
    if (m_searchIndex != SearchIndex::Verified && m_searchIndex != SearchIndex::Unavailable) {
        if (!prepareSearch())
            return std::nullopt;
    }
    if (m_searchIndex == SearchIndex::Unavailable)
        return scanSearch(words, game, limit);

    const MatchTexts match = matchTexts(words, m_server);
    const char *statement = searchSql(m_server).search;
    // Spells found by name first, then the others; each part in French order.
    for (const bool byName : {true, false}) {
        // The second pass asks only for what is left: a limit of 50 with 12 name hits asks for 38.
        const int wanted = limit - int(hits.size());
        if (wanted <= 0)
            break;
        // The game is bound twice: an empty game makes CAST(? AS text) = '' true, so every game
        // matches.
        QUORV_RUN(s, statement, byName ? match.byName : match.rest, game, game, wanted);
        if (!s.ok)
            return std::nullopt;
        while (s.query.next()) {
            SearchHit hit;
            hit.num = s.query.value(0).toInt();
            hit.game = s.query.value(1).toString();
            hit.name = s.query.value(2).toString();
            hit.byName = byName;
            hit.snippet = searchSnippet(s.query.value(3).toString(), words);
            hits.append(std::move(hit));
        }
        if (!readToTheEnd(s.query))
            return std::nullopt;
    }
    return hits;
}

// Reads every spell, or those of one game, and folds its name and plain text in the program. A
// spell matches by name when each searched word begins a word of its name. Otherwise it matches
// when each searched word begins a word of its name and text together.
std::optional<QList<SearchHit>> Catalogue::scanSearch(const QStringList &words,
                                                      const QString &game, int limit)
{
    struct Found {
        SearchHit hit;
        QString plain;
    };
    if (!descriptionText()) {
        fail(QStringLiteral("Le catalogue"), kNoDescriptionText);
        return std::nullopt;
    }
    QList<Found> found;
    const QVariantList values = game.isEmpty() ? QVariantList{} : QVariantList{game};
    const char *statement = game.isEmpty() ? kScanAll : kScanGame;
    Statement s(connection(), statement, values, m_dialect->textsWithoutNul);
    // The scan is run again once when mayReadAgain allows it for that error.
    if (!s.ok && mayReadAgain(statement, s.query.lastError()))
        s.run(connection(), statement, values, m_dialect->textsWithoutNul);
    if (!s.ok) {
        fail(QStringLiteral("Le catalogue"), explain(s.query.lastError()));
        return std::nullopt;
    }
    while (s.query.next()) {
        const QString name = s.query.value(2).toString();
        const QString nameWords = searchFold(name);
        const bool byName = searchMatches(nameWords, words);
        QString plain = plainTextOf(s.query.value(3).toString());
        // Each folded text ends with a space, so joining them keeps the boundary: "feu " and
        // "grand " give "feu grand ".
        if (!byName && !searchMatches(nameWords + searchFold(plain), words))
            continue;
        SearchHit hit;
        hit.num = s.query.value(0).toInt();
        hit.game = s.query.value(1).toString();
        hit.name = name;
        hit.byName = byName;
        found.append({std::move(hit), std::move(plain)});
    }
    if (!readToTheEnd(s.query))
        return std::nullopt;
    // Sorted in French order by name, with ties broken by number. The stable sort then moves the
    // name hits first without disturbing the order inside each group, as the indexed search
    // returns them.
    frenchSortBy(
        found, [](const Found &f) -> const QString & { return f.hit.name; },
        [](const Found &a, const Found &b) { return a.hit.num < b.hit.num; });
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.hit.byName > b.hit.byName; });
    QList<SearchHit> hits;
    for (Found &f : found) {
        if (hits.size() >= limit)
            break;
        // Snippets are cut only for the hits that are kept.
        f.hit.snippet = searchSnippet(f.plain, words);
        hits.append(std::move(f.hit));
    }
    return hits;
}

} // namespace quorv
