#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/search/search_index.h"
#include "store/search/search_index_parts.h"
#include "store/search/search_text.h"
#include "store/statements.h"

#include <QSqlQuery>

#include <algorithm>
#include <utility>

// Searching the index: the spells whose name and description text hold every
// typed word, those found by name first, each part in the lists' order, with a
// snippet of each description. A catalogue whose index cannot be written is
// searched by reading every spell.

namespace quorv
{

using namespace search_parts;

namespace
{

// The statements of one search. One hit per row: number, game, name, plain text,
// whether the name holds every word; those first, then the lists' order. On a
// file, byName gives the spells whose name holds every word and rest the others
// (bound: match, game twice, limit). On a server, byName gives both in one
// statement (bound: the match, game twice, limit, then the match twice, game
// twice, limit, then the limit) and rest is nullptr.
struct SearchStatements {
    const char *byName;
    const char *rest;
};

// On a file the engine walks the matching rows in rank order (the lists' order)
// and stops at the limit; only the rows kept read their text.
const char *const kFileSearchRows =
    "SELECT o.Num, o.Jeu, o.Nom, RechercheMots.clair, 0 FROM RechercheMots "
    "JOIN RechercheOrdre o ON o.Rang = RechercheMots.rowid "
    "WHERE RechercheMots MATCH ? AND (CAST(? AS text) = '' OR o.Jeu = ?) "
    "ORDER BY RechercheMots.rowid LIMIT ?";
// The names' own words find the few spells whose name holds every word without
// going through the rows of every spell whose text holds them.
const char *const kFileSearchNames =
    "SELECT o.Num, o.Jeu, o.Nom, m.clair, 1 FROM RechercheNoms n "
    "JOIN RechercheOrdre o ON o.Rang = n.rowid JOIN RechercheMots m ON m.rowid = n.rowid "
    "WHERE RechercheNoms MATCH ? AND (CAST(? AS text) = '' OR o.Jeu = ?) "
    "ORDER BY n.rowid LIMIT ?";
const SearchStatements kFileStatements{kFileSearchNames, kFileSearchRows};

// On a server, one statement is one exchange with the server. The names' own
// words answer the first part; the order index or the words' index the second, as
// the engine finds cheaper.
const SearchStatements kServerStatements{
    "SELECT f.Num, f.Jeu, f.Nom, m.Clair, f.ParNom FROM ("
    "(SELECT o.Num, o.Jeu, o.Nom, o.Cle, true AS ParNom "
    "FROM RechercheMots o WHERE o.NomMots @@ to_tsquery('simple', ?) "
    "AND (CAST(? AS text) = '' OR o.Jeu = ?) "
    "ORDER BY o.Cle, o.Nom COLLATE \"C\", o.Num LIMIT ?) UNION ALL "
    "(SELECT o.Num, o.Jeu, o.Nom, o.Cle, false "
    "FROM RechercheMots o WHERE o.Mots @@ to_tsquery('simple', ?) "
    "AND NOT (o.NomMots @@ to_tsquery('simple', ?)) AND (CAST(? AS text) = '' OR o.Jeu = ?) "
    "ORDER BY o.Cle, o.Nom COLLATE \"C\", o.Num LIMIT ?)) f JOIN RechercheMots m ON m.Num = f.Num "
    "ORDER BY f.ParNom DESC, f.Cle, f.Nom COLLATE \"C\", f.Num LIMIT ?",
    nullptr};

// The words the index holds, in their order: what a typed word may be the start of.
// Each row of the first table is a word with how many rows hold it, counted over
// every one of them; each row of the second is one place where a word is found,
// so that its first row costs one look whatever the word.
const char *const kTermsTables[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.RechercheTermes USING fts5vocab(main, "
    "'RechercheMots', 'row')",
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.RechercheEmplois USING fts5vocab(main, "
    "'RechercheMots', 'instance')"};
const char *const kTermsFrom =
    "SELECT term FROM temp.RechercheTermes WHERE term >= ? AND term < ? LIMIT ?";
// The first word from a place on: the words the tokenizer makes hold no control
// character, so the one after a word is found from that word followed by U+0001.
const char *const kTermFrom =
    "SELECT term FROM temp.RechercheEmplois WHERE term >= ? AND term < ? LIMIT 1";
// A typed word that begins more words than this is matched as a prefix by the engine.
constexpr int kMaxTermsOfWord = 128;
// The words a typed word begins are first looked up one by one; past these, all
// at once.
constexpr int kTermsOneByOne = 8;

const char *const kScanAll = "SELECT Num, Jeu, Nom, Description FROM Quorv";
const char *const kScanGame = "SELECT Num, Jeu, Nom, Description FROM Quorv WHERE Jeu = ?";

QString quotedWord(const QString &word, QChar quote)
{
    QString q = word;
    q.replace(quote, QString(2, quote));
    return quote + q + quote;
}

// The engine's match expressions for the words: every word in the name, and every
// word but not all in the name. On a file each word is given as the words of the
// index it begins (`terms`, empty: as a prefix), and the names' words have a table
// of their own.
struct MatchTexts {
    QString byName;
    QString rest;
};

MatchTexts matchTexts(const QStringList &words, const QList<QStringList> &terms, bool server)
{
    QStringList all;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (server) {
            all.append(quotedWord(w, QLatin1Char('\'')) + QStringLiteral(":*"));
        } else if (i < terms.size() && !terms[i].isEmpty()) {
            QStringList quoted;
            for (const QString &t : terms[i])
                quoted.append(quotedWord(t, QLatin1Char('"')));
            all.append(QLatin1Char('(') + quoted.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        } else {
            all.append(quotedWord(w, QLatin1Char('"')) + QLatin1Char('*'));
        }
    }
    if (server) {
        // The same words against the name's words, then against all of them.
        const QString a = all.join(QStringLiteral(" & "));
        return {a, a};
    }
    const QString a = all.join(QStringLiteral(" AND "));
    return {a, QStringLiteral("(%1) NOT (nom : (%1))").arg(a)};
}

// Whether the index's tokenizer keeps a folded word as it is (letters a to z and digits).
bool plainAscii(const QString &word)
{
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return !word.isEmpty();
}

} // namespace

Result<QList<SearchHit>> Catalogue::search(const QString &query, const QString &game, int limit)
{
    const QStringList words = searchWords(query);
    QList<SearchHit> hits;
    if (words.isEmpty() || limit <= 0)
        return hits;
    limit = qMin(limit, kMaxSearchHits * 10);
    // An index that could not be checked is tried again once in a while.
    if (m_searchIndex != SearchIndex::Verified) {
        if (Result<void> prepared = prepareSearch(); !prepared)
            return prepared.failure();
    }
    // While another connection prepares the index, it is not trusted yet.
    if (m_searchIndex == SearchIndex::Unavailable || m_searchIndex == SearchIndex::Elsewhere)
        return scanSearch(words, game, limit);

    // On a file, a typed word stands for the words of the index it begins: the
    // engine then walks their rows in rank order instead of gathering every row
    // of the prefix first.
    QList<QStringList> terms;
    if (!m_server) {
        QSqlQuery vocabulary(connection());
        for (const char *table : kTermsTables)
            if (!vocabulary.exec(QString::fromLatin1(table)))
                return failure(QStringLiteral("Le catalogue"), explain(vocabulary.lastError()));
        QSqlQuery from(connection()), next(connection());
        for (auto [q, text] : {std::pair{&from, kTermsFrom}, std::pair{&next, kTermFrom}}) {
            q->setForwardOnly(true);
            if (!q->prepare(QString::fromLatin1(text)))
                return failure(QStringLiteral("Le catalogue"), explain(q->lastError()));
        }
        auto read = [&](QSqlQuery &q, QStringList &into) -> Result<void> {
            if (!q.exec())
                return failure(QStringLiteral("Le catalogue"), explain(q.lastError()));
            while (q.next())
                into.append(q.value(0).toString());
            q.finish();
            return {};
        };
        for (const QString &w : words) {
            QStringList begun;
            if (plainAscii(w)) {
                QString end = w;
                end.back() = QChar(char16_t(end.back().unicode() + 1));
                QString at = w;
                for (int step = 0; step <= kTermsOneByOne; ++step) {
                    next.bindValue(0, at);
                    next.bindValue(1, end);
                    const qsizetype known = begun.size();
                    if (Result<void> r = read(next, begun); !r)
                        return r.failure();
                    if (begun.size() == known)
                        break;
                    at = begun.back() + QChar(char16_t(1));
                }
                if (begun.size() > kTermsOneByOne) {
                    begun.clear();
                    from.bindValue(0, w);
                    from.bindValue(1, end);
                    from.bindValue(2, kMaxTermsOfWord + 1);
                    if (Result<void> r = read(from, begun); !r)
                        return r.failure();
                }
                // No word of the index begins it: no spell holds every word.
                if (begun.isEmpty())
                    return hits;
                if (begun.size() > kMaxTermsOfWord)
                    begun.clear();
            }
            terms.append(begun);
        }
    }
    const MatchTexts match = matchTexts(words, terms, m_server);
    // Spells found by name first, then the others; each part in French order.
    const SearchStatements &sql = m_server ? kServerStatements : kFileStatements;
    for (const char *statement : {sql.byName, sql.rest}) {
        const int wanted = limit - int(hits.size());
        if (!statement || wanted <= 0)
            break;
        QVariantList values{statement == sql.byName ? match.byName : match.rest, game, game,
                            wanted};
        if (m_server)
            values << match.rest << match.rest << game << game << wanted << wanted;
        Result<QSqlQuery> s = run(readStatement(statement, values));
        if (!s)
            return s.failure();
        while (s->next()) {
            SearchHit hit;
            hit.num = s->value(0).toInt();
            hit.game = s->value(1).toString();
            hit.name = s->value(2).toString();
            hit.byName = s->value(4).toBool();
            hit.snippet = searchSnippet(s->value(3).toString(), words);
            hits.append(std::move(hit));
        }
        if (Result<void> end = readToTheEnd(*s); !end)
            return end.failure();
    }
    return hits;
}

Result<QList<SearchHit>> Catalogue::scanSearch(const QStringList &words, const QString &game,
                                               int limit)
{
    struct Found {
        SearchHit hit;
        QString plain;
    };
    if (!descriptionText())
        return failure(QStringLiteral("Le catalogue"), noDescriptionText());
    QList<Found> found;
    Result<QSqlQuery> s =
        run(game.isEmpty() ? readStatement(kScanAll) : readStatement(kScanGame, {game}));
    if (!s)
        return s.failure();
    while (s->next()) {
        const QString name = s->value(2).toString();
        const QString nameWords = searchFold(name);
        const bool byName = searchMatches(nameWords, words);
        QString plain = plainTextOf(s->value(3).toString());
        if (!byName && !searchMatches(nameWords + searchFold(plain), words))
            continue;
        SearchHit hit;
        hit.num = s->value(0).toInt();
        hit.game = s->value(1).toString();
        hit.name = name;
        hit.byName = byName;
        found.append({std::move(hit), std::move(plain)});
    }
    if (Result<void> end = readToTheEnd(*s); !end)
        return end.failure();
    frenchSortBy(
        found, [](const Found &f) -> const QString & { return f.hit.name; },
        [](const Found &a, const Found &b) { return a.hit.num < b.hit.num; });
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.hit.byName > b.hit.byName; });
    QList<SearchHit> hits;
    for (Found &f : found) {
        if (hits.size() >= limit)
            break;
        f.hit.snippet = searchSnippet(f.plain, words);
        hits.append(std::move(f.hit));
    }
    return hits;
}

} // namespace quorv
