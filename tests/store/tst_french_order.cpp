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
};

void TestFrenchOrder::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("case does not split letters") << "abri"
                                                 << "BALAI" << -1;
    QTest::newRow("accented letter sorts with its base") << "ÉCLAIR"
                                                         << "FEU" << -1;
    QTest::newRow("accent after base letter, before next word") << "ETE"
                                                                << "ÉTÉ" << -1;
    QTest::newRow("accented word before a later base word") << "ÉTÉ"
                                                            << "ETEX" << -1;
    QTest::newRow("cote before coté") << "cote"
                                      << "coté" << -1;
    QTest::newRow("coté before côte") << "coté"
                                      << "côte" << -1;
    QTest::newRow("côte before côté") << "côte"
                                      << "côté" << -1;
    QTest::newRow("oe ligature with o-e") << "ŒIL"
                                          << "OEUF" << -1;
    QTest::newRow("cedilla with c") << "ÇA"
                                    << "CB" << -1;
    QTest::newRow("space before letters") << "A B"
                                          << "AB" << -1;
    QTest::newRow("digits before letters") << "9 VIES"
                                           << "ANGE" << -1;
    QTest::newRow("prefix first") << "FEU"
                                  << "FEUX" << -1;
    QTest::newRow("same text is equal") << "Boule de feu"
                                        << "Boule de feu" << 0;
    QTest::newRow("only case differs: still ordered") << "abc"
                                                      << "ABC" << 1;
    QTest::newRow("combining accent like precomposed")
        << QString::fromUtf8("e\u0301te") << "ETF" << -1;
}

void TestFrenchOrder::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(frenchCompare(a, b), expected);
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

QTEST_GUILESS_MAIN(TestFrenchOrder)
#include "tst_french_order.moc"
