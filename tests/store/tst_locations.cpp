// Where the program finds its help page: beside itself, or where it was installed.
#include "store/locations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each data row lays out a program folder and empty page files inside a scratch folder, then
// checks both lookups against that layout. Expected paths are given relative to the scratch root
// and joined with it before comparison.
class TestLocations : public QObject
{
    Q_OBJECT
private slots:
    void helpPage_data();
    void helpPage();
};

void TestLocations::helpPage_data()
{
    QTest::addColumn<QString>("program");   // the program's folder, in the scratch folder
    QTest::addColumn<QStringList>("pages"); // help pages present
    QTest::addColumn<QString>("share");     // installed share folder expected, or empty
    QTest::addColumn<QString>("help");      // help page expected

    QTest::newRow("installed under a prefix")
        << "usr/bin" << QStringList{"usr/share/quorv/quorv.html"} << "usr/share/quorv"
        << "usr/share/quorv/quorv.html";
    QTest::newRow("build folder: page beside the program")
        << "build" << QStringList{"build/quorv.html"} << ""
        << "build/quorv.html";
    // No page exists anywhere here, yet the expected help page is still the path beside the
    // program, so helpPageLocation gives a path whether or not the file is there.
    QTest::newRow("a bin folder without the share folder is no installed copy")
        << "opt/quorv/bin" << QStringList{} << ""
        << "opt/quorv/bin/quorv.html";
    QTest::newRow("a folder not named bin is no installed copy")
        << "usr/games" << QStringList{"usr/share/quorv/quorv.html"} << ""
        << "usr/games/quorv.html";
    // The share folder is still reported as installed, but a page beside the program wins over the
    // installed one.
    QTest::newRow("page beside an installed program comes first")
        << "usr/bin" << QStringList{"usr/bin/quorv.html", "usr/share/quorv/quorv.html"}
        << "usr/share/quorv"
        << "usr/bin/quorv.html";
}

void TestLocations::helpPage()
{
    QFETCH(QString, program);
    QFETCH(QStringList, pages);
    QFETCH(QString, share);
    QFETCH(QString, help);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(program));
    for (const QString &page : pages) {
        // Parent folders are made first because opening a QFile for writing does not create
        // missing folders.
        QVERIFY(root.mkpath(QFileInfo(page).path()));
        QFile f(root.filePath(page));
        // Opening for writing creates an empty file. Only the file's existence matters to the
        // lookups.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString folder = root.filePath(program);
    // An empty share column stands for "no installed copy", which must come back as a null
    // QString.
    QCOMPARE(quorv::installedShareFolder(folder),
             share.isEmpty() ? QString() : root.filePath(share));
    QCOMPARE(quorv::helpPageLocation(folder), root.filePath(help));
}

QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
