/*
 * Tests the French ordering of names. frenchCompare returns −1, 0 or 1, frenchLess sorts with it,
 * frenchSortBy sorts items by a key with a tie-break, frenchStartsWith matches typed text, and
 * frenchPrimaryCompare compares by base letters alone. Letters compare first without case or
 * accent, with Œ read as OE and Ç as C. Accents then break ties, and case after that, so names
 * with the same base letters still get a fixed order. The last test checks that
 * frenchPrimaryCompare never runs against frenchSortBy's order, which the type-ahead relies on.
 */
#include "store/french_order.h"

#include <QTest>

#include <algorithm>

using namespace quorv;

class TestFrenchOrder : public QObject
{
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void sortsAListAsAFrenchReaderExpects();
    void otherAlphabetsSortByTheirLetters();
    void keyedSortAgreesWithTheComparison();
    void startsWith_data();
    void startsWith();
    void firstLevelFollowsTheListOrder();
};

void TestFrenchOrder::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    // abri against BALAI: case is ignored at the first level, so a before b decides.
    QTest::newRow("case does not split letters") << "abri"
                                                 << "BALAI" << -1;
    QTest::newRow("accented letter sorts with its base") << "ÉCLAIR"
                                                         << "FEU" << -1;
    // ETE and ÉTÉ share their base letters, so the accent decides and the unaccented one comes
    // first. ÉTÉ still precedes ETEX, because base letters weigh more than accents.
    QTest::newRow("accent after base letter, before next word") << "ETE"
                                                                << "ÉTÉ" << -1;
    QTest::newRow("accented word before a later base word") << "ÉTÉ"
                                                            << "ETEX" << -1;
    // These three rows chain cote < coté < côte < côté: the accent that comes earliest in the word
    // weighs most.
    QTest::newRow("cote before coté") << "cote"
                                      << "coté" << -1;
    QTest::newRow("coté before côte") << "coté"
                                      << "côte" << -1;
    QTest::newRow("côte before côté") << "côte"
                                      << "côté" << -1;
    // ŒIL reads as OEIL, which precedes OEUF at its third letter.
    QTest::newRow("oe ligature with o-e") << "ŒIL"
                                          << "OEUF" << -1;
    QTest::newRow("cedilla with c") << "ÇA"
                                    << "CB" << -1;
    // A space sorts before any letter, and so do digits.
    QTest::newRow("space before letters") << "A B"
                                          << "AB" << -1;
    QTest::newRow("digits before letters") << "9 VIES"
                                           << "ANGE" << -1;
    QTest::newRow("prefix first") << "FEU"
                                  << "FEUX" << -1;
    QTest::newRow("same text is equal") << "Boule de feu"
                                        << "Boule de feu" << 0;
    // When only case differs, lower case sorts after upper case, so the order stays strict.
    QTest::newRow("only case differs: still ordered") << "abc"
                                                      << "ABC" << 1;
    // e followed by a combining acute accent compares as é, so this "éte" precedes ETF on its base
    // letters E, T, E against E, T, F.
    QTest::newRow("combining accent like precomposed")
        << QString::fromUtf8("e\u0301te") << "ETF" << -1;
}

void TestFrenchOrder::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(frenchCompare(a, b), expected);
    // Swapping the arguments must flip the sign, so each row checks both directions.
    QCOMPARE(frenchCompare(b, a), -expected);
}

void TestFrenchOrder::sortsAListAsAFrenchReaderExpects()
{
    QStringList names{"ZÈLE", "élan", "Abri", "ECLAT", "éclair", "Œuvre", "oasis", "ÂME", "arc"};
    std::sort(names.begin(), names.end(), frenchLess);
    const QStringList expected{"Abri", "ÂME",   "arc",   "éclair", "ECLAT",
                               "élan", "oasis", "Œuvre", "ZÈLE"};
    QCOMPARE(names, expected);
}

void TestFrenchOrder::otherAlphabetsSortByTheirLetters()
{
    // Greek and Cyrillic names follow their own alphabets, accents and case aside.
    QStringList names{"ωμέγα", "Άλφα", "βήτα", "Ёж", "арка", "Борис", "Zèbre", "abri"};
    std::sort(names.begin(), names.end(), frenchLess);
    // Latin names come before Greek ones and Greek before Cyrillic. Άλφα sorts as alpha, and Ёж
    // follows Борис.
    const QStringList expected{"abri", "Zèbre", "Άλφα", "βήτα", "ωμέγα", "арка", "Борис", "Ёж"};
    QCOMPARE(names, expected);
}

void TestFrenchOrder::keyedSortAgreesWithTheComparison()
{
    QList<QString> names{"côté", "cote", "COTE", "Côte", "coté", "ŒIL", "oeil", "Oeil", "a b",
                         "ab",   "É",    "e",    "E",    "",     "9",   "été",  "ETE"};
    // No two names here compare equal, since case alone orders them, so the expected order is
    // unique and std::sort's lack of stability cannot make it differ.
    QList<QString> keyed = names;
    // The identity key and a tie-break that never prefers either side leave frenchSortBy judged by
    // its comparison alone.
    frenchSortBy(
        keyed, [](const QString &s) -> const QString & { return s; },
        [](const QString &, const QString &) { return false; });
    std::sort(names.begin(), names.end(), frenchLess);
    QCOMPARE(keyed, names);
}

void TestFrenchOrder::startsWith_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");

    // frenchStartsWith compares base letters: accent and case are ignored on both sides.
    QTest::newRow("accent and case ignored") << "Éclair"
                                             << "ecl" << true;
    // Œ counts as the two letters O and E, whether it is in the name or in the typed text.
    QTest::newRow("oe finds the ligature") << "Œil de lynx"
                                           << "oe" << true;
    QTest::newRow("ligature typed finds oe") << "OEUF"
                                             << "œu" << true;
    QTest::newRow("upper case typed") << "boule de feu"
                                      << "BOULE D" << true;
    // The space is a letter to match: "bouled" fails at the space in "boule de".
    QTest::newRow("space is a letter to match") << "Boule de feu"
                                                << "bouled" << false;
    QTest::newRow("o begins the ligature") << "Œil"
                                           << "o" << true;
    // Inside the ligature, E follows O, so "on" fails at its second letter.
    QTest::newRow("o then n does not") << "Œil"
                                       << "on" << false;
    QTest::newRow("whole name") << "Feu"
                                << "feu" << true;
    QTest::newRow("longer than the name") << "Feu"
                                          << "feux" << false;
    QTest::newRow("other letter") << "Éclair"
                                  << "ecr" << false;
    QTest::newRow("cedilla") << "Ça"
                             << "ca" << true;
    QTest::newRow("Greek without its accent") << "Άλφα"
                                              << "αλ" << true;
    // Empty typed text matches any name, but non-empty text never matches an empty name.
    QTest::newRow("nothing typed") << "Feu"
                                   << "" << true;
    QTest::newRow("empty name") << ""
                                << "a" << false;
}

void TestFrenchOrder::startsWith()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, expected);
    QCOMPARE(frenchStartsWith(name, typed), expected);
}

void TestFrenchOrder::firstLevelFollowsTheListOrder()
{
    // The type-ahead searches a sorted list by the first level alone: that level
    // must never run against the order of the list.
    static const char *const syllables[] = {"bou", "lé", "feu", "é",  "clair", "ro", "ma",  "gi",
                                            "œ",   "zè", "ta",  "ri", "on",    "lu", "miè", "re",
                                            "ça",  "vo", "ny",  "ar", " ",     "-",  "'",   "E"};
    QList<QString> names;
    // The fixed seed makes the 3000 names the same on every run. The multiply-and-add step is a
    // linear congruential generator that wraps at 32 bits.
    quint32 state = 7;
    for (int i = 0; i < 3000; ++i) {
        QString name;
        for (int s = 0; s < 4; ++s) {
            state = state * 1664525u + 1013904223u;
            // The bits above the sixteenth pick one of the 24 syllables, since the low bits of
            // such a generator repeat with short periods.
            name += QString::fromUtf8(syllables[(state >> 16) % 24]);
        }
        names.append(name);
    }
    frenchSortBy(
        names, [](const QString &s) -> const QString & { return s; },
        [](const QString &, const QString &) { return false; });
    // Each pair of neighbours must be in order or equal at the first level, and a failure prints
    // both names.
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        QVERIFY2(frenchPrimaryCompare(names[i], names[i + 1]) <= 0,
                 qPrintable(names[i] + QStringLiteral(" | ") + names[i + 1]));
}

QTEST_GUILESS_MAIN(TestFrenchOrder)
#include "tst_french_order.moc"
