// The ranks of a file's search index (each spell's place in the lists' order, the
// number of its rows of words): kept change by change without building the index
// anew, and given by a whole build in bounded memory, both alike.
#include "store/catalogue.h"
#include "store/search/search_index.h"

#include "richtext/rtf_bytes.h"

#include "../support/catalogue_fixture.h"
#include "../support/result_testing.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace quorv;
using quorv::testing::CatalogueFixture;

namespace
{

// At most this many rows of other spells may take another rank when one spell is
// added: the index around the place, never the whole of it.
constexpr int kMostRowsMoved = 200;

QString rtf(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}").arg(text);
}

// The rows of a statement of the test's own, each row's columns joined by " | ".
QStringList rows(Catalogue &c, const QString &text)
{
    QSqlQuery q(c.database());
    if (!q.exec(text))
        return {QStringLiteral("<échec> ") + q.lastError().text()};
    QStringList list;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns.append(q.value(i).toString());
        list.append(columns.join(QStringLiteral(" | ")));
    }
    return list;
}

bool exec(Catalogue &c, const QString &text)
{
    QSqlQuery q(c.database());
    if (q.exec(text))
        return true;
    qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
    return false;
}

QStringList names(const Result<QList<SearchHit>> &hits)
{
    if (!hits)
        return {QStringLiteral("<échec> ") + hits.message()};
    QStringList list;
    for (const SearchHit &h : *hits)
        list.append(h.name);
    return list;
}

// What the index says: the spells in the order of their ranks, the words of both
// tables of words, each spell's row of words, and what some searches find.
struct IndexPicture {
    QStringList byRank, words, rowsOfWords, found;
    bool operator==(const IndexPicture &) const = default;
};

IndexPicture pictureOf(Catalogue &c, const QStringList &queries)
{
    IndexPicture p;
    p.byRank = rows(c, QStringLiteral("SELECT Num, Jeu, Nom FROM RechercheOrdre ORDER BY Rang"));
    exec(c, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.Vocabulaire USING "
                           "fts5vocab(main, 'RechercheMots', 'col')"));
    exec(c, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.VocabulaireNoms USING "
                           "fts5vocab(main, 'RechercheNoms', 'row')"));
    p.words = rows(c, QStringLiteral("SELECT term, col, doc FROM temp.Vocabulaire UNION ALL "
                                     "SELECT term, 'noms', doc FROM temp.VocabulaireNoms "
                                     "ORDER BY 1, 2"));
    p.rowsOfWords = rows(c, QStringLiteral("SELECT o.Num, o.Empreinte, m.nom, m.clair "
                                           "FROM RechercheMots m JOIN RechercheOrdre o "
                                           "ON o.Rang = m.rowid ORDER BY o.Num"));
    for (const QString &query : queries)
        p.found.append(
            query + QStringLiteral(": ") +
            names(c.search(query, QString(), kMaxSearchHits * 10)).join(QStringLiteral(", ")));
    return p;
}

// The index dropped as an earlier version's catalogue has none, then built whole
// by another opening.
bool buildAnew(const QString &location, QList<std::pair<int, int>> *steps = nullptr)
{
    {
        Catalogue c;
        if (!c.open(location))
            return false;
        for (const char *table :
             {"RechercheNoms", "RechercheMots", "RechercheOrdre", "RechercheEtat"})
            if (!exec(c, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))))
                return false;
    }
    Catalogue built;
    if (!built.open(location))
        return false;
    const Result<void> prepared = built.prepareSearch([steps](int done, int total) {
        if (steps)
            steps->append({done, total});
    });
    if (!prepared)
        qWarning("%s", qPrintable(prepared.message()));
    return prepared.ok();
}

// Whether both tables of words are whole and each of their rows has its row of order.
QStringList damages(Catalogue &c)
{
    QStringList found;
    for (const char *table : {"RechercheMots", "RechercheNoms"})
        if (!exec(c, QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('integrity-check', 1)")
                         .arg(QLatin1String(table))))
            found.append(QLatin1String(table));
    found += rows(c, QStringLiteral("SELECT 'mots sans ordre', m.rowid FROM RechercheMots m "
                                    "WHERE NOT EXISTS (SELECT 1 FROM RechercheOrdre o "
                                    "WHERE o.Rang = m.rowid)"));
    found += rows(c, QStringLiteral("SELECT 'ordre sans mots', o.Num FROM RechercheOrdre o "
                                    "WHERE NOT EXISTS (SELECT 1 FROM RechercheMots m "
                                    "WHERE m.rowid = o.Rang)"));
    return found;
}

enum class Arrival { Ascending, Descending, Shuffled };

} // namespace

Q_DECLARE_METATYPE(Arrival)

class TestSearchRanks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Catalogue::setDescriptionText(plainTextOfStoredRtf);
        if (testing::onServer())
            QSKIP("a server's index keeps no ranks: its order is an index on the order key");
    }

    // A thousand spells added one by one at one place of the order (between the same
    // two neighbours, or before the first spell, or after the last), in the order of
    // their names or against it or in no order: each addition gives other rows new
    // ranks only around the place, the index stays whole, and it is the very index
    // a whole build makes of the same spells.
    void crowdedPlacesKeepTheOrder_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<Arrival>("arrival");
        QTest::newRow("between two neighbours, in name order") << "Mmm" << Arrival::Ascending;
        QTest::newRow("between two neighbours, against name order") << "Mmm" << Arrival::Descending;
        QTest::newRow("between two neighbours, in no order") << "Mmm" << Arrival::Shuffled;
        QTest::newRow("each before the first spell") << "0 Avant" << Arrival::Descending;
        QTest::newRow("each after the last spell") << "Zzz" << Arrival::Ascending;
    }

    void crowdedPlacesKeepTheOrder()
    {
        QFETCH(QString, prefix);
        QFETCH(Arrival, arrival);
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        // Most spells after the crowded place: numbering the whole index again would
        // give most of them new ranks.
        QList<SpellRecord> base{{1, QStringLiteral("ALDO"), QStringLiteral("Mml"),
                                 rtf(QStringLiteral("voisin commun"))},
                                {2, QStringLiteral("ALDO"), QStringLiteral("Mmn"),
                                 rtf(QStringLiteral("voisin commun"))}};
        for (int i = 0; i < 400; ++i)
            base.append({3 + i, i % 2 ? QStringLiteral("ALDO") : QStringLiteral("BRUME"),
                         QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')),
                         rtf(QStringLiteral("commun base%1").arg(i))});
        QUORV_VERIFY_OK(c.addNumberedSpells(base));
        QUORV_VERIFY_OK(c.prepareSearch());

        QList<int> order(1000);
        std::iota(order.begin(), order.end(), 0);
        if (arrival == Arrival::Descending)
            std::reverse(order.begin(), order.end());
        if (arrival == Arrival::Shuffled) {
            QRandomGenerator random(30);
            std::shuffle(order.begin(), order.end(), random);
        }
        QVERIFY(exec(c, QStringLiteral("CREATE TEMP TABLE RangsAvant (Num INTEGER PRIMARY KEY, "
                                       "Rang INTEGER NOT NULL)")));
        int mostMoved = 0;
        // Each addition a change of its own, all in one transaction of the test's
        // (what each one moves is counted, not how long the disk takes).
        const Result<void> added = c.inTransaction([&]() -> Result<void> {
            for (const int i : order) {
                const QString name =
                    QStringLiteral("%1 %2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
                if (!exec(c, QStringLiteral("DELETE FROM temp.RangsAvant")) ||
                    !exec(c, QStringLiteral("INSERT INTO temp.RangsAvant SELECT Num, Rang "
                                            "FROM RechercheOrdre")))
                    return Failure{QStringLiteral("ranks not kept before ") + name, {}};
                if (Result<int> num =
                        c.addSpell(QStringLiteral("ALDO"), name,
                                   rtf(QStringLiteral("commun ajout%1 \\'e9t\\'e9").arg(i)));
                    !num)
                    return num.failure();
                const QStringList moved = rows(
                    c, QStringLiteral("SELECT count(*) FROM RechercheOrdre o JOIN temp.RangsAvant "
                                      "a ON a.Num = o.Num WHERE a.Rang <> o.Rang"));
                bool counted = false;
                const int count = moved.size() == 1 ? moved.front().toInt(&counted) : 0;
                if (!counted)
                    return Failure{moved.join(QLatin1Char(' ')), {}};
                mostMoved = std::max(mostMoved, count);
                if (count > kMostRowsMoved)
                    return Failure{
                        QStringLiteral("%1 rows moved when %2 was added").arg(count).arg(name), {}};
            }
            return {};
        });
        QUORV_VERIFY_OK(added);
        qInfo("at most %d rows moved by one addition", mostMoved);
        QCOMPARE(damages(c), QStringList());
        // The ranks follow the lists' order exactly, ties of keys and names included.
        QCOMPARE(rows(c, QStringLiteral("SELECT Num FROM RechercheOrdre ORDER BY Rang")),
                 rows(c, QStringLiteral("SELECT Num FROM RechercheOrdre ORDER BY Cle, Nom, Num")));
        QCOMPARE(rows(c, QStringLiteral("SELECT count(*) FROM RechercheOrdre")),
                 QStringList{QStringLiteral("1402")});

        const QStringList queries{QStringLiteral("commun"),  prefix.section(QLatin1Char(' '), 0, 0),
                                  QStringLiteral("ajout99"), QStringLiteral("ete"),
                                  QStringLiteral("voisin"),  QStringLiteral("base39")};
        const IndexPicture kept = pictureOf(c, queries);
        QCOMPARE(kept.found[0].count(QStringLiteral(", ")), kMaxSearchHits * 10 - 1);
        QStringList ninetyNine{QStringLiteral("%1 0099").arg(prefix)};
        for (int i = 990; i < 1000; ++i)
            ninetyNine.append(QStringLiteral("%1 %2").arg(prefix).arg(i, 4, 10, QLatin1Char('0')));
        QCOMPARE(kept.found[2],
                 QStringLiteral("ajout99: ") + ninetyNine.join(QStringLiteral(", ")));
        QVERIFY(buildAnew(f.location));
        Catalogue built;
        QVERIFY(built.open(f.location));
        const IndexPicture whole = pictureOf(built, queries);
        QCOMPARE(whole.byRank, kept.byRank);
        QCOMPARE(whole.words, kept.words);
        QCOMPARE(whole.rowsOfWords, kept.rowsOfWords);
        QCOMPARE(whole.found, kept.found);
    }

    // A spell renamed from one crowded place to another, and one deleted there, leave
    // the ranks in the lists' order.
    void renamedAndDeletedInACrowdedPlace()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        QUORV_VERIFY_OK(c.prepareSearch());
        QList<int> nums;
        for (int i = 0; i < 120; ++i) {
            const auto num = c.addSpell(QStringLiteral("ALDO"),
                                        QStringLiteral("Bouée %1").arg(i, 3, 10, QLatin1Char('0')),
                                        rtf(QStringLiteral("flotte")));
            QUORV_VERIFY_OK(num);
            nums.append(*num);
        }
        for (int i = 0; i < 60; ++i)
            QUORV_VERIFY_OK(
                c.updateSpell(nums[i], QStringLiteral("ALDO"),
                              QStringLiteral("Bouée %1 bis").arg(119 - i, 3, 10, QLatin1Char('0')),
                              rtf(QStringLiteral("flotte encore"))));
        for (int i = 60; i < 120; i += 3)
            QUORV_VERIFY_OK(c.deleteSpell(nums[i]));
        QCOMPARE(damages(c), QStringList());
        QCOMPARE(rows(c, QStringLiteral("SELECT Num FROM RechercheOrdre ORDER BY Rang")),
                 rows(c, QStringLiteral("SELECT Num FROM RechercheOrdre ORDER BY Cle, Nom, Num")));
        const QStringList queries{QStringLiteral("bouee"), QStringLiteral("flotte encore"),
                                  QStringLiteral("bis")};
        const IndexPicture kept = pictureOf(c, queries);
        QVERIFY(buildAnew(f.location));
        Catalogue built;
        QVERIFY(built.open(f.location));
        QCOMPARE(pictureOf(built, queries), kept);
    }

    // A whole build, which reads the descriptions a window at a time in the lists'
    // order, makes the index the changes made, for more spells than its window
    // holds, whose numbers do not follow their names; its ranks leave a whole gap
    // between neighbours, and it tells its progress as it goes.
    void wholeBuildMatchesChangeByChange_data()
    {
        QTest::addColumn<int>("spells");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("fewer than a window") << 300;
        QTest::newRow("several windows") << 1700;
    }

    void wholeBuildMatchesChangeByChange()
    {
        QFETCH(int, spells);
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        QUORV_VERIFY_OK(c.prepareSearch()); // every row below is written by a change
        QRandomGenerator random(7);
        QList<SpellRecord> batch;
        for (int i = 1; i <= spells; ++i) {
            // Names in no order of the numbers, some of them alike but for case and
            // accents (one order key, told apart by the names and then the numbers).
            const int n = int(random.bounded(spells / 3 + 1));
            const QString name = i % 7 == 0   ? QStringLiteral("Éclair %1").arg(n)
                                 : i % 7 == 1 ? QStringLiteral("eclair %1").arg(n)
                                              : QStringLiteral("Sort %1").arg(n);
            batch.append({i, i % 3 ? QStringLiteral("ALDO") : QStringLiteral("BRUME"), name,
                          rtf(QStringLiteral("commun marque%1 c\\'9cur %2").arg(i).arg(n % 10))});
            if (batch.size() == 250 || i == spells) {
                QUORV_VERIFY_OK(c.addNumberedSpells(batch));
                batch.clear();
            }
        }
        QCOMPARE(damages(c), QStringList());
        const QStringList queries{QStringLiteral("commun"), QStringLiteral("eclair"),
                                  QStringLiteral("coeur 3"), QStringLiteral("marque17"),
                                  QStringLiteral("sort 4")};
        const IndexPicture kept = pictureOf(c, queries);

        QList<std::pair<int, int>> steps;
        QVERIFY(buildAnew(f.location, &steps));
        Catalogue built;
        QVERIFY(built.open(f.location));
        QCOMPARE(damages(built), QStringList());
        const IndexPicture whole = pictureOf(built, queries);
        QCOMPARE(whole.byRank, kept.byRank);
        QCOMPARE(whole.words, kept.words);
        QCOMPARE(whole.rowsOfWords, kept.rowsOfWords);
        QCOMPARE(whole.found, kept.found);
        QCOMPARE(rows(built, QStringLiteral("SELECT count(*) FROM RechercheOrdre WHERE Rang <> "
                                            "(SELECT count(*) FROM RechercheOrdre p WHERE "
                                            "p.Rang <= RechercheOrdre.Rang) * %1")
                                 .arg(qint64(1) << 20)),
                 QStringList{QStringLiteral("0")});
        QList<std::pair<int, int>> expected{{0, spells}};
        for (int done = 200; done <= spells; done += 200)
            expected.append({done, spells});
        expected.append({spells, spells});
        QCOMPARE(steps, expected);
    }
};

QTEST_GUILESS_MAIN(TestSearchRanks)
#include "tst_search_ranks.moc"
