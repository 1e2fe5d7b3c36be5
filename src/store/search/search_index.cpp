#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/search/engine_statement.h"
#include "store/search/search_index.h"
#include "store/search/search_index_parts.h"
#include "store/search/search_tokenizer.h"
#include "store/statements.h"

#include <QSet>
#include <QSqlQuery>

#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// The search index: the folded words of each spell's name and description text,
// kept beside the spell table and changed in the same transaction as the spell.
// On a file it is an FTS5 table whose words the engine cuts and folds with QUORV's
// tokenizer (a typed word is looked up among the words it holds); on a server, a
// tsvector with a GIN index. Either way each row also holds the spell's place in the French
// order (frenchOrderKey), its game, its name and the size of the description it
// was made from, so that a search is one indexed statement and an index that no
// longer matches its spells is found out when the catalogue opens. A whole file
// index is built at once in search_build.cpp; the index is searched in
// search_query.cpp.

namespace quorv
{

using namespace search_parts;

namespace
{

// Bumped when what the index holds changes: an index of another version is rebuilt.
// 2: on a file, a row of the word table is numbered by the spell's place in the
// French order, not by the spell's number.
// 3: on a file, the engine cuts and folds the name and the plain text itself.
// 4: on a file, the names' words have an index of their own.
constexpr const char *kIndexFormat = "5";

struct SearchSql {
    const char *exists;
    const char *version;
    const char *drop[4];
    const char *create[7];
    // The indexes made once a whole index's rows are written: at once on the rows
    // rather than row by row (nullptr: none).
    const char *indexRows[4];
    const char *setVersion;
    const char *integrity[2]; // nullptr: the engine keeps its own indexes whole
    // Rows to write again: spells without their row or whose row was made from
    // another name, game or description; rows whose spell is gone.
    const char *stale;
    const char *orphans;
    // How many word rows have no row of order (a damage only a rebuild mends); nullptr: one table.
    const char *strays;
    const char *unindexSpell[3];
    const char *unindexGame[3];
    const char *renameGame;
};

// On a file, each spell's row of words is numbered by its place in the lists'
// order (its rank), with room left between neighbours for the spells added later:
// the engine then gives the rows a query matches in that order, and the first
// hundred are found without reading the others. RechercheOrdre says which spell
// each rank is.
const SearchSql kFileSearch{
    "SELECT count(*) FROM sqlite_master WHERE name = 'RechercheEtat'",
    "SELECT Valeur FROM RechercheEtat WHERE Nom = 'version'",
    {"DROP TABLE IF EXISTS RechercheNoms", "DROP TABLE IF EXISTS RechercheMots",
     "DROP TABLE IF EXISTS RechercheOrdre", "DROP TABLE IF EXISTS RechercheEtat"},
    {// No positions are kept: the search asks which words a row holds, never where.
     // The words are those of the name and of the plain text, cut and folded by
     // QUORV's tokenizer (registered on the connection when the catalogue opens).
     "CREATE VIRTUAL TABLE RechercheMots USING fts5(nom, clair, "
     "detail=column, columnsize=0, tokenize='quorv_mots')",
     "CREATE TABLE RechercheOrdre (Rang INTEGER PRIMARY KEY, Num INTEGER NOT NULL UNIQUE, "
     "Jeu TEXT NOT NULL, Nom TEXT NOT NULL, Cle BLOB NOT NULL, Empreinte INTEGER NOT NULL)",
     "CREATE INDEX RechercheOrdre_Cle ON RechercheOrdre (Cle, Nom, Num)",
     // The words of the names alone, read from the names of the order table.
     "CREATE VIRTUAL TABLE RechercheNoms USING fts5(Nom, content='RechercheOrdre', "
     "content_rowid='Rang', detail=none, columnsize=0, tokenize='quorv_mots')",
     "CREATE TABLE RechercheEtat (Nom TEXT PRIMARY KEY, Valeur TEXT NOT NULL)",
     // The words gathered in memory and written out in a few large pieces: some
     // while the rest are still being made, rather than all at the end or in many
     // small pieces merged again and again.
     "INSERT INTO RechercheMots (RechercheMots, rank) VALUES ('hashsize', 4194304)"},
    {nullptr, nullptr, nullptr, nullptr},
    "INSERT OR REPLACE INTO RechercheEtat (Nom, Valeur) VALUES ('version', ?)",
    {"INSERT INTO RechercheMots (RechercheMots, rank) VALUES ('integrity-check', 1)",
     "INSERT INTO RechercheNoms (RechercheNoms, rank) VALUES ('integrity-check', 1)"},
    "SELECT q.Num FROM Quorv q LEFT JOIN RechercheOrdre o ON o.Num = q.Num "
    "WHERE o.Num IS NULL OR o.Jeu IS NOT q.Jeu OR o.Nom IS NOT q.Nom "
    "OR o.Empreinte <> quorv_empreinte(q.Description) "
    "OR NOT EXISTS (SELECT 1 FROM RechercheMots m WHERE m.rowid = o.Rang)",
    "SELECT o.Num FROM RechercheOrdre o WHERE NOT EXISTS (SELECT 1 FROM Quorv q WHERE q.Num = "
    "o.Num)",
    "SELECT count(*) FROM RechercheMots m WHERE NOT EXISTS (SELECT 1 FROM RechercheOrdre o "
    "WHERE o.Rang = m.rowid)",
    // The names' words are taken out while their names are still in the order table.
    {"DELETE FROM RechercheNoms WHERE rowid = (SELECT Rang FROM RechercheOrdre WHERE Num = ?)",
     "DELETE FROM RechercheMots WHERE rowid = (SELECT Rang FROM RechercheOrdre WHERE Num = ?)",
     "DELETE FROM RechercheOrdre WHERE Num = ?"},
    {"DELETE FROM RechercheNoms WHERE rowid IN (SELECT Rang FROM RechercheOrdre WHERE Jeu = ?)",
     "DELETE FROM RechercheMots WHERE rowid IN (SELECT Rang FROM RechercheOrdre WHERE Jeu = ?)",
     "DELETE FROM RechercheOrdre WHERE Jeu = ?"},
    "UPDATE RechercheOrdre SET Jeu = ? WHERE Jeu = ?",
};

const char *const kRankBefore = "SELECT Rang FROM RechercheOrdre WHERE (Cle, Nom, Num) < (?, ?, ?) "
                                "ORDER BY Cle DESC, Nom DESC, Num DESC LIMIT 1";
const char *const kRankAfter = "SELECT Rang FROM RechercheOrdre WHERE (Cle, Nom, Num) > (?, ?, ?) "
                               "ORDER BY Cle, Nom, Num LIMIT 1";
// The ranks from a row outward, the row's own first (bound: its rank, how many).
const char *const kRanksDown =
    "SELECT Rang FROM RechercheOrdre WHERE Rang <= ? ORDER BY Rang DESC LIMIT ?";
const char *const kRanksUp =
    "SELECT Rang FROM RechercheOrdre WHERE Rang >= ? ORDER BY Rang LIMIT ?";
// A row given another rank (bound: the old rank, the new one), its words with it:
// the names' words are taken out while the name is still at the old rank, and the
// row of words keeps its texts (the engine cuts them again).
const char *const kMoveRank[] = {
    "DELETE FROM RechercheNoms WHERE rowid = ?1",
    "UPDATE RechercheMots SET rowid = ?2 WHERE rowid = ?1",
    "UPDATE RechercheOrdre SET Rang = ?2 WHERE Rang = ?1",
    "INSERT INTO RechercheNoms (rowid, Nom) SELECT Rang, Nom FROM RechercheOrdre WHERE Rang = ?2"};
const SearchSql kServerSearch{
    "SELECT count(*) FROM pg_catalog.pg_class WHERE oid = to_regclass('rechercheetat')",
    "SELECT Valeur FROM RechercheEtat WHERE Nom = 'version'",
    {"DROP TABLE IF EXISTS RechercheMots", "DROP TABLE IF EXISTS RechercheEtat", nullptr, nullptr},
    {"CREATE TABLE RechercheMots (Num integer PRIMARY KEY, Jeu text NOT NULL, Nom text NOT NULL, "
     "Cle bytea NOT NULL, Empreinte text NOT NULL, Clair text NOT NULL, NomMots tsvector NOT NULL, "
     "Mots tsvector NOT NULL)",
     "CREATE TABLE RechercheEtat (Nom text PRIMARY KEY, Valeur text NOT NULL)", nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {// Without a list of rows still to be put in order, which every query would
     // read whole: a spell's change puts its words in place at once.
     "CREATE INDEX RechercheMots_Mots ON RechercheMots USING gin (Mots) WITH (fastupdate = off)",
     "CREATE INDEX RechercheMots_NomMots ON RechercheMots USING gin (NomMots) "
     "WITH (fastupdate = off)",
     // Walked in order when many rows match: the first hundred come without a sort.
     "CREATE INDEX RechercheMots_Ordre ON RechercheMots (Cle, Nom COLLATE \"C\", Num)",
     "CREATE INDEX RechercheMots_Jeu ON RechercheMots (Jeu)"},
    "INSERT INTO RechercheEtat (Nom, Valeur) VALUES ('version', ?) "
    "ON CONFLICT (Nom) DO UPDATE SET Valeur = EXCLUDED.Valeur",
    {nullptr, nullptr},
    "SELECT q.Num FROM Quorv q LEFT JOIN RechercheMots o ON o.Num = q.Num "
    "WHERE o.Num IS NULL OR o.Jeu IS DISTINCT FROM q.Jeu OR o.Nom IS DISTINCT FROM q.Nom "
    "OR o.Empreinte <> md5(q.Description)",
    "SELECT o.Num FROM RechercheMots o WHERE NOT EXISTS (SELECT 1 FROM Quorv q WHERE q.Num = "
    "o.Num)",
    nullptr,
    {"DELETE FROM RechercheMots WHERE Num = ?", nullptr, nullptr},
    {"DELETE FROM RechercheMots WHERE Jeu = ?", nullptr, nullptr},
    "UPDATE RechercheMots SET Jeu = ? WHERE Jeu = ?",
};

// Rows written in one statement on a server (arrays of one element per spell);
// on a file, the statements are prepared once and run per spell.
const char *const kServerWriteRows =
    "INSERT INTO RechercheMots (Num, Jeu, Nom, Cle, Empreinte, Clair, NomMots, Mots) "
    "SELECT q.Num, q.Jeu, q.Nom, decode(i.cle, 'hex'), md5(q.Description), i.clair, "
    "to_tsvector('simple', i.nom), to_tsvector('simple', i.nom || ' ' || i.texte) "
    "FROM unnest(CAST(? AS integer[]), CAST(? AS text[]), CAST(? AS text[]), CAST(? AS text[]), "
    "CAST(? AS text[])) AS i(num, cle, nom, texte, clair) JOIN Quorv q ON q.Num = i.num "
    "ON CONFLICT (Num) DO UPDATE SET Jeu = EXCLUDED.Jeu, Nom = EXCLUDED.Nom, Cle = EXCLUDED.Cle, "
    "Empreinte = EXCLUDED.Empreinte, Clair = EXCLUDED.Clair, NomMots = EXCLUDED.NomMots, "
    "Mots = EXCLUDED.Mots";
const char *const kFileWriteOrder =
    "INSERT INTO RechercheOrdre (Rang, Num, Jeu, Nom, Cle, Empreinte) "
    "SELECT ?, Num, Jeu, Nom, ?, quorv_empreinte(Description) FROM Quorv WHERE Num = ?";
// A spell's row of words: its name as the engine keeps it, as the build writes it.
const char *const kFileWriteWords =
    "INSERT INTO RechercheMots (rowid, nom, clair) SELECT ?, Nom, ? FROM Quorv WHERE Num = ?";
// The words of a name, read from its row of order.
const char *const kFileWriteName =
    "INSERT INTO RechercheNoms (rowid, Nom) SELECT Rang, Nom FROM RechercheOrdre WHERE Rang = ?";
const char *const kReadPageForIndex =
    "SELECT Num, Nom, Description FROM Quorv WHERE Num > ? ORDER BY Num LIMIT ?";
const char *const kReadSome = "SELECT Num, Nom, Description FROM Quorv WHERE Num = ?";
// A check of a few spells of a file (a scope, search_check.cpp): the spells of a
// game, in the spell table or the index; one spell's row, as `stale` and `orphans`
// judge it.
const char *const kFileGameNums =
    "SELECT Num FROM Quorv WHERE Jeu = ? UNION SELECT Num FROM RechercheOrdre WHERE Jeu = ?";
const char *const kFileStaleOne =
    "SELECT q.Num FROM Quorv q LEFT JOIN RechercheOrdre o ON o.Num = q.Num "
    "WHERE q.Num = ? AND (o.Num IS NULL OR o.Jeu IS NOT q.Jeu OR o.Nom IS NOT q.Nom "
    "OR o.Empreinte <> quorv_empreinte(q.Description) "
    "OR NOT EXISTS (SELECT 1 FROM RechercheMots m WHERE m.rowid = o.Rang))";
const char *const kFileOrphanOne = "SELECT o.Num FROM RechercheOrdre o WHERE o.Num = ? "
                                   "AND NOT EXISTS (SELECT 1 FROM Quorv q WHERE q.Num = o.Num)";
// The tables a file's index is made of, each of which a check of a scope reads.
const char *const kFileTablesPresent =
    "SELECT count(*) FROM sqlite_master WHERE name IN ('RechercheMots', 'RechercheOrdre', "
    "'RechercheNoms', 'RechercheEtat')";
const SearchSql &searchSql(bool server)
{
    return server ? kServerSearch : kFileSearch;
}

QString indexVersion()
{
    return QLatin1String(kIndexFormat) + QLatin1Char('/') + frenchOrderVersion();
}

// What one spell gives the index.
struct IndexRow {
    int num = 0;
    QByteArray key;
    QString name;  // folded (on a server)
    QString words; // folded (on a server)
    QString plain;
};

// foldHere: whether the folded words are made here (on a server); on a file the
// engine's tokenizer makes them from the name and the plain text.
IndexRow indexRow(int num, const QString &name, const QString &description, bool foldHere)
{
    IndexRow row;
    row.num = num;
    row.key = frenchOrderKey(name);
    if (!foldHere) {
        row.plain = indexedText(plainTextOf(description));
        return row;
    }
    row.plain = plainTextOf(description);
    row.plain.remove(QChar(0));
    row.name = searchFold(name);
    // Each word once: a search asks whether a spell holds a word, never how often.
    const QString folded = searchFold(row.plain);
    QSet<QStringView> seen;
    seen.reserve(256);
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

// The engine reads a text as whole code points: a surrogate without its other half
// would take the letter after it along. It stands for nothing, as the fold reads it.
QString wholeCodePoints(QString text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

} // namespace

namespace search_parts
{

Catalogue::DescriptionText &descriptionText()
{
    static Catalogue::DescriptionText reader;
    return reader;
}

QString noDescriptionText()
{
    return QStringLiteral("le texte des descriptions ne peut pas être lu pour la recherche");
}

QString plainTextOf(const QString &description)
{
    return descriptionText()(description.toUtf8());
}

// The text a file's index is made from: the description's plain text, whole.
QString indexedText(QString plain)
{
    plain.remove(QChar(0));
    return wholeCodePoints(std::move(plain));
}

} // namespace search_parts

void Catalogue::setDescriptionText(DescriptionText reader)
{
    descriptionText() = std::move(reader);
}

// --- keeping the index with the spells ----------------------------------------

void Catalogue::indexConnectionOpened(const QSqlDatabase &db)
{
    // The search index's words are cut by the engine with QUORV's own folding.
    (void)registerSearchTokenizer(db);
}

bool Catalogue::indexKept()
{
    // An index found missing is looked for again at each change: another program
    // sharing the catalogue may have built it since.
    // One that could not be checked (a lock held elsewhere, a server slow to answer)
    // is kept all the same while it is there: the other programs search it.
    if (m_searchIndex == SearchIndex::Kept || m_searchIndex == SearchIndex::Verified)
        return true;
    const SearchSql &s = searchSql(m_server);
    QSqlQuery q(connection());
    // A probe that cannot fail inside a transaction when the index is not there.
    if (!q.exec(QString::fromLatin1(s.exists)) || !q.next())
        return false;
    bool present = q.value(0).toInt() > 0;
    if (present) {
        present = q.exec(QString::fromLatin1(s.version)) && q.next() &&
                  q.value(0).toString() == indexVersion();
    }
    // Absent, or of another make: changes leave it alone, and the next search builds it anew.
    if (m_searchIndex != SearchIndex::Unavailable && m_searchIndex != SearchIndex::Elsewhere)
        m_searchIndex = present ? SearchIndex::Kept : SearchIndex::Absent;
    return present;
}

Result<void> Catalogue::writeIndexRows(const QList<IndexRowSource> &spells)
{
    if (spells.isEmpty() || !indexKept())
        return {};
    if (!descriptionText())
        return failure(QStringLiteral("Le catalogue"), noDescriptionText());
    if (m_server) {
        QString nums, keys, names, words, plains;
        for (const IndexRowSource &s : spells) {
            const IndexRow r = indexRow(s.num, s.name, s.description, true);
            nums += (nums.isEmpty() ? QLatin1Char('{') : QLatin1Char(',')) + QString::number(r.num);
            appendArrayText(keys, QString::fromLatin1(r.key.toHex()));
            appendArrayText(names, r.name);
            appendArrayText(words, r.words);
            appendArrayText(plains, r.plain);
        }
        for (QString *array : {&nums, &keys, &names, &words, &plains})
            *array += QLatin1Char('}');
        if (Result<void> s = runChange(kServerWriteRows, {nums, keys, names, words, plains}); !s)
            return s;
        return {};
    }
    QSqlDatabase db = connection();
    // Prepared once for all the rows.
    QSqlQuery words(db), order(db), name(db), before(db), after(db);
    for (auto [query, text] : {std::pair{&words, kFileWriteWords},
                               std::pair{&order, kFileWriteOrder}, std::pair{&name, kFileWriteName},
                               std::pair{&before, kRankBefore}, std::pair{&after, kRankAfter}}) {
        query->setForwardOnly(true);
        if (!query->prepare(QString::fromLatin1(text)))
            return failure(QStringLiteral("Le catalogue"), explain(query->lastError()));
    }
    auto exec = [&](QSqlQuery &q) -> Result<void> {
        if (q.exec())
            return {};
        return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    };
    for (const IndexRowSource &s : spells) {
        const IndexRow r = indexRow(s.num, s.name, s.description, false);
        // Its row of words and its row of order, made from what it was.
        if (Result<void> unindexed = unindexSpell(s.num); !unindexed)
            return unindexed;
        // The ranks of its neighbours in the order.
        std::optional<qint64> low, high;
        for (QSqlQuery *q : {&before, &after}) {
            q->bindValue(0, r.key);
            q->bindValue(1, s.name);
            q->bindValue(2, s.num);
            if (Result<void> ran = exec(*q); !ran)
                return ran;
            if (q->next())
                (q == &before ? low : high) = q->value(0).toLongLong();
            q->finish();
        }
        // Before the first row or after the last one with a whole gap (ranks may
        // fall below zero); between two rows in the middle; where there is no room
        // left, a few rows around the place are spread out.
        qint64 rank = 0;
        if (!low && !high)
            rank = kRankGap;
        else if (!high)
            rank = *low + kRankGap;
        else if (!low)
            rank = *high - kRankGap;
        else if (*high - *low >= 2)
            rank = *low + (*high - *low) / 2;
        else if (Result<qint64> room = renumberAround(*low, *high); room)
            rank = *room;
        else
            return room.failure();
        words.bindValue(0, rank);
        words.bindValue(1, r.plain);
        words.bindValue(2, s.num);
        order.bindValue(0, rank);
        order.bindValue(1, r.key);
        order.bindValue(2, s.num);
        name.bindValue(0, rank);
        if (Result<void> ran = exec(words); !ran)
            return ran;
        if (Result<void> ran = exec(order); !ran)
            return ran;
        if (Result<void> ran = exec(name); !ran)
            return ran;
    }
    return {};
}

Result<qint64> Catalogue::renumberAround(qint64 low, qint64 high)
{
    sqlite3 *db = sqliteHandle(connection());
    if (!db)
        return failure(QStringLiteral("Le catalogue"),
                       QStringLiteral("le moteur de base de données n'est pas accessible"));
    EngineStatement down(db, kRanksDown), up(db, kRanksUp);
    // The window: `reach` rows on each side of the place (fewer at an end of the
    // order), between two rows that stay where they are. It widens until its span
    // leaves every row the gap kRankRoom asks; an end of the order leaves all the
    // room wanted.
    std::vector<qint64> below, above, spread;
    for (qint64 reach = 1;; reach *= 2) {
        for (auto [q, from, into] :
             {std::tuple{&down, low, &below}, std::tuple{&up, high, &above}}) {
            into->clear();
            q->bind(1, from);
            q->bind(2, reach + 1);
            while (q->next())
                into->push_back(q->integer(0));
            if (q->failed())
                return failure(QStringLiteral("Le catalogue"), explain(q->error()));
            q->reset();
        }
        // The rows that bound the window; none past an end of the order.
        std::optional<qint64> left, right;
        if (qint64(below.size()) > reach) {
            left = below.back();
            below.pop_back();
        }
        if (qint64(above.size()) > reach) {
            right = above.back();
            above.pop_back();
        }
        // The window's rows in order, the new one among them; its place is below.size().
        const qint64 rows = qint64(below.size() + above.size()) + 1;
        qint64 start = 0, step = kRankGap;
        if (left && right) {
            step = (*right - *left) / (rows + 1);
            if (step < std::max<qint64>(2, kRankRoom / (reach * reach)))
                continue;
            start = *left;
        } else if (left) {
            start = *left;
        } else if (right) {
            start = *right - kRankGap * (rows + 1);
        }
        spread.clear();
        for (qint64 i = 1; i <= rows; ++i)
            spread.push_back(start + step * i);
        break;
    }
    // Each row moved with its words: the names' words leave while the name is at its
    // old rank. Rows moving up go first from the top, then rows moving down from the
    // bottom, so that no row takes a rank another one still holds.
    struct Move {
        qint64 from, to;
    };
    std::vector<Move> moves;
    const size_t place = below.size();
    for (size_t i = 0; i < below.size(); ++i)
        moves.push_back({below[below.size() - 1 - i], spread[i]});
    for (size_t i = 0; i < above.size(); ++i)
        moves.push_back({above[i], spread[place + 1 + i]});
    std::vector<Move> ordered;
    for (auto m = moves.rbegin(); m != moves.rend(); ++m)
        if (m->to > m->from)
            ordered.push_back(*m);
    for (const Move &m : moves)
        if (m.to < m.from)
            ordered.push_back(m);
    std::vector<std::unique_ptr<EngineStatement>> steps;
    for (const char *text : kMoveRank)
        steps.push_back(std::make_unique<EngineStatement>(db, text));
    for (const Move &m : ordered) {
        for (const auto &step : steps) {
            step->bind(1, m.from);
            if (step->parameters() > 1)
                step->bind(2, m.to);
            if (!step->run())
                return failure(QStringLiteral("Le catalogue"), explain(step->error()));
        }
    }
    return spread[place];
}

Result<void> Catalogue::unindex(const char *const (&statements)[3], const QVariant &key)
{
    if (!indexKept())
        return {};
    for (const char *statement : statements) {
        if (!statement)
            continue;
        if (Result<void> s = runChange(statement, {key}); !s)
            return s;
    }
    return {};
}

Result<void> Catalogue::unindexSpell(int num)
{
    return unindex(searchSql(m_server).unindexSpell, num);
}

Result<void> Catalogue::unindexGame(const QString &game)
{
    return unindex(searchSql(m_server).unindexGame, game);
}

Result<void> Catalogue::renameIndexedGame(const QString &oldName, const QString &newName)
{
    if (!indexKept())
        return {};
    if (Result<void> s = runChange(searchSql(m_server).renameGame, {newName, oldName}); !s)
        return s;
    return {};
}

// --- building and checking ----------------------------------------------------

Result<void> Catalogue::fillSearchIndex(const std::function<void(int, int)> &progress)
{
    const Result<int> count = spellCount();
    if (!count)
        return count.failure();
    const int total = *count;
    const SearchSql &sql = searchSql(m_server);
    QSqlQuery q(connection());
    for (const char *statement : sql.drop)
        if (statement && !q.exec(QString::fromLatin1(statement)))
            return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    for (const char *statement : sql.create)
        if (statement && !q.exec(QString::fromLatin1(statement)))
            return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    if (Result<void> marked = markBuiltSearchIndex(); !marked)
        return marked;
    if (progress)
        progress(0, total);
    if (!m_server) {
        if (Result<void> filled = fillFileSearchIndex(total, progress); !filled)
            return filled;
    } else {
        // A page of spells read whole before its rows are written: a server
        // connection runs one statement at a time, and a read left open beside a
        // write loses its rows.
        QList<IndexRowSource> batch;
        int done = 0;
        int after = std::numeric_limits<int>::min();
        for (;;) {
            {
                Result<QSqlQuery> page = run(readStatement(kReadPageForIndex, {after, kBatch}));
                if (!page)
                    return page.failure();
                while (page->next()) {
                    after = page->value(0).toInt();
                    batch.append({after, page->value(1).toString(), page->value(2).toString()});
                }
                if (Result<void> end = readToTheEnd(*page); !end)
                    return end;
            }
            if (batch.isEmpty())
                break;
            if (stopAsked())
                return stoppedFailure();
            if (Result<void> written = writeIndexRows(batch); !written)
                return written;
            done += int(batch.size());
            batch.clear();
            if (progress)
                progress(qMin(done, total), total);
        }
    }
    for (const char *statement : sql.indexRows)
        if (statement && !q.exec(QString::fromLatin1(statement)))
            return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
    if (progress)
        progress(total, total);
    if (Result<void> version = runChange(sql.setVersion, {indexVersion()}); !version)
        return version;
    return {};
}

Result<void> Catalogue::buildSearchIndex(const std::function<void(int, int)> &progress)
{
    m_searchIndex = SearchIndex::Kept; // the rows below are written
    // With the connection's usual small page cache, the pages of the rows are
    // written out while the rest are still being made, rather than all at the end.
    Result<void> built = inTransaction([&] { return fillSearchIndex(progress); });
    m_searchIndex = built ? SearchIndex::Verified : SearchIndex::Unknown;
    return built;
}

Result<bool> Catalogue::repairSearchIndex(const CheckScope *scope, bool &mended)
{
    const SearchSql &sql = searchSql(m_server);
    mended = false;
    // What the check finds: an index to build anew, or one whole or mended.
    constexpr bool kRebuild = true, kWhole = false;
    QList<int> stale;
    QList<int> orphans;
    if (scope) {
        // Only the spells named; the rest is vouched for by the mark (search_check.cpp).
        {
            QSqlQuery tables(connection());
            if (!tables.exec(QString::fromLatin1(kFileTablesPresent)) || !tables.next() ||
                tables.value(0).toInt() != 4)
                return kRebuild;
        }
        QSet<int> nums(scope->nums.begin(), scope->nums.end());
        for (const QString &game : scope->games) {
            Result<QSqlQuery> s = run(readStatement(kFileGameNums, {game, game}));
            if (!s)
                return kRebuild;
            while (s->next())
                nums.insert(s->value(0).toInt());
            if (s->lastError().isValid())
                return kRebuild;
        }
        QSqlQuery staleOne(connection()), orphanOne(connection());
        for (auto [q, text] :
             {std::pair{&staleOne, kFileStaleOne}, std::pair{&orphanOne, kFileOrphanOne}}) {
            q->setForwardOnly(true);
            if (!q->prepare(QString::fromLatin1(text)))
                return kRebuild;
        }
        for (const int num : nums) {
            for (auto [q, into] : {std::pair{&staleOne, &stale}, std::pair{&orphanOne, &orphans}}) {
                q->bindValue(0, num);
                if (!q->exec())
                    return kRebuild;
                if (q->next())
                    into->append(num);
                q->finish();
            }
        }
    } else {
        // A catalogue that may only be read cannot run the check (it is a write to the engine).
        if (m_readOnlyReason.isEmpty()) {
            QSqlQuery check(connection());
            for (const char *integrity : sql.integrity)
                if (integrity && !check.exec(QString::fromLatin1(integrity)))
                    return kRebuild;
        }
        QSqlQuery q(connection());
        if (!q.exec(QString::fromLatin1(sql.stale)))
            return kRebuild;
        while (q.next())
            stale.append(q.value(0).toInt());
        if (!q.exec(QString::fromLatin1(sql.orphans)))
            return kRebuild;
        while (q.next())
            orphans.append(q.value(0).toInt());
        if (sql.strays) {
            if (!q.exec(QString::fromLatin1(sql.strays)) || !q.next() || q.value(0).toInt() != 0)
                return kRebuild;
        }
    }
    if (stale.isEmpty() && orphans.isEmpty())
        return kWhole;
    const Result<int> count = spellCount();
    if (!count)
        return count.failure();
    // Much of it is wrong: building it again costs no more than mending it.
    if (stale.size() + orphans.size() > qMax(64, *count / 4))
        return kRebuild;
    if (Result<void> allowed = mayChange(); !allowed)
        return allowed.failure();
    const Result<void> ran = inTransaction([&]() -> Result<void> {
        for (const int num : orphans + stale)
            if (Result<void> unindexed = unindexSpell(num); !unindexed)
                return unindexed;
        QList<IndexRowSource> rows;
        for (const int num : stale) {
            Result<QSqlQuery> s = run(readStatement(kReadSome, {num}));
            if (!s)
                return s.failure();
            if (s->next())
                rows.append({s->value(0).toInt(), s->value(1).toString(), s->value(2).toString()});
        }
        return writeIndexRows(rows);
    });
    if (!ran)
        return ran.failure();
    mended = true;
    return kWhole;
}

Result<void> Catalogue::prepareSearch(const std::function<void(int done, int total)> &progress)
{
    if (!descriptionText())
        return failure(QStringLiteral("Le catalogue"), noDescriptionText());
    if (m_searchIndex == SearchIndex::Verified || m_searchIndex == SearchIndex::Elsewhere)
        return {};
    if (m_searchIndex == SearchIndex::Unavailable && !m_searchRetry.hasExpired())
        return {};
    auto unavailable = [&](const Failure &why) -> Result<void> {
        m_searchIndex = SearchIndex::Unavailable;
        if (why.stopped) {
            // Stopped by the user: not tried again behind their back.
            m_searchRetry = QDeadlineTimer(QDeadlineTimer::Forever);
            m_searchNotice = QStringLiteral(
                "La recherche est plus lente sur ce catalogue jusqu'au prochain démarrage de "
                "QUORV : la préparation de son index de recherche a été annulée");
            return {};
        }
        m_searchRetry.setRemainingTime(SearchRetryMilliseconds);
        m_searchNotice =
            QStringLiteral("La recherche est plus lente sur ce catalogue : son index de "
                           "recherche ne peut pas y être écrit (%1)")
                .arg(why.message.isEmpty() ? QStringLiteral("catalogue en lecture seule")
                                           : why.message);
        return {};
    };
    m_searchIndex = SearchIndex::Unknown;
    bool rebuild = !indexKept();
    if (!rebuild) {
        // The file as the check finds it; only what changed since the last check is
        // checked when nothing but this version wrote it (search_check.cpp).
        const std::optional<SearchCheckMark> before = searchCheckMarkNow();
        const std::optional<CheckScope> scope =
            before ? changedSinceCheck(*before) : std::optional<CheckScope>();
        bool mended = false;
        const Result<bool> checked = repairSearchIndex(scope ? &*scope : nullptr, mended);
        if (!checked)
            return unavailable(checked.failure());
        rebuild = *checked;
        // A whole check, or a mend, is marked for the next start; a check of a scope
        // that found nothing leaves the file as it was.
        if (!rebuild && before && (!scope || mended) && m_readOnlyReason.isEmpty())
            (void)markSearchChecked(*before);
    }
    if (rebuild) {
        if (Result<void> allowed = mayChange(); !allowed)
            return unavailable(allowed.failure());
        if (Result<void> built = buildSearchIndex(progress); !built)
            return unavailable(built.failure());
    }
    m_searchIndex = SearchIndex::Verified;
    m_searchNotice.clear();
    return {};
}

} // namespace quorv
