// The texts of the search, alone: the fold of names, descriptions and typed
// queries, the words the index's tokenizer cuts, the words of a query, the snippet
// shown under a result, and the order keys the index sorts by. The same on both
// engines: run on a file only.
#include "store/french_order.h"
#include "store/search/search_text.h"

#include "../support/catalogue_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace quorv;
using quorv::testing::CatalogueFixture;

// Each `*_data` slot adds named rows whose columns the slot of the same name reads back with
// QFETCH, so each row runs as a test case of its own.
class TestSearchText : public QObject
{
    Q_OBJECT
private slots:
    // The fold lowers the case, drops accents, writes ligatures and ß out in full, and turns every
    // other character that is not a letter or digit into a gap. Each word is then followed by one
    // space, so a text with no words folds to an empty string. For example, "l'épée" gives "l epee
    // ".
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and case") << "Éclair ÉCLAIR éclair" << "eclair eclair eclair ";
        QTest::newRow("ligature oe, both cases") << "Œil cœur" << "oeil coeur ";
        QTest::newRow("ligature ae") << "Cæsar ÆTHER" << "caesar aether ";
        QTest::newRow("apostrophe splits the article") << "l'épée" << "l epee ";
        QTest::newRow("apostrophe in capitals") << "D'ARTAGNAN" << "d artagnan ";
        QTest::newRow("typographic apostrophe") << "l’Œuvre" << "l oeuvre ";
        // A decomposed e followed by U+0301 must stay one word: the mark is dropped, not taken as
        // a gap.
        QTest::newRow("combining accent stays in its word") << "e\u0301clair" << "eclair ";
        QTest::newRow("hyphens and punctuation separate") << "arc-en-ciel, (vite) !"
                                                          << "arc en ciel vite ";
        QTest::newRow("digits are letters of words") << "3d6 dégâts" << "3d6 degats ";
        QTest::newRow("sharp s written out") << "Straße" << "strasse ";
        QTest::newRow("cedilla and diaeresis") << "Ça naïf Noël" << "ca naif noel ";
        QTest::newRow("no-break space and line ends separate") << "a\u00A0b\nc\u2028d"
                                                               << "a b c d ";
        QTest::newRow("nothing but punctuation") << "… ! ?" << "";
        QTest::newRow("empty") << "" << "";
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(searchFold(text), folded);
    }

    // On a file the engine cuts and folds the words of the index itself: it must
    // give the words of the fold, each once, from any text (and a text twice over).
    void engineCutsAsTheFold_data()
    {
        // Every fold row runs against the engine too, and the rows added here test only what the
        // tokenizer must also get right: surrogate pairs, Greek case, U+FFFD and a 300-letter word
        // kept whole.
        fold_data();
        QTest::newRow("a letter beyond the first plane") << "\U0001D400bc d" << "abc d ";
        QTest::newRow("Greek, folded by case") << "\u2126MEGA \u03A9mega" << "\u03C9mega \u03C9mega ";
        QTest::newRow("a replacement character separates") << "ab\uFFFDcd" << "ab cd ";
        QTest::newRow("a long word") << QString(300, QLatin1Char('Z')) + " é"
                                     << QString(300, QLatin1Char('z')) + " e ";
    }
    // The text goes in twice as one row, and every word must still show cnt 1. A tokenizer that
    // gave each occurrence would give 2, or more for rows such as "Éclair ÉCLAIR éclair".
    void engineCutsAsTheFold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(searchFold(text), folded);
        CatalogueFixture f;
        QVERIFY(f.opened);
        QSqlQuery q(f.catalogue.database());
        // The tables are created in the temp schema, so they leave the fixture's own tables
        // untouched.
        QVERIFY2(q.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.Essai USING fts5(t, "
                                       "tokenize='quorv_mots')")),
                 qPrintable(q.lastError().text()));
        // The 'row' vocabulary gives one row per term, with doc (rows holding it) and cnt (its
        // occurrences in all rows).
        QVERIFY2(q.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.EssaiMots USING "
                                       "fts5vocab(temp, 'Essai', 'row')")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO temp.Essai (t) VALUES (?)")));
        q.addBindValue(text + QLatin1Char(' ') + text);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("SELECT term, doc, cnt FROM temp.EssaiMots ORDER BY term")));
        QStringList engine;
        while (q.next()) {
            engine.append(q.value(0).toString());
            QCOMPARE(q.value(1).toInt(), 1);
            QCOMPARE(q.value(2).toInt(), 1); // each word once
        }
        // The expected fold is split into words and repeats are dropped, because the vocabulary
        // lists each term once.
        QStringList words = folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words.removeDuplicates();
        // The expected words are ordered by their UTF-8 bytes to match the engine's ORDER BY term.
        // QString's UTF-16 order would place words starting beyond the first plane before those
        // starting at U+E000 or above.
        std::sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
            return a.toUtf8() < b.toUtf8();
        });
        QCOMPARE(engine, words);
        // And each word, typed in any case or accents, finds the row.
        for (const QString &w : words) {
            // The word is put in double quotes so FTS5 reads it as a string and not as query
            // syntax. It is typed in capitals to show that the tokenizer also folds what is
            // searched.
            QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM temp.Essai WHERE Essai MATCH ?")));
            q.addBindValue(QLatin1Char('"') + w.toUpper() + QLatin1Char('"'));
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // The engine's own check of the index agrees with what it holds.
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO temp.Essai (Essai, rank) VALUES "
                                       "('integrity-check', 1)")),
                 qPrintable(q.lastError().text()));
    }

    // A word typed finds what the lists' type-ahead finds from the same letters.
    void foldMatchesLikeTypeAhead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("oe finds Œil") << "Œil" << "oe" << true;
        QTest::newRow("oeil finds Œil") << "Œil" << "oeil" << true;
        QTest::newRow("eclair finds ÉCLAIR") << "ÉCLAIR" << "eclair" << true;
        QTest::newRow("lancer finds Lancer") << "Lancer" << "lancer" << true;
        QTest::newRow("accented typing finds plain letters") << "Epee" << "épé" << true;
        QTest::newRow("ae finds Æther") << "Æther" << "aeth" << true;
        QTest::newRow("another word is not found") << "Éclair" << "ecx" << false;
        // "oul" lies inside "Boule" but not at a word's start, so neither the search nor the
        // type-ahead finds it.
        QTest::newRow("a prefix only at a word's start") << "Boule" << "oul" << false;
    }
    void foldMatchesLikeTypeAhead()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The search side folds the name as the index would and compares it with the query's
        // words. The type-ahead side, frenchStartsWith, works on the raw name and typed letters.
        QCOMPARE(searchMatches(searchFold(name), searchWords(typed)), found);
        if (!typed.mid(1).isEmpty() || found)
            QCOMPARE(frenchStartsWith(name, typed), found);
    }

    void queryWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("words");
        // searchWords folds the query, cuts it into words and keeps each word once.
        QTest::newRow("two words") << "bou fe" << QStringList{"bou", "fe"};
        QTest::newRow("repeats kept once") << "Feu feu FEU" << QStringList{"feu"};
        QTest::newRow("apostrophe: two words") << "l'épée" << QStringList{"l", "epee"};
        QTest::newRow("spaces only") << "   " << QStringList{};
        // The quotes and "*" vanish as punctuation, and OR is kept only as the plain word "or". No
        // FTS5 operator survives into the words.
        QTest::newRow("quotes are no syntax") << "\"feu\" OR *" << QStringList{"feu", "or"};
        // Cut at 60 units, which would fall within the 30th character.
        const QString wide = QStringLiteral("\U00020000");
        QTest::newRow("a long word cut on whole characters")
            << QStringLiteral("a") + wide.repeated(30)
            << QStringList{QStringLiteral("a") + wide.repeated(29)};
        // Thirty pairs are exactly 60 UTF-16 units, so nothing is cut.
        QTest::newRow("a word of pairs exactly at the limit")
            << wide.repeated(30) << QStringList{wide.repeated(30)};
    }
    void queryWords()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, words);
        QCOMPARE(searchWords(query), words);
    }

    // There are 100 distinct words, each of more than 70 characters. Both the count cap and the
    // length cut must apply.
    void queryWordsAreBounded()
    {
        QString many;
        for (int i = 0; i < 100; ++i)
            many += QStringLiteral("mot%1").arg(i) + QString(70, QLatin1Char('x')) + ' ';
        const QStringList words = searchWords(many);
        QCOMPARE(words.size(), kMaxSearchWords);
        for (const QString &w : words)
            QVERIFY(w.size() <= kMaxSearchWordLength);
    }

    void snippet_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        // The closing newline becomes a space in the shown text. The query's prefix "ralent" marks
        // the whole word "ralentit".
        QTest::newRow("short text, one word marked")
            << "Une sphère qui ralentit.\n" << "ralent" << "Une sphère qui ralentit. "
            << QStringList{"ralentit"};
        QTest::newRow("every found word marked, folded")
            << "L'Œil voit l'épée." << "oeil epe" << "L'Œil voit l'épée."
            << QStringList{"Œil", "épée"};
        // Each query prefix must match the word folded as the query is. "ecl" marks Éclair but not
        // Écran, and "ωm" marks ωmega. The word that begins with a combining accent is marked with
        // its accent, and Zèle stays unmarked.
        QTest::newRow("words beginning outside ASCII, folded as the query")
            << QString::fromUtf8("\U0001D400bc, Écran Éclair et Œuvre ωmega \u0301eclair Zèle")
            << QString::fromUtf8("abc ecl oeu ωm")
            << QString::fromUtf8("\U0001D400bc, Écran Éclair et Œuvre ωmega \u0301eclair Zèle")
            << QStringList{QString::fromUtf8("\U0001D400bc"), QStringLiteral("Éclair"),
                           QStringLiteral("Œuvre"), QString::fromUtf8("ωmega"),
                           QString::fromUtf8("\u0301eclair")};
        QTest::newRow("no word found: the start")
            << "Rien ici." << "zzz" << "Rien ici." << QStringList{};
        // The window starts eight words before the found word and is cut at whole words. A "…"
        // shows each cut end: the shown text is 139 characters long.
        QTest::newRow("far in a long text: cut at words on both sides")
            << QString("mot ").repeated(100) + "cible " + QString("fin ").repeated(100)
            << "cible"
            << "…" + QString("mot ").repeated(8) + "cible " + QString("fin ").repeated(24) +
                   "fin…"
            << QStringList{"cible"};
        // Two words far apart, and the snippet of them.
        const QString apart = "ralentit " + QString("mot ").repeated(100) + "ennemis " +
                              QString("fin ").repeated(50);
        // With two found words far apart, one part is shown around each, joined by " … ". The last
        // part ends with "…" because the text goes on.
        const QString apartShown = "ralentit" + QString(" mot").repeated(15) +
                                   " … mot mot mot mot ennemis" + QString(" fin").repeated(11) + "…";
        QTest::newRow("two words far apart: a part for each, every one marked")
            << apart << "ralent ennem" << apartShown << QStringList{"ralentit", "ennemis"};
        // The same query words in another order give the very same snippet, because the parts
        // follow their place in the text.
        QTest::newRow("parts in the order of the text, not of the query")
            << apart << "ennem ralent" << apartShown << QStringList{"ralentit", "ennemis"};
        QTest::newRow("three words far apart, the last at the end")
            << "alpha " + QString("mot ").repeated(60) + "beta " + QString("mot ").repeated(60) +
                   "gamma"
            << "gamma beta alpha"
            << "alpha" + QString(" mot").repeated(10) + " … mot mot beta" +
                   QString(" mot").repeated(8) + " … mot mot gamma"
            << QStringList{"alpha", "beta", "gamma"};
        // Both words fall in the first window, so a single part is shown. Their later repeats lie
        // outside it and get no mark.
        QTest::newRow("words close together: one part, found again later unmarked")
            << "ralentit les ennemis " + QString("mot ").repeated(100) + "ralentit ennemis"
            << "ralent ennem" << "ralentit les ennemis" + QString(" mot").repeated(30) + "…"
            << QStringList{"ralentit", "ennemis"};
        // A query word the text lacks ("boule") is ignored rather than emptying the snippet.
        QTest::newRow("a word only the name holds: the text's words marked")
            << "Une sphère qui ralentit." << "ralent boule" << "Une sphère qui ralentit."
            << QStringList{"ralentit"};
    }
    void snippet()
    {
        QFETCH(QString, plain);
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        // The 140 is the size of snippet asked for, which the rows above are built around.
        const SearchSnippet s = searchSnippet(plain, searchWords(query), 140);
        QCOMPARE(s.text, text);
        QStringList got;
        // Marks are offsets into s.text. Reading them back as substrings checks that they cover
        // the shown, unfolded words.
        for (const SearchSnippet::Mark &m : s.marks)
            got.append(s.text.mid(m.start, m.length));
        QCOMPARE(got, marked);
    }

    // The index sorts by these bytes: they must give the lists' French order.
    void orderKeysSortAsTheLists()
    {
        // The list mixes case, accents, ligatures, gaps, hyphens, apostrophes, digits and the
        // empty name, all of which the key must place as the lists do.
        QStringList list{"côté", "cote", "Côte", "coté", "Œil", "oeil", "Oeuf", "éclair",
                         "Eclair", "ECLAIRS", "a b", "ab", "a-b", "l'épée", "le", "10", "9",
                         "", "Zèbre", "zebre", "ÉCLAIR"};
        QStringList byKey = list;
        // Names that fold alike may share a key, so ties are broken by QString::compare.
        // frenchLess must give that same combined order for the list and the index to agree.
        std::stable_sort(byKey.begin(), byKey.end(), [](const QString &a, const QString &b) {
            const QByteArray ka = frenchOrderKey(a), kb = frenchOrderKey(b);
            return ka != kb ? ka < kb : QString::compare(a, b) < 0;
        });
        QStringList byLists = list;
        std::sort(byLists.begin(), byLists.end(), frenchLess);
        QCOMPARE(byKey, byLists);
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_search_text.moc"
