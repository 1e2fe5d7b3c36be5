/*
 * Tests the text form in which a character's chosen spells are stored. buildChosenList turns a
 * list of numbers into that text, and bQuorv::Decouper cuts a text on a separator. The data rows
 * pin down each side on its own. The last test checks that building and then cutting gives the
 * same numbers back, in the same order.
 */
#include "store/chosen_list.h"

#include <QTest>

using namespace quorv;

class TestChosenList : public QObject
{
    Q_OBJECT
private slots:
    void decouper_data();
    void decouper();
    void build_data();
    void build();
    void buildThenSplitGivesTheNumbersBack();
};

void TestChosenList::decouper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("pieces");

    // Decouper drops one empty piece at the very end: "0012,0007," cuts into 0012, 0007 and an
    // empty piece, and only that last piece goes.
    QTest::newRow("stored list with trailing comma") << "0012,0007,"
                                                     << "," << QStringList{"0012", "0007"};
    QTest::newRow("no trailing comma keeps last piece") << "0012,0007"
                                                        << "," << QStringList{"0012", "0007"};
    QTest::newRow("one entry with comma") << "0012,"
                                          << "," << QStringList{"0012"};
    QTest::newRow("one entry without comma") << "0012"
                                             << "," << QStringList{"0012"};
    // Empty pieces anywhere but the end stay: ",0012," keeps its leading empty piece.
    QTest::newRow("leading comma gives an empty piece") << ",0012,"
                                                        << "," << QStringList{"", "0012"};
    QTest::newRow("two commas in a row give an empty piece")
        << "0012,,0007,"
        << "," << QStringList{"0012", "", "0007"};
    QTest::newRow("empty text gives no piece") << ""
                                               << "," << QStringList{};
    // A lone comma cuts into two empty pieces, and only the trailing one is dropped.
    QTest::newRow("a lone comma gives one empty piece") << ","
                                                        << "," << QStringList{""};
    QTest::newRow("five-digit numbers") << "12345,0007,"
                                        << "," << QStringList{"12345", "0007"};
    // With "--" as separator, "a--b----c" cuts into a, b, the empty piece between the two
    // back-to-back separators, and c.
    QTest::newRow("separator of several characters") << "a--b----c"
                                                     << "--" << QStringList{"a", "b", "", "c"};
    QTest::newRow("separator absent") << "abc"
                                      << ";" << QStringList{"abc"};
}

void TestChosenList::decouper()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, pieces);
    QCOMPARE(bQuorv::Decouper(text, separator), pieces);
}

void TestChosenList::build_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");

    QTest::newRow("no spell is the empty text") << QList<int>{} << "";
    // Each number is written with at least four digits and followed by a comma, in list order.
    QTest::newRow("7 then 12 in list order") << QList<int>{7, 12} << "0007,0012,";
    QTest::newRow("list order, not numeric order") << QList<int>{12, 7} << "0012,0007,";
    QTest::newRow("after 7 is removed") << QList<int>{12} << "0012,";
    QTest::newRow("four digits exactly") << QList<int>{9999} << "9999,";
    // Numbers of more than four digits are written whole, never cut.
    QTest::newRow("five digits keep all digits") << QList<int>{10000, 123456} << "10000,123456,";
    QTest::newRow("one digit") << QList<int>{1} << "0001,";
    QTest::newRow("largest number") << QList<int>{2147483647} << "2147483647,";
}

void TestChosenList::build()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    QCOMPARE(buildChosenList(numbers), text);
}

void TestChosenList::buildThenSplitGivesTheNumbersBack()
{
    const QList<int> numbers{3, 10000, 42, 7};
    QList<int> back;
    // toInt reads "0003" as 3 and "10000" as 10000. The empty piece after the trailing comma is
    // dropped by Decouper, so no stray 0 joins the list.
    for (const QString &piece : bQuorv::Decouper(buildChosenList(numbers), QStringLiteral(",")))
        back.append(piece.toInt());
    QCOMPARE(back, numbers);
}

QTEST_GUILESS_MAIN(TestChosenList)
#include "tst_chosen_list.moc"
