/*
 * Tests the catalogue's spell search: matching of typed word prefixes, the order and limit of
 * hits, the game filter, and keeping the index in step with every change. Each test opens a fresh
 * CatalogueFixture, adds spells, mostly calls prepareSearch, and compares hit names through
 * names(). Further Catalogue objects opened on the fixture's location stand for other programs
 * sharing the same catalogue. Raw statements sent through exec drop or damage the index tables, or
 * change spells behind the catalogue's back, so the tests can check that the next opening rebuilds
 * or mends the index. initTestCase installs plainTextOfStoredRtf as the static description reader;
 * one test removes it and puts it back.
 */
#include "richtext/rtf_bytes.h"
#include "store/catalogue.h"
#include "store/search/search_index.h"
#include "store/search/search_text.h"

#include "../support/catalogue_fixture.h"
#include "../support/result_testing.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace quorv;
using quorv::testing::CatalogueFixture;

namespace
{

QString rtf(const QString &text)
{
    // Non-ASCII letters as the editor writes them: \uN? escapes.
    QString body;
    for (const QChar c : text)
        body += c.unicode() < 0x80 ? QString(c) : QStringLiteral("\\u%1?").arg(int(c.unicode()));
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}").arg(body);
}

// A failed result becomes the single entry "<échec>" rather than an empty list, so a failure can
// never pass a check that expects no hits.
QStringList names(const Result<QList<SearchHit>> &hits)
{
    QStringList list;
    if (!hits)
        return {QStringLiteral("<échec>")};
    for (const SearchHit &h : *hits)
        list.append(h.name);
    return list;
}

// Statements of the test's own on the catalogue's engine.
bool exec(Catalogue &c, const QString &text)
{
    // The statement runs on the catalogue's own connection. On failure the statement and the
    // driver's error are logged, so the QVERIFY around the call fails with a reason.
    QSqlQuery q(c.database());
    if (q.exec(text))
        return true;
    qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
    return false;
}

// A small catalogue of two games.
struct Spells {
    // ALDO gets three spells and BRUME two. The texts are chosen so that, for example, "ralent"
    // finds Ralentissement by its name and Boule de feu by its description ("ralentit").
    int boule = 0, oeil = 0, eclair = 0, ralenti = 0, follet = 0;
    explicit Spells(Catalogue &c)
    {
        boule = c.addSpell(QStringLiteral("ALDO"), QStringLiteral("Boule de feu"),
                           rtf(QStringLiteral("Une sphère de flammes qui ralentit les ennemis.")))
                    .valueOr(0);
        oeil = c.addSpell(QStringLiteral("ALDO"), QStringLiteral("Œil du mage"),
                          rtf(QStringLiteral("Voir à travers les murs.")))
                   .valueOr(0);
        eclair = c.addSpell(QStringLiteral("BRUME"), QStringLiteral("ÉCLAIR"),
                            rtf(QStringLiteral("Lancer un éclair ; l'épée de D'ARTAGNAN brille.")))
                     .valueOr(0);
        ralenti = c.addSpell(QStringLiteral("BRUME"), QStringLiteral("Ralentissement"),
                             rtf(QStringLiteral("Les ennemis avancent moins vite.")))
                      .valueOr(0);
        follet = c.addSpell(QStringLiteral("ALDO"), QStringLiteral("Feu follet"),
                            rtf(QStringLiteral("Une boule de lumière qui danse.")))
                     .valueOr(0);
    }
    // valueOr(0) leaves 0 for any add that failed, so one zero number makes the whole set fail.
    bool ok() const { return boule && oeil && eclair && ralenti && follet; }
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    // The reader is static on Catalogue, so it is set once here for every test.
    void initTestCase() { Catalogue::setDescriptionText(plainTextOfStoredRtf); }

    // A program that has not given the store the codec's reader must not leave an
    // index that no longer matches its spells: the change is refused whole.
    void withoutTheTextReaderTheIndexIsLeftAlone()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        QVERIFY(f.catalogue.prepareSearch());
        {
            // The destructor restores the reader even when a failed QVERIFY leaves the block
            // early, so later tests still have it.
            struct Restore {
                ~Restore() { Catalogue::setDescriptionText(plainTextOfStoredRtf); }
            } restore;
            // An empty function leaves the store without a reader.
            Catalogue::setDescriptionText({});
            const Result<int> refused =
                f.catalogue.addSpell(QStringLiteral("ALDO"), QStringLiteral("Ralentir le temps"),
                                     rtf(QStringLiteral("Tout ralentit.")));
            QVERIFY(!refused);
            QVERIFY(!refused.message().isEmpty());
            // The index already made is still searched; the refused spell is in neither.
            QCOMPARE(names(f.catalogue.search(QStringLiteral("ralent"))),
                     (QStringList{"Ralentissement", "Boule de feu"}));
            // Another opening cannot check the index against the spells without the reader.
            Catalogue other;
            // This opening is made while the reader is still missing.
            QVERIFY(other.open(f.location));
            const Result<void> prepared = other.prepareSearch();
            QVERIFY(!prepared);
            QVERIFY(!prepared.message().isEmpty());
        }
        // With the reader back, the first catalogue still gives the same two hits: the refused add
        // left nothing in the index.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("ralent"))),
                 (QStringList{"Ralentissement", "Boule de feu"}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("found");
        // A null game string means no game filter.
        const QString all;
        // Feu follet has "fe" in its name but "bou" only in its description ("boule"), so the
        // words of one query may be matched partly in the name and partly in the description.
        QTest::newRow("two word prefixes") << "bou fe" << all
                                           << QStringList{"Boule de feu", "Feu follet"};
        QTest::newRow("names first, then descriptions")
            << "ralent" << all << QStringList{"Ralentissement", "Boule de feu"};
        QTest::newRow("ligature typed plainly") << "oeil" << all << QStringList{"Œil du mage"};
        QTest::newRow("capitals and accents") << "eclair" << all << QStringList{"ÉCLAIR"};
        QTest::newRow("a word of the description") << "lancer" << all << QStringList{"ÉCLAIR"};
        QTest::newRow("after an apostrophe") << "artagnan" << all << QStringList{"ÉCLAIR"};
        // The typed apostrophe splits the query the same way it splits the text: "l" begins
        // "Lancer" and "épée" folds to "epee".
        QTest::newRow("an article and its word") << "l'épée" << all << QStringList{"ÉCLAIR"};
        QTest::newRow("typed in capitals") << "EPEE" << all << QStringList{"ÉCLAIR"};
        // "boule" is only in the ALDO fire spells and "murs" only in Œil du mage, so no spell has
        // both.
        QTest::newRow("every word is required") << "boule murs" << all << QStringList{};
        QTest::newRow("nothing found") << "zzz" << all << QStringList{};
        QTest::newRow("empty query finds nothing") << "  " << all << QStringList{};
        // Both hits come from descriptions and from different games; the row fixes their order
        // across games.
        QTest::newRow("all games, French order")
            << "ennemis" << all << QStringList{"Boule de feu", "Ralentissement"};
        QTest::newRow("one game only") << "ennemis" << "ALDO" << QStringList{"Boule de feu"};
        QTest::newRow("one game, the other") << "ennemis" << "BRUME"
                                             << QStringList{"Ralentissement"};
        // The only spell matching "eclair" is in BRUME.
        QTest::newRow("a game without the word") << "eclair" << "ALDO" << QStringList{};
        QTest::newRow("names first within a game")
            << "feu" << "ALDO" << QStringList{"Boule de feu", "Feu follet"};
        // The quotes, OR and NOT are treated as plain words. No spell holds all of them, so
        // nothing is found instead of an operator being applied.
        QTest::newRow("query syntax is text")
            << "\"bou\" OR NOT" << all << QStringList{};
        // 61 UTF-16 units: the word is cut before its last character, never within it.
        QTest::newRow("a long word beyond the 16-bit letters")
            << QStringLiteral("a") + QString(QStringLiteral("\U00020000")).repeated(30) << all
            << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QString, game);
        QFETCH(QStringList, found);
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        QVERIFY(f.catalogue.prepareSearch());
        QCOMPARE(names(f.catalogue.search(query, game)), found);
        // Once the index is prepared, no notice of a slower search is given.
        QCOMPARE(f.catalogue.searchNotice(), QString());
    }

    // prepareSearch is not called here, yet the hits still carry the spell number, its game,
    // whether the name matched, and a snippet.
    void hitsSayWhereAndWhy()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        const Spells s(f.catalogue);
        QVERIFY(s.ok());
        const auto hits = f.catalogue.search(QStringLiteral("ralent"));
        QVERIFY(hits);
        QCOMPARE(hits->size(), 2);
        QCOMPARE(hits->at(0).num, s.ralenti);
        QCOMPARE(hits->at(0).game, QStringLiteral("BRUME"));
        QVERIFY(hits->at(0).byName);
        QCOMPARE(hits->at(1).num, s.boule);
        QCOMPARE(hits->at(1).game, QStringLiteral("ALDO"));
        QVERIFY(!hits->at(1).byName);
        // Marks are start and length offsets into the snippet text. The text is compared trimmed,
        // so whitespace the reader leaves around it does not matter. The single mark spans the
        // whole word "ralentit", not just the typed "ralent".
        const SearchSnippet &snippet = hits->at(1).snippet;
        QCOMPARE(snippet.text.trimmed(), QStringLiteral("Une sphère de flammes qui ralentit les "
                                                        "ennemis."));
        QCOMPARE(snippet.marks.size(), 1);
        QCOMPARE(snippet.text.mid(snippet.marks[0].start, snippet.marks[0].length),
                 QStringLiteral("ralentit"));
    }

    void limit()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QList<SpellRecord> many;
        for (int i = 1; i <= 130; ++i)
            many.append({i, QStringLiteral("JEU"), QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')),
                         rtf(QStringLiteral("texte commun"))});
        // The index is prepared before the bulk add, so the add itself must write the index rows.
        QVERIFY(f.catalogue.prepareSearch());
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(many));
        const auto hits = f.catalogue.search(QStringLiteral("commun"));
        QVERIFY(hits);
        QCOMPARE(hits->size(), kMaxSearchHits);
        QCOMPARE(hits->front().name, QStringLiteral("Sort 001"));
        QCOMPARE(hits->back().name, QStringLiteral("Sort 100"));
        // "13" begins the word "130" but not "013" or "113", so only Sort 130 matches.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("sort 13"))), QStringList{"Sort 130"});

        // Names that hold the word come first, and count in the limit.
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(
            {{200, QStringLiteral("JEU"), QStringLiteral("Zèbre commun"),
              rtf(QStringLiteral("rayé"))},
             {201, QStringLiteral("JEU"), QStringLiteral("Abeille commune"),
              rtf(QStringLiteral("texte"))}}));
        // The two name hits come first and take two places within the limit, so the description
        // hits now end at Sort 098 instead of Sort 100. "commun" also begins "commune".
        const auto mixed = f.catalogue.search(QStringLiteral("commun"));
        QVERIFY(mixed);
        QCOMPARE(mixed->size(), kMaxSearchHits);
        QCOMPARE(mixed->at(0).name, QStringLiteral("Abeille commune"));
        QVERIFY(mixed->at(1).byName);
        QCOMPARE(mixed->at(1).name, QStringLiteral("Zèbre commun"));
        QVERIFY(!mixed->at(2).byName);
        QCOMPARE(mixed->at(2).name, QStringLiteral("Sort 001"));
        QCOMPARE(mixed->back().name, QStringLiteral("Sort 098"));
        // The third argument lowers the limit: 1 keeps only the first name hit, and 3 reaches the
        // first description hit.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("commun"), {}, 1)),
                 QStringList{"Abeille commune"});
        QCOMPARE(names(f.catalogue.search(QStringLiteral("commun"), {}, 3)),
                 (QStringList{"Abeille commune", "Zèbre commun", "Sort 001"}));
    }

    // Spells added one after the other at the same place of the order (each just
    // before the last one), more than the room the index leaves there, then one
    // renamed to the front: the results keep the lists' order.
    void spellsCrowdedAtOnePlaceKeepTheOrder()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        QVERIFY(Spells(c).ok());
        QVERIFY(c.prepareSearch());
        QStringList expected;
        int last = 0;
        // Forty adds, from Bouée 39 down to Bouée 00. Each new name sorts ahead of every earlier
        // one, and prepending keeps expected in the order 00 to 39. last ends up as the number of
        // Bouée 00.
        for (int i = 39; i >= 0; --i) {
            const QString name = QStringLiteral("Bouée %1").arg(i, 2, 10, QLatin1Char('0'));
            const auto num = c.addSpell(QStringLiteral("ALDO"), name, rtf(QStringLiteral("Flotte.")));
            QVERIFY2(num, qPrintable(failureOf(num)));
            last = *num;
            expected.prepend(name);
        }
        QCOMPARE(names(c.search(QStringLiteral("bouee"))), expected);
        QCOMPARE(names(c.search(QStringLiteral("flotte"), QStringLiteral("ALDO"))), expected);
        // "Bouée" sorts before "Bouée 00", so the renamed spell stays first and only its name
        // changes in expected.
        QVERIFY(c.updateSpell(last, QStringLiteral("ALDO"), QStringLiteral("Bouée"),
                              rtf(QStringLiteral("Flotte."))));
        expected.replace(0, QStringLiteral("Bouée"));
        QCOMPARE(names(c.search(QStringLiteral("bouee"))), expected);
        // The second word is matched in the description, and the order must stay the same.
        QCOMPARE(names(c.search(QStringLiteral("bouee flot"))), expected);

        // Opened again, the index is found whole: nothing to build.
        Catalogue reopened;
        QVERIFY(reopened.open(f.location));
        // The progress callback receives (done, total). No call at all means the reopened
        // catalogue built nothing.
        QList<std::pair<int, int>> steps;
        QVERIFY(reopened.prepareSearch([&](int done, int total) { steps.append({done, total}); }));
        QVERIFY(steps.isEmpty());
        QCOMPARE(names(reopened.search(QStringLiteral("bouee"))), expected);
    }

    // What another program sharing the catalogue adds or deletes is found (or no
    // longer found) by the next search here, even when that program opened the
    // catalogue before its index was built.
    void changesOfAnotherProgramAreFound()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue other;
        QUORV_VERIFY_OK(other.open(f.location));
        const Result<int> zephyr = other.addSpell(QStringLiteral("JEU"), QStringLiteral("Zéphyr"),
                                                  rtf(QStringLiteral("vent")));
        QVERIFY(zephyr);
        // The index is prepared after the other connection's add, so Zéphyr must be in the index
        // this build makes.
        QUORV_VERIFY_OK(f.catalogue.prepareSearch());
        QCOMPARE(names(f.catalogue.search(QStringLiteral("zeph"))), QStringList{"Zéphyr"});
        QUORV_VERIFY_OK(other.addSpell(QStringLiteral("JEU"), QStringLiteral("Zénith zéphyrien"),
                                       rtf(QStringLiteral("vent"))));
        // "zeph" begins the second word "zéphyrien". Zénith sorts before Zéphyr, so the new spell
        // comes first.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("zeph"))),
                 (QStringList{"Zénith zéphyrien", "Zéphyr"}));
        QUORV_VERIFY_OK(other.deleteSpell(*zephyr));
        QCOMPARE(names(f.catalogue.search(QStringLiteral("zeph"))),
                 QStringList{"Zénith zéphyrien"});
    }

    // A typed word that begins a few words of the descriptions, or very many, finds
    // the spells of each of them, in the lists' order.
    void wordBeginningManyWords()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QList<SpellRecord> many;
        for (int i = 1; i <= 140; ++i)
            many.append({i, QStringLiteral("JEU"), QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')),
                         rtf(QStringLiteral("motif%1 commun").arg(i))});
        QVERIFY(f.catalogue.prepareSearch());
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(many));
        // Each of these three queries matches all 140 spells and is cut at the limit, the first
        // 100 by name.
        for (const QString &query : {QStringLiteral("moti"), QStringLiteral("motif"),
                                    QStringLiteral("motif commun")}) {
            const auto hits = f.catalogue.search(query);
            QVERIFY(hits);
            QCOMPARE(hits->size(), kMaxSearchHits);
            QCOMPARE(hits->front().name, QStringLiteral("Sort 001"));
            QCOMPARE(hits->back().name, QStringLiteral("Sort 100"));
        }
        // Worked count: motif4 plus motif40 to motif49 gives 1 + 10 = 11 spells, while motif400
        // and above do not exist. The next query likewise gives motif13 plus motif130 to motif139.
        QCOMPARE(names(f.catalogue.search(QStringLiteral("motif4"))),
                 (QStringList{"Sort 004", "Sort 040", "Sort 041", "Sort 042", "Sort 043", "Sort 044",
                              "Sort 045", "Sort 046", "Sort 047", "Sort 048", "Sort 049"}));
        QCOMPARE(names(f.catalogue.search(QStringLiteral("motif13"))),
                 (QStringList{"Sort 013", "Sort 130", "Sort 131", "Sort 132", "Sort 133", "Sort 134",
                              "Sort 135", "Sort 136", "Sort 137", "Sort 138", "Sort 139"}));
        QCOMPARE(names(f.catalogue.search(QStringLiteral("motif14"))),
                 (QStringList{"Sort 014", "Sort 140"}));
        // "motifs" begins none of the words, since each word continues with a digit after "motif".
        QCOMPARE(names(f.catalogue.search(QStringLiteral("motifs"))), QStringList{});

        // The words a typed word begins are looked up one by one up to eight, then
        // all at once: none is left out on either side of that bound.
        QList<SpellRecord> bounds;
        // Spells 201 to 208 hold borne1 to borne8 and lisiere1 to lisiere8; spell 209 holds only
        // lisiere9. So "borne" begins eight distinct words and "lisiere" nine, one on each side of
        // the bound.
        for (int i = 1; i <= 9; ++i) {
            const QString text = (i <= 8 ? QStringLiteral("borne%1 ") : QString()) +
                                 QStringLiteral("lisiere%1").arg(i);
            bounds.append(
                {200 + i, QStringLiteral("JEU"), QStringLiteral("Limite %1").arg(i), rtf(text)});
        }
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(bounds));
        for (const auto &[query, count] :
             {std::pair{"borne", 8}, std::pair{"lisiere", 9}, std::pair{"lisiere borne", 8}}) {
            const QStringList found = names(f.catalogue.search(QString::fromLatin1(query)));
            QCOMPARE(found.size(), count);
            QCOMPARE(found.front(), QStringLiteral("Limite 1"));
            QCOMPARE(found.back(), QStringLiteral("Limite %1").arg(count));
        }
    }

    // Every change of the catalogue changes the index in the same transaction.
    void indexFollowsChanges_data()
    {
        // The change code selects a branch of the switch in indexFollowsChanges; several rows
        // share one change and check different queries.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("new spell") << 0 << "grele" << "" << QStringList{"Tempête"};
        // After the description of Feu follet is replaced, only Boule de feu still holds "boule".
        QTest::newRow("modified description: old words gone")
            << 1 << "boule" << "" << QStringList{"Boule de feu"};
        QTest::newRow("modified description: new words found")
            << 1 << "etincelle" << "" << QStringList{"Feu follet"};
        QTest::newRow("renamed spell: old name gone") << 2 << "oeil" << "" << QStringList{};
        QTest::newRow("renamed spell: new name found") << 2 << "regard" << ""
                                                       << QStringList{"Regard"};
        // With Boule de feu deleted, Feu follet is still found by the "boule" in its description.
        QTest::newRow("deleted spell") << 3 << "boule" << "" << QStringList{"Feu follet"};
        QTest::newRow("renamed game: found under its new name")
            << 4 << "boule" << "ZED" << QStringList{"Boule de feu", "Feu follet"};
        QTest::newRow("renamed game: nothing under the old one") << 4 << "boule" << "ALDO"
                                                                 << QStringList{};
        QTest::newRow("deleted game") << 5 << "boule" << "" << QStringList{};
        QTest::newRow("deleted game: the other game stays")
            << 5 << "ennemis" << "" << QStringList{"Ralentissement"};
        // The row expects addGame to leave a spell named "<vide>" in game NEUF, found by its word
        // "vide".
        QTest::newRow("new game: its placeholder") << 6 << "vide" << "NEUF"
                                                   << QStringList{"<vide>"};
        // The accent of "Importé" is folded, and the two spells come back in name order: deux
        // before un.
        QTest::newRow("copied spells") << 7 << "importe" << ""
                                       << QStringList{"Importé deux", "Importé un"};
    }
    void indexFollowsChanges()
    {
        QFETCH(int, change);
        QFETCH(QString, query);
        QFETCH(QString, game);
        QFETCH(QStringList, found);
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        const Spells s(c);
        QVERIFY(s.ok());
        QVERIFY(c.prepareSearch());
        // This check proves the index is in use before the change is made.
        QVERIFY(!names(c.search(QStringLiteral("boule"))).isEmpty());
        // The Result<int> branches copy only a failure into done, so the test relies on a default
        // Result<void> counting as success.
        Result<void> done;
        switch (change) {
        case 0:
            if (const Result<int> added =
                    c.addSpell(QStringLiteral("ALDO"), QStringLiteral("Tempête"),
                               rtf(QStringLiteral("Une pluie de grêle.")));
                !added)
                done = added.failure();
            break;
        case 1:
            done = c.updateSpell(s.follet, QStringLiteral("ALDO"), QStringLiteral("Feu follet"),
                                 rtf(QStringLiteral("Une étincelle.")));
            break;
        case 2:
            done = c.updateSpell(s.oeil, QStringLiteral("ALDO"), QStringLiteral("Regard"),
                                 rtf(QStringLiteral("Voir à travers les murs.")));
            break;
        case 3:
            done = c.deleteSpell(s.boule);
            break;
        case 4:
            done = c.renameGame(QStringLiteral("ALDO"), QStringLiteral("ZED"));
            break;
        case 5:
            done = c.deleteGame(QStringLiteral("ALDO"));
            break;
        case 6:
            if (const Result<int> added = c.addGame(QStringLiteral("NEUF"), rtf(QStringLiteral("<vide>")));
                !added)
                done = added.failure();
            break;
        case 7:
            done = c.addNumberedSpells(
                {{900, QStringLiteral("BRUME"), QStringLiteral("Importé un"),
                  rtf(QStringLiteral("rien"))},
                 {901, QStringLiteral("BRUME"), QStringLiteral("Importé deux"),
                  rtf(QStringLiteral("rien"))}});
            break;
        }
        QUORV_VERIFY_OK(done);
        QCOMPARE(names(c.search(query, game)), found);

        // What another program opening the catalogue finds: the index is whole.
        Catalogue again;
        QVERIFY(again.open(f.location));
        QVERIFY(again.prepareSearch());
        QCOMPARE(names(again.search(query, game)), found);
    }

    // A change that fails is undone with its index: nothing rolled back is found.
    void failedChangeLeavesTheIndex_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("game rename refused for its characters") << 0;
        QTest::newRow("game delete refused for its characters") << 1;
        QTest::newRow("spell save refused") << 2;
    }
    void failedChangeLeavesTheIndex()
    {
        QFETCH(int, change);
        CatalogueFixture f;
        QVERIFY(f.opened);
        Catalogue &c = f.catalogue;
        const Spells s(c);
        QVERIFY(s.ok());
        // Game ALDO gets a character, so renaming or deleting the game also touches the
        // Personnages table, where the refusal is set up.
        QVERIFY(f.character(QStringLiteral("KAEL"), QStringLiteral("ALDO")));
        QVERIFY(c.prepareSearch());
        const QStringList before = names(c.search(QStringLiteral("boule"), QStringLiteral("ALDO")));
        QCOMPARE(before, (QStringList{"Boule de feu", "Feu follet"}));
        Result<void> done;
        switch (change) {
        case 0:
            QVERIFY(testing::refuseChanges(c.database(), QStringLiteral("Personnages"),
                                           QStringLiteral("UPDATE")));
            done = c.renameGame(QStringLiteral("ALDO"), QStringLiteral("ZED"));
            QVERIFY(!done.message().isEmpty());
            // The refused rename must not leave ALDO's spells findable under ZED.
            QCOMPARE(names(c.search(QStringLiteral("boule"), QStringLiteral("ZED"))),
                     QStringList{});
            break;
        case 1:
            QVERIFY(testing::refuseChanges(c.database(), QStringLiteral("Personnages"),
                                           QStringLiteral("DELETE")));
            done = c.deleteGame(QStringLiteral("ALDO"));
            QVERIFY(!done.message().isEmpty());
            break;
        case 2:
            // The spell's row is written, then the index refuses: the spell is unchanged.
            QVERIFY(exec(c, testing::onServer()
                                ? QStringLiteral("ALTER TABLE RechercheMots ADD CONSTRAINT "
                                                 "court CHECK (length(Clair) < 40) NOT VALID")
                                : QStringLiteral("CREATE TRIGGER court BEFORE INSERT ON "
                                                 "RechercheOrdre BEGIN SELECT RAISE(ABORT, "
                                                 "'refusé par le test'); END")));
            done = c.updateSpell(s.follet, QStringLiteral("ALDO"), QStringLiteral("Feu follet"),
                                 rtf(QStringLiteral("Une étincelle qui ne tient pas dans "
                                                    "l'index.")));
            QVERIFY(!done.message().isEmpty());
            // The stored description is still the old one, so the spell row written before the
            // index refused was rolled back with it.
            QCOMPARE(c.spell(s.follet)->value().description,
                     rtf(QStringLiteral("Une boule de lumière qui danse.")));
            QCOMPARE(names(c.search(QStringLiteral("etincelle"))), QStringList{});
            break;
        }
        QVERIFY(!done);
        QCOMPARE(names(c.search(QStringLiteral("boule"), QStringLiteral("ALDO"))), before);
    }

    // A catalogue of an earlier version, without an index, gets one when it is
    // opened, after the daily copy (which runs before every change).
    void oldCatalogueIndexedAtOpening()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        // Dropping the four search tables makes the catalogue look like one that never had an
        // index.
        for (const char *table :
             {"RechercheNoms", "RechercheMots", "RechercheOrdre", "RechercheEtat"})
            QVERIFY(exec(f.catalogue,
                         QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table))));

        Catalogue old;
        QVERIFY(old.open(f.location));
        int copies = 0;
        bool indexAtCopy = true;
        // The hook counts copies and probes RechercheEtat. The probe fails while that table is
        // missing, so a false indexAtCopy proves the copy ran before the index was made.
        old.setBeforeChange([&] {
            ++copies;
            QSqlQuery q(old.database());
            indexAtCopy = q.exec(QStringLiteral("SELECT count(*) FROM RechercheEtat"));
        });
        QList<std::pair<int, int>> steps;
        QVERIFY(old.prepareSearch([&](int done, int total) { steps.append({done, total}); }));
        QVERIFY(copies >= 1);
        QVERIFY(!indexAtCopy);
        QVERIFY(!steps.isEmpty());
        // The last progress step is (5, 5), for the five spells of Spells.
        QCOMPARE(steps.back(), std::make_pair(5, 5));
        QCOMPARE(names(old.search(QStringLiteral("eclair"))), QStringList{"ÉCLAIR"});

        // Once whole, opening it again builds nothing.
        Catalogue next;
        QVERIFY(next.open(f.location));
        steps.clear();
        QVERIFY(next.prepareSearch([&](int done, int total) { steps.append({done, total}); }));
        QVERIFY(steps.isEmpty());
    }

    // On a file, the index built at once from the whole catalogue holds the very
    // words, in the very columns, that the rows written change by change hold; once
    // built it is whole, and opening the catalogue again builds or mends nothing.
    void builtIndexHoldsTheWordsOfChanges()
    {
        if (testing::onServer())
            QSKIP("a server's rows are written the same way when built and when changed");
        CatalogueFixture f;
        QVERIFY(f.opened);
        // The index is prepared on an empty catalogue, so every row added below is written change
        // by change.
        QUORV_VERIFY_OK(f.catalogue.prepareSearch()); // empty: every row below follows a change
        QStringList texts;
        // The texts cover ligatures, apostrophes, combining accents, special spaces and line
        // breaks, punctuation only, characters beyond 16 bits and a replacement character. The
        // next line adds a 300-letter word.
        for (const char *text :
             {"Éclair ÉCLAIR éclair", "Œil cœur, Cæsar ÆTHER", "l'épée de D'ARTAGNAN",
              "l’Œuvre e\u0301clair", "arc-en-ciel, (vite) ! 3d6 dégâts", "Straße Ça naïf Noël",
              "a\u00A0b\nc\u2028d", "… ! ?", "\U0001D400bc d ab\uFFFDcd", "\u2126MEGA \u03A9mega"})
            texts.append(QString::fromUtf8(text));
        texts.append(QString(300, QLatin1Char('Z')) + QStringLiteral(" é"));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // The name holds words of its own and some of the text's.
            const QString name = QStringLiteral("Sort %1 %2").arg(i).arg(texts[i].left(12));
            QUORV_VERIFY_OK(
                f.catalogue.addSpell(i % 2 ? QStringLiteral("ALDO") : QStringLiteral("BRUME"), name,
                                     rtf(texts[i] + QLatin1Char(' ') + texts[i])));
        }
        // The words of both tables of words: term, column, rows.
        // A name holding half a character (pasted from a broken text) is cut as the
        // engine keeps it, by both ways of writing the rows.
        QUORV_VERIFY_OK(
            f.catalogue.addSpell(QStringLiteral("ALDO"),
                                 QStringLiteral("Brisé ") + QChar(0xD83D) + QStringLiteral("z fin"),
                                 rtf(QStringLiteral("rien"))));
        // Two fts5vocab tables read the term lists. The 'col' kind gives term, column and document
        // count for RechercheMots, and the 'row' kind gives term and count for RechercheNoms,
        // labelled "noms". Sorting makes two lists comparable line by line. An error comes back as
        // its text, so the comparison fails visibly.
        auto words = [](Catalogue &c) {
            QSqlQuery q(c.database());
            QStringList list;
            if (!q.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.Vocabulaire USING "
                                       "fts5vocab(main, 'RechercheMots', 'col')")) ||
                !q.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.VocabulaireNoms "
                                       "USING fts5vocab(main, 'RechercheNoms', 'row')")) ||
                !q.exec(QStringLiteral(
                    "SELECT term, col, doc FROM temp.Vocabulaire UNION ALL "
                    "SELECT term, 'noms', doc FROM temp.VocabulaireNoms ORDER BY 1, 2")))
                return QStringList{q.lastError().text()};
            while (q.next())
                list.append(
                    QStringLiteral("%1 %2 %3")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
            return list;
        };
        const QStringList changed = words(f.catalogue);
        QVERIFY(changed.size() > 40);
        // ARTAGNAN sits in the Clair column for one spell, while "oeil" is in both the Nom column
        // and the names' table. It is absent from the names' table because the 12-character cut
        // stops before it.
        QVERIFY(changed.contains(QStringLiteral("artagnan clair 1")));
        QVERIFY(changed.contains(QStringLiteral("oeil nom 1")));
        QVERIFY(changed.contains(QStringLiteral("oeil noms 1")));
        QVERIFY(!changed.contains(QStringLiteral("artagnan noms 1")));

        // All four tables are dropped, so the next opening builds the whole index at once instead
        // of row by row.
        for (const char *table :
             {"RechercheNoms", "RechercheMots", "RechercheOrdre", "RechercheEtat"})
            QVERIFY(exec(f.catalogue, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
        Catalogue built;
        QVERIFY(built.open(f.location));
        QList<std::pair<int, int>> steps;
        QUORV_VERIFY_OK(built.prepareSearch([&](int done, int total) {
            steps.append({done, total});
        }));
        QVERIFY(!steps.isEmpty());
        // The total is one more than the texts, for the spell with the broken name.
        QCOMPARE(steps.back(), std::make_pair(int(texts.size()) + 1, int(texts.size()) + 1));
        QCOMPARE(words(built), changed);
        // This is FTS5's integrity-check command, which makes the insert fail when the index does
        // not match. The rank value of 1 also compares the index with its content.
        QVERIFY(exec(built, QStringLiteral("INSERT INTO RechercheMots (RechercheMots, rank) VALUES "
                                           "('integrity-check', 1)")));
        QVERIFY(exec(built, QStringLiteral("INSERT INTO RechercheNoms (RechercheNoms, rank) VALUES "
                                           "('integrity-check', 1)")));
        QCOMPARE(names(built.search(QStringLiteral("oeil coeur"))),
                 QStringList{QStringLiteral("Sort 1 Œil cœur, Cæ")});

        Catalogue again;
        QVERIFY(again.open(f.location));
        steps.clear();
        QUORV_VERIFY_OK(again.prepareSearch([&](int done, int total) {
            steps.append({done, total});
        }));
        QVERIFY(steps.isEmpty());
    }

    // A catalogue of more spells than the index is written at a time gets its
    // whole index at opening, on a server as on a file.
    void largeCatalogueIndexedAtOpening()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        QList<SpellRecord> many;
        for (int i = 1; i <= 450; ++i)
            many.append({i, QStringLiteral("JEU"), QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')),
                         rtf(QStringLiteral("texte commun marque%1").arg(i))});
        QUORV_VERIFY_OK(f.catalogue.addNumberedSpells(many));
        Catalogue reopened;
        QVERIFY(reopened.open(f.location));
        QUORV_VERIFY_OK(reopened.prepareSearch());
        QCOMPARE(reopened.searchNotice(), QString());
        QCOMPARE(names(reopened.search(QStringLiteral("marque450"))), QStringList{"Sort 450"});
        // Worked count: marque4, marque40 to marque49 (10), and marque400 to marque450 (51) give
        // 62 hits, below the limit.
        QCOMPARE(names(reopened.search(QStringLiteral("marque4"))).size(), 1 + 10 + 51);
        const auto hits = reopened.search(QStringLiteral("commun"));
        QVERIFY(hits);
        QCOMPARE(hits->size(), kMaxSearchHits);
        if (testing::onServer()) {
            // The word indexes, made once the rows were written, keep no list of
            // pending rows; the order and the games have theirs.
            QSqlQuery q(reopened.database());
            // This query lists each index on recherchemots with its storage options, joined to
            // text, or an empty string when there are none.
            QVERIFY(q.exec(
                QStringLiteral("SELECT c.relname, coalesce(array_to_string(c.reloptions, ','), '') "
                               "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                               "WHERE i.indrelid = to_regclass('recherchemots') ORDER BY 1")));
            QStringList indexes;
            while (q.next())
                indexes.append(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString());
            QCOMPARE(indexes,
                     (QStringList{"recherchemots_jeu ", "recherchemots_mots fastupdate=off",
                                  "recherchemots_nommots fastupdate=off", "recherchemots_ordre ",
                                  "recherchemots_pkey "}));
        }
    }

    // An index that does not match the spells is never trusted: it is rebuilt or mended.
    void damagedIndexRebuilt_data()
    {
        // The file and server columns hold the same damage in each engine's terms. An empty cell
        // means the engine has no such damage, and the test skips that row.
        QTest::addColumn<QString>("fileDamage");
        QTest::addColumn<QString>("serverDamage");
        QTest::newRow("index rows lost")
            << "DELETE FROM RechercheOrdre" << "DELETE FROM RechercheMots";
        QTest::newRow("one word row lost")
            << "DELETE FROM RechercheMots WHERE rowid = (SELECT Rang FROM RechercheOrdre WHERE Num = "
               "(SELECT min(Num) FROM Quorv))"
            << "DELETE FROM RechercheMots WHERE Num = (SELECT min(Num) FROM Quorv)";
        // Only the value stored in the state table is overwritten; the words are left as they
        // were.
        QTest::newRow("index of another make") << "UPDATE RechercheEtat SET Valeur = '0'"
                                               << "UPDATE RechercheEtat SET Valeur = '0'";
        QTest::newRow("its state gone") << "DROP TABLE RechercheEtat"
                                        << "DROP TABLE RechercheEtat";
        QTest::newRow("word table gone") << "DROP TABLE RechercheMots"
                                         << "DROP TABLE RechercheMots";
        QTest::newRow("names' word table gone") << "DROP TABLE RechercheNoms"
                                                << "";
        QTest::newRow("one name's words lost") << "DELETE FROM RechercheNoms WHERE rowid = (SELECT "
                                                  "Rang FROM RechercheOrdre WHERE Nom = "
                                                  "'Œil du mage')"
                                               << "";
        QTest::newRow("one name's row of order lost")
            << "DELETE FROM RechercheOrdre WHERE Nom = 'Ralentissement'"
            << "";
        // This overwrites some of the engine's stored blocks with arbitrary bytes.
        QTest::newRow("the engine's pages garbled")
            << "UPDATE RechercheMots_data SET block = x'0102030405' WHERE id > 10" << "";
        // The spell's row changes while the index still holds its old name and words.
        QTest::newRow("spells changed by a program that knew no index")
            << "UPDATE Quorv SET Description = '{\\rtf1 zygomar}', Nom = 'Autre' "
               "WHERE Nom = 'Œil du mage'"
            << "UPDATE Quorv SET Description = '{\\rtf1 zygomar}', Nom = 'Autre' "
               "WHERE Nom = 'Œil du mage'";
        QTest::newRow("spell added by a program that knew no index")
            << "INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ALDO', 'Autre', "
               "'{\\rtf1 zygomar}')"
            << "INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ALDO', 'Autre', "
               "'{\\rtf1 zygomar}')";
    }
    void damagedIndexRebuilt()
    {
        QFETCH(QString, fileDamage);
        QFETCH(QString, serverDamage);
        // The engine is chosen at run time, and the matching statement is taken from the row.
        const QString damage = testing::onServer() ? serverDamage : fileDamage;
        if (damage.isEmpty())
            QSKIP("no such damage on this engine");
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        QVERIFY(f.catalogue.prepareSearch());
        QVERIFY(exec(f.catalogue, damage));

        Catalogue reopened;
        QVERIFY(reopened.open(f.location));
        QUORV_VERIFY_OK(reopened.prepareSearch());
        // The kind of damage is read from the statement itself to choose what the rebuilt index
        // must find.
        const bool renamed = damage.contains(QLatin1String("UPDATE Quorv"));
        const bool added = damage.contains(QLatin1String("INSERT INTO Quorv"));
        QCOMPARE(names(reopened.search(QStringLiteral("ralent"))),
                 (QStringList{"Ralentissement", "Boule de feu"}));
        QCOMPARE(names(reopened.search(QStringLiteral("oeil"))),
                 renamed ? QStringList{} : QStringList{"Œil du mage"});
        // The spell named "Autre" must be found by its new word, whether it was renamed or added
        // behind the index.
        QCOMPARE(names(reopened.search(QStringLiteral("zygo"))),
                 renamed || added ? QStringList{"Autre"} : QStringList{});
        QCOMPARE(names(reopened.search(QStringLiteral("feu"), QStringLiteral("ALDO"))),
                 (QStringList{"Boule de feu", "Feu follet"}));
    }

    // A description changed by a program that keeps no index, to another text of
    // the same length, is found changed at the next opening.
    void sameLengthChangeFoundAtOpening()
    {
        CatalogueFixture f;
        QVERIFY(f.opened);
        const Result<int> num = f.catalogue.addSpell(QStringLiteral("ALDO"), QStringLiteral("Mot"),
                                                     QStringLiteral("{\\rtf1 aaaaaaa}"));
        QUORV_VERIFY_OK(num);
        QUORV_VERIFY_OK(f.catalogue.prepareSearch());
        QVERIFY(exec(f.catalogue,
                     QStringLiteral("UPDATE Quorv SET Description = '{\\rtf1 zygomar}' WHERE Num = %1")
                         .arg(*num)));
        Catalogue reopened;
        QVERIFY(reopened.open(f.location));
        QUORV_VERIFY_OK(reopened.prepareSearch());
        QCOMPARE(names(reopened.search(QStringLiteral("zygomar"))), QStringList{"Mot"});
        QCOMPARE(names(reopened.search(QStringLiteral("aaaaaaa"))), QStringList{});
    }

    // A program whose check of the index failed (another program held the file)
    // still keeps the index with each change it makes: the others search it.
    void failedCheckKeepsTheUpkeep()
    {
        if (testing::onServer())
            QSKIP("a file's own lock");
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        QUORV_VERIFY_OK(f.catalogue.prepareSearch());
        Catalogue checked; // another program, whose index is checked and trusted
        QVERIFY(checked.open(f.location));
        QUORV_VERIFY_OK(checked.prepareSearch());

        Catalogue late;
        QVERIFY(late.open(f.location));
        {
            // A bare SQLite connection outside Catalogue, under its own connection name, stands
            // for a program that keeps no index.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("holder"));
            holder.setDatabaseName(f.location);
            QVERIFY(holder.open());
            QSqlQuery hold(holder);
            // A write of a program that keeps no count of its commits: the next check
            // reads the whole index, which the lock below makes impossible.
            QVERIFY(hold.exec(QStringLiteral("CREATE TABLE Autre (x)")));
            // The lock is held until the ROLLBACK below, across late's check of the index.
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QUORV_VERIFY_OK(late.prepareSearch()); // searched without the index, for now
            // The check could not be made, so late searches without the index for now and says so
            // in its notice.
            QVERIFY(!late.searchNotice().isEmpty());
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            // The query is finished and the connection closed, and this copy of the handle goes
            // out of scope before removeDatabase. Qt warns when a connection that is still in use
            // is removed.
            hold.finish();
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));

        // late adds a spell after its failed check. checked, which trusts its index, finding it
        // proves that late still wrote the index row.
        QUORV_VERIFY_OK(late.addSpell(QStringLiteral("ALDO"), QStringLiteral("Zéphyr"),
                                      QStringLiteral("{\\rtf1 zygomar}")));
        QCOMPARE(names(checked.search(QStringLiteral("zygomar"))), QStringList{"Zéphyr"});
        QCOMPARE(names(late.search(QStringLiteral("zygomar"))), QStringList{"Zéphyr"});
    }

    // A catalogue that may only be read, and has no index, is still searched.
    void readOnlyCatalogueSearchedWithoutIndex()
    {
        // prepareSearch is never called on the writable connection, so the catalogue has no index,
        // and a read-only opening cannot build one.
        CatalogueFixture f;
        QVERIFY(f.opened);
        QVERIFY(Spells(f.catalogue).ok());
        Catalogue reader;
        QVERIFY(reader.open(f.location, Catalogue::OpenMode::ReadOnly));
        QVERIFY(reader.prepareSearch());
        QVERIFY(reader.searchNotice().startsWith(
            QStringLiteral("La recherche est plus lente sur ce catalogue")));
        QCOMPARE(names(reader.search(QStringLiteral("ralent"))),
                 (QStringList{"Ralentissement", "Boule de feu"}));
        QCOMPARE(names(reader.search(QStringLiteral("ennemis"), QStringLiteral("ALDO"))),
                 QStringList{"Boule de feu"});
        const auto hits = reader.search(QStringLiteral("artagnan"));
        QVERIFY(hits && hits->size() == 1);
        // Even without an index, a hit gets a snippet with its word marked.
        QCOMPARE(hits->front().snippet.marks.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
