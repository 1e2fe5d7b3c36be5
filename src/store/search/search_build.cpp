#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/search/engine_statement.h"
#include "store/search/search_index_parts.h"
#include "store/search/search_tokenizer.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// The building of a whole file index at once: every spell read in one pass, its
// plain text and words made on two threads, and the rows written in the lists'
// order through the engine's own statements.

namespace quorv
{

using namespace search_parts;

namespace
{

const char *const kFileWriteOrderAs =
    "INSERT INTO RechercheOrdre (Rang, Num, Jeu, Nom, Cle, Empreinte) VALUES (?, ?, ?, ?, ?, ?)";
// A spell's row of words: rank, name, plain text.
const char *const kFileWriteWords =
    "INSERT INTO RechercheMots (rowid, nom, clair) VALUES (?, ?, ?)";
// The words of a name, given the very bytes of its row of order.
const char *const kFileWriteNameAs = "INSERT INTO RechercheNoms (rowid, Nom) VALUES (?, ?)";
// The texts as the engine keeps them (UTF-8), so that the rows written from them
// hold the very same bytes.
const char *const kReadAllToIndex =
    "SELECT Num, CAST(Nom AS BLOB), CAST(Description AS BLOB), CAST(Jeu AS BLOB), "
    "quorv_empreinte(Description) FROM Quorv";

} // namespace

Result<void> Catalogue::fillFileSearchIndex(int total,
                                            const std::function<void(int, int)> &progress)
{
    const QString where = QStringLiteral("Le catalogue");
    sqlite3 *db = sqliteHandle(connection());
    if (!db)
        return failure(where, QStringLiteral("le moteur de base de données n'est pas accessible"));
    // Every spell read once, in one pass over the table. The descriptions' plain
    // texts and their words are made on a second thread while the spells are still
    // being read; then each one's rank (its place in the order of the names) is
    // known, and the rows are written in rank order, as the engine writes its word
    // lists in one go only while the row numbers rise. The second thread then makes
    // the texts in that order, ahead of the writing; when it falls behind, the
    // writing thread makes the next text itself rather than wait.
    struct ToIndex {
        int num = 0;
        QByteArray name; // the texts as the engine keeps them
        QByteArray game;
        QByteArray key;
        qint64 fingerprint = 0; // of the description the row is made from
        QByteArray description;
        QByteArray plain;  // its plain text, once made
        PrecutWords words; // the words of the plain text, cut with it
    };
    const size_t expected = size_t(qMax(total, 0));
    std::vector<ToIndex> spells;
    spells.reserve(expected); // never moved: the second thread reads them in place
    // Each spell's text: to make, being made (by either thread), made.
    enum Text : unsigned char { ToMake, Making, Made };
    std::vector<std::atomic<unsigned char>> texts(expected);
    auto take = [&texts](size_t i) {
        unsigned char toMake = ToMake;
        return texts[i].compare_exchange_strong(toMake, Making, std::memory_order_acquire);
    };
    auto make = [&spells, &texts](size_t i, PrecutWords::Cutter &cutter) {
        ToIndex &s = spells[i];
        s.plain = indexedText(descriptionText()(s.description)).toUtf8();
        s.description = QByteArray();
        s.words.cut(s.plain, cutter);
        texts[i].store(Made, std::memory_order_release);
        texts[i].notify_one();
    };
    std::vector<size_t> ranked;
    // What the second thread may do: make the texts of the spells read so far, in
    // the order they were read; then those of all, in rank order; or stop.
    enum Phase { Reading, Ranked, Stopped };
    std::atomic<size_t> readSoFar{0};
    std::atomic<int> phase{Reading};
    std::atomic<unsigned> news{0}; // changes whenever either of the two above does
    auto tell = [&news] {
        news.fetch_add(1, std::memory_order_release);
        news.notify_one();
    };
    auto makeAhead = [&] {
        const auto cutter = PrecutWords::cutter();
        for (size_t next = 0;;) {
            const unsigned seen = news.load(std::memory_order_acquire);
            const int now = phase.load(std::memory_order_acquire);
            if (now == Stopped)
                return;
            if (now == Ranked)
                break;
            if (next < readSoFar.load(std::memory_order_acquire)) {
                if (take(next))
                    make(next, *cutter);
                ++next;
            } else {
                news.wait(seen, std::memory_order_acquire);
            }
        }
        for (const size_t i : ranked) {
            if (phase.load(std::memory_order_relaxed) == Stopped)
                return;
            if (take(i))
                make(i, *cutter);
        }
    };
    std::thread maker;
    try {
        maker = std::thread(makeAhead);
    } catch (const std::system_error &) {
        // No second thread to be had: this one makes every text as it writes it.
    }
    const auto joined = qScopeGuard([&] {
        phase.store(Stopped, std::memory_order_release);
        tell();
        if (maker.joinable())
            maker.join();
    });

    {
        EngineStatement all(db, kReadAllToIndex);
        while (all.next()) {
            if (spells.size() == expected)
                return failure(where, QStringLiteral("un sort est apparu pendant la construction "
                                                     "de l'index de recherche"));
            ToIndex s;
            s.num = int(all.integer(0));
            s.name = all.bytes(1);
            s.description = all.bytes(2);
            s.game = all.bytes(3);
            s.fingerprint = all.integer(4);
            s.key = frenchOrderKey(QString::fromUtf8(s.name));
            spells.push_back(std::move(s));
            if (spells.size() % 64 == 0) {
                readSoFar.store(spells.size(), std::memory_order_release);
                tell();
            }
        }
        if (all.failed())
            return failure(where, explain(all.error()));
        readSoFar.store(spells.size(), std::memory_order_release);
        tell();
    }
    ranked.resize(spells.size());
    for (size_t i = 0; i < ranked.size(); ++i)
        ranked[i] = i;
    // The lists' order: the order key, then the name as the engine compares texts.
    std::sort(ranked.begin(), ranked.end(), [&spells](size_t a, size_t b) {
        const ToIndex &x = spells[a], &y = spells[b];
        if (const int c = x.key.compare(y.key))
            return c < 0;
        if (const int c = x.name.compare(y.name))
            return c < 0;
        return x.num < y.num;
    });
    phase.store(Ranked, std::memory_order_release);
    tell();

    EngineStatement words(db, kFileWriteWords);
    EngineStatement order(db, kFileWriteOrderAs);
    EngineStatement name(db, kFileWriteNameAs);
    const auto cutter = PrecutWords::cutter();
    qint64 rank = 0;
    int done = 0;
    size_t last = ranked.size(); // the texts from there on are made or being made
    for (size_t k = 0; k < ranked.size(); ++k) {
        const size_t i = ranked[k];
        // Its text, made here if the second thread has not begun it; while that
        // thread makes it, a text from the far end of the order is made here.
        if (take(i))
            make(i, *cutter);
        for (unsigned char now = texts[i].load(std::memory_order_acquire); now != Made;
             now = texts[i].load(std::memory_order_acquire)) {
            while (last > k + 1 && !take(ranked[last - 1]))
                --last;
            if (last > k + 1)
                make(ranked[--last], *cutter);
            else
                texts[i].wait(now, std::memory_order_acquire);
        }
        ToIndex &s = spells[i];
        rank += kRankGap;
        words.bind(1, rank);
        words.bindText(2, s.name);
        words.bindEndedText(3, s.plain);
        {
            const PrecutWords::Use precut(s.words);
            if (!words.run())
                return failure(where, explain(words.error()));
        }
        order.bind(1, rank);
        order.bind(2, s.num);
        order.bindText(3, s.game);
        order.bindText(4, s.name);
        order.bindBlob(5, s.key);
        order.bind(6, s.fingerprint);
        if (!order.run())
            return failure(where, explain(order.error()));
        name.bind(1, rank);
        name.bindText(2, s.name);
        if (!name.run())
            return failure(where, explain(name.error()));
        s = ToIndex(); // written
        if (++done % kBatch == 0 && progress)
            progress(done, total);
    }
    return {};
}

} // namespace quorv
