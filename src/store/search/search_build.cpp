#include "store/catalogue.h"

#include "store/french_order.h"
#include "store/search/engine_statement.h"
#include "store/search/search_index_parts.h"
#include "store/search/search_tokenizer.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

// The building of a whole file index at once, in memory bounded whatever the
// number of spells: first each spell's place in the order, from the names alone;
// then the descriptions read a window at a time in that order, their plain text
// and words made on two threads, and the rows written in the lists' order through
// the engine's own statements.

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
const char *const kReadNamesToRank = "SELECT Num, CAST(Nom AS BLOB) FROM Quorv";
const char *const kReadOneToIndex =
    "SELECT CAST(Description AS BLOB), CAST(Jeu AS BLOB), quorv_empreinte(Description) "
    "FROM Quorv WHERE Num = ?";

// Spells whose descriptions are in memory at once: read ahead of the writing, half
// of them at a time.
constexpr size_t kWindow = 512;

// A spell's place in the order: its number, and its order key and name (the name's
// bytes as the engine keeps them) side by side in one buffer shared by all.
struct Ranked {
    int num = 0;
    quint32 at = 0;
    quint32 keySize = 0;
    quint32 nameSize = 0;
};

} // namespace

Result<void> Catalogue::fillFileSearchIndex(int total,
                                            const std::function<void(int, int)> &progress)
{
    const QString where = QStringLiteral("Le catalogue");
    sqlite3 *db = sqliteHandle(connection());
    if (!db)
        return failure(where, QStringLiteral("le moteur de base de données n'est pas accessible"));
    // Each spell's rank, from the names alone: what stays in memory for every spell
    // is its number, its order key and its name.
    const size_t expected = size_t(qMax(total, 0));
    std::vector<Ranked> ranked;
    ranked.reserve(expected);
    QByteArray keys;
    {
        EngineStatement names(db, kReadNamesToRank);
        while (names.next()) {
            if (ranked.size() == expected)
                return failure(where, QStringLiteral("un sort est apparu pendant la construction "
                                                     "de l'index de recherche"));
            Ranked r;
            r.num = int(names.integer(0));
            const QByteArray name = names.bytes(1);
            const QByteArray key = frenchOrderKey(QString::fromUtf8(name));
            r.at = quint32(keys.size());
            r.keySize = quint32(key.size());
            r.nameSize = quint32(name.size());
            keys += key;
            keys += name;
            ranked.push_back(r);
        }
        if (names.failed())
            return failure(where, explain(names.error()));
    }
    keys.squeeze();
    const char *const bytes = keys.constData();
    auto keyOf = [bytes](const Ranked &r) { return std::string_view(bytes + r.at, r.keySize); };
    auto nameOf = [bytes](const Ranked &r) {
        return std::string_view(bytes + r.at + r.keySize, r.nameSize);
    };
    // The lists' order: the order key, then the name as the engine compares texts
    // (both byte by byte), then the number.
    std::sort(ranked.begin(), ranked.end(), [&](const Ranked &x, const Ranked &y) {
        if (const int c = keyOf(x).compare(keyOf(y)))
            return c < 0;
        if (const int c = nameOf(x).compare(nameOf(y)))
            return c < 0;
        return x.num < y.num;
    });

    // Then the spells in rank order, as the engine writes its word lists in one go
    // only while the row numbers rise. The writing thread reads the descriptions of
    // a window of spells ahead (a place of the window per spell, taken again
    // kWindow spells later); a second thread makes their plain texts and words in
    // that order, ahead of the writing; when it falls behind, the writing thread
    // makes a text from the far end of what is read rather than wait.
    struct ToIndex {
        QByteArray game;
        qint64 fingerprint = 0; // of the description the row is made from
        QByteArray description;
        QByteArray plain;  // its plain text, once made
        PrecutWords words; // the words of the plain text, cut with it
    };
    const size_t count = ranked.size();
    std::vector<ToIndex> window(kWindow);
    // Which spell (its place in the order) a place of the window holds, and how far
    // its text is: to make, being made (by either thread), made, written. A spell's
    // text is taken only while its own place says so, never once the place holds
    // another spell.
    enum Text : quint32 { ToMake, Making, Made, Written };
    auto state = [](size_t k, Text t) { return quint32(k) * 4 + t; };
    std::vector<std::atomic<quint32>> texts(kWindow);
    for (size_t p = 0; p < kWindow; ++p)
        texts[p].store(state(p, Written), std::memory_order_relaxed);
    auto take = [&](size_t k) {
        quint32 toMake = state(k, ToMake);
        return texts[k % kWindow].compare_exchange_strong(toMake, state(k, Making),
                                                          std::memory_order_acquire);
    };
    auto make = [&](size_t k, PrecutWords::Cutter &cutter) {
        ToIndex &s = window[k % kWindow];
        s.plain = indexedText(descriptionText()(s.description)).toUtf8();
        s.description = QByteArray();
        s.words.cut(s.plain, cutter);
        texts[k % kWindow].store(state(k, Made), std::memory_order_release);
        texts[k % kWindow].notify_one();
    };
    // The spells read so far and written so far (in rank order), and whether the
    // second thread must stop.
    std::atomic<size_t> readSoFar{0}, writtenSoFar{0};
    std::atomic<bool> stop{false};
    std::atomic<unsigned> news{0}; // changes whenever what is read or stop does
    auto tell = [&news] {
        news.fetch_add(1, std::memory_order_release);
        news.notify_one();
    };
    auto makeAhead = [&] {
        const auto cutter = PrecutWords::cutter();
        for (size_t next = 0; next < count;) {
            const unsigned seen = news.load(std::memory_order_acquire);
            if (stop.load(std::memory_order_acquire))
                return;
            next = std::max(next, writtenSoFar.load(std::memory_order_relaxed));
            if (next < readSoFar.load(std::memory_order_acquire)) {
                if (take(next))
                    make(next, *cutter);
                ++next;
            } else {
                news.wait(seen, std::memory_order_acquire);
            }
        }
    };
    std::thread maker;
    try {
        maker = std::thread(makeAhead);
    } catch (const std::system_error &) {
        // No second thread to be had: this one makes every text as it writes it.
    }
    const auto joined = qScopeGuard([&] {
        stop.store(true, std::memory_order_release);
        tell();
        if (maker.joinable())
            maker.join();
    });

    EngineStatement one(db, kReadOneToIndex);
    EngineStatement words(db, kFileWriteWords);
    EngineStatement order(db, kFileWriteOrderAs);
    EngineStatement name(db, kFileWriteNameAs);
    const auto cutter = PrecutWords::cutter();
    size_t read = 0;
    size_t last = 0; // the texts from there to what is read are made or being made
    qint64 rank = 0;
    int done = 0;
    for (size_t k = 0; k < count; ++k) {
        // The next half window read once the writing has come within half a window
        // of the end of what is read.
        if (read < count && read - k <= kWindow / 2) {
            const size_t end = std::min(count, k + kWindow);
            for (; read < end; ++read) {
                one.bind(1, ranked[read].num);
                if (!one.next()) {
                    if (one.failed())
                        return failure(where, explain(one.error()));
                    return failure(where, QStringLiteral("un sort a disparu pendant la "
                                                         "construction de l'index de recherche"));
                }
                ToIndex &s = window[read % kWindow];
                s.description = one.bytes(0);
                s.game = one.bytes(1);
                s.fingerprint = one.integer(2);
                one.reset();
                texts[read % kWindow].store(state(read, ToMake), std::memory_order_release);
            }
            readSoFar.store(read, std::memory_order_release);
            tell();
            last = read;
        }
        // Its text, made here if the second thread has not begun it; while that
        // thread makes it, a text from the far end of what is read is made here.
        if (take(k))
            make(k, *cutter);
        std::atomic<quint32> &text = texts[k % kWindow];
        for (quint32 now = text.load(std::memory_order_acquire); now != state(k, Made);
             now = text.load(std::memory_order_acquire)) {
            while (last > k + 1 && !take(last - 1))
                --last;
            if (last > k + 1)
                make(--last, *cutter);
            else
                text.wait(now, std::memory_order_acquire);
        }
        const Ranked &r = ranked[k];
        const QByteArray spellName =
            QByteArray::fromRawData(bytes + r.at + r.keySize, qsizetype(r.nameSize));
        const QByteArray key = QByteArray::fromRawData(bytes + r.at, qsizetype(r.keySize));
        ToIndex &s = window[k % kWindow];
        rank += kRankGap;
        words.bind(1, rank);
        words.bindText(2, spellName);
        words.bindEndedText(3, s.plain);
        {
            const PrecutWords::Use precut(s.words);
            if (!words.run())
                return failure(where, explain(words.error()));
        }
        order.bind(1, rank);
        order.bind(2, r.num);
        order.bindText(3, s.game);
        order.bindText(4, spellName);
        order.bindBlob(5, key);
        order.bind(6, s.fingerprint);
        if (!order.run())
            return failure(where, explain(order.error()));
        name.bind(1, rank);
        name.bindText(2, spellName);
        if (!name.run())
            return failure(where, explain(name.error()));
        s = ToIndex(); // written: its place is free for a spell further on
        text.store(state(k, Written), std::memory_order_release);
        writtenSoFar.store(k + 1, std::memory_order_relaxed);
        if (++done % kBatch != 0)
            continue;
        if (stopAsked())
            return stoppedFailure();
        if (progress)
            progress(done, total);
    }
    return {};
}

} // namespace quorv
