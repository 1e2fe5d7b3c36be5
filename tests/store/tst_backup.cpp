// The daily copy of the catalogue: taken before the first change of a day of
// use, beside the catalogue, named by the day, the last ten kept; a failure said
// once and nothing else changed.

#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "store/backup.h"
#include "store/catalogue.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorv;
using quorv::testing::fileDigest;

namespace
{

const QString Rtf = QStringLiteral("{\\rtf1 x}");

// A catalogue in a temporary folder with its daily copy on a clock the test moves.
struct Scene {
    QTemporaryDir dir;
    Catalogue catalogue;
    QDate today{2026, 12, 13};
    QStringList reports;
    DailyBackup backup{catalogue, [this](const QString &m) { reports.append(m); },
                       [this] { return today; }};

    Scene()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (const Result<void> opened = catalogue.open(path()); !opened)
            qWarning("%s", qPrintable(opened.message()));
        (void)catalogue.addGame(QStringLiteral("DRAGONS"), Rtf);
        backup.install();
    }
    QString path() const { return dir.filePath(QStringLiteral("quorv.mdb")); }
    QString folder() const { return dir.filePath(QStringLiteral("sauvegardes")); }
    QStringList copies() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void firstChangeOfTheDayIsPrecededByACopy();
    void copyOpensAsACatalogue();
    void onlyDaysWithChangesGetACopy();
    void lastTenCopiesAreKeptAndNothingElseIsTouched();
    void copyMadeEarlierTodayIsKept();
    void copyCutShortEarlierIsMadeAgain();
    void failureIsSaidOnceAndTheChangesGoOn();
    void failedCopyIsTriedOnceADayNotAtEveryChange();
    void readOnlyCatalogueMakesNoCopy();
};

void TestBackup::firstChangeOfTheDayIsPrecededByACopy()
{
    Scene s;
    // Opening and reading copy nothing.
    QCOMPARE(s.catalogue.games(), QStringList{"DRAGONS"});
    QVERIFY(!QFileInfo::exists(s.folder()));

    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QCOMPARE(s.copies(), QStringList{"quorv-2026-12-13.mdb"});
    const QString copy = DailyBackup::copyPath(s.path(), s.today);
    QCOMPARE(copy, s.folder() + QStringLiteral("/quorv-2026-12-13.mdb"));
    const QByteArray first = fileDigest(copy);

    // Later changes of the same day leave the copy as it was.
    QVERIFY(s.catalogue.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES")));
    QVERIFY(s.catalogue.addSpell(QStringLiteral("WYVERNES"), QStringLiteral("Feu"), Rtf));
    QCOMPARE(s.copies(), QStringList{"quorv-2026-12-13.mdb"});
    QCOMPARE(fileDigest(copy), first);
    QVERIFY(s.reports.isEmpty());
}

void TestBackup::copyOpensAsACatalogue()
{
    Scene s;
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    s.today = s.today.addDays(1);
    QVERIFY(s.catalogue.deleteGame(QStringLiteral("DRAGONS")));

    // The copy of the second day holds the catalogue as it was before its first change.
    Catalogue copy;
    QUORV_VERIFY_OK(copy.open(DailyBackup::copyPath(s.path(), s.today)));
    QCOMPARE(copy.games(), QStringList{"DRAGONS"});
    QCOMPARE(copy.characters(),
             (QList<CharacterRef>{{QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")}}));
    // A copy holds nothing of the first day's later changes, and is one file.
    Catalogue older;
    QVERIFY(older.open(DailyBackup::copyPath(s.path(), s.today.addDays(-1))));
    QVERIFY(older.characters()->isEmpty());
    QCOMPARE(s.copies(), (QStringList{"quorv-2026-12-13.mdb", "quorv-2026-12-14.mdb"}));
}

void TestBackup::onlyDaysWithChangesGetACopy()
{
    Scene s;
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    s.today = s.today.addDays(1);
    QCOMPARE(s.catalogue.characters()->size(), 1);
    s.today = s.today.addDays(1);
    QVERIFY(s.catalogue.deleteCharacter(QStringLiteral("ARWEN")));
    QCOMPARE(s.copies(), (QStringList{"quorv-2026-12-13.mdb", "quorv-2026-12-15.mdb"}));
}

void TestBackup::lastTenCopiesAreKeptAndNothingElseIsTouched()
{
    Scene s;
    QVERIFY(QDir().mkpath(s.folder()));
    const QStringList foreign{"autre-2026-01-01.mdb", "notes.txt", "quorv-ancienne.mdb"};
    for (const QString &name : foreign) {
        QFile f(QDir(s.folder()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("à garder");
    }
    for (int day = 0; day < 13; ++day) {
        QVERIFY(s.catalogue.addSpell(QStringLiteral("DRAGONS"), QString::number(day), Rtf));
        s.today = s.today.addDays(1);
    }
    QStringList expected = foreign;
    for (int day = 3; day < 13; ++day)
        expected << QStringLiteral("quorv-%1.mdb")
                        .arg(QDate(2026, 12, 13).addDays(day).toString(Qt::ISODate));
    expected.sort();
    QCOMPARE(s.copies(), expected);
    QVERIFY(s.reports.isEmpty());
}

void TestBackup::copyMadeEarlierTodayIsKept()
{
    Scene s;
    QVERIFY(QDir().mkpath(s.folder()));
    const QString copy = DailyBackup::copyPath(s.path(), s.today);
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("copie de ce matin");
    }
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("copie de ce matin"));
    QVERIFY(s.reports.isEmpty());
}

void TestBackup::copyCutShortEarlierIsMadeAgain()
{
    Scene s;
    QVERIFY(QDir().mkpath(s.folder()));
    const QString copy = DailyBackup::copyPath(s.path(), s.today);
    {
        QFile f(copy + QStringLiteral(".partiel"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
    }
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QCOMPARE(s.copies(), QStringList{"quorv-2026-12-13.mdb"});
    Catalogue c;
    QUORV_VERIFY_OK(c.open(copy));
    QCOMPARE(c.games(), QStringList{"DRAGONS"});
}

void TestBackup::failureIsSaidOnceAndTheChangesGoOn()
{
    Scene s;
    // A file where the folder should be: no copy can be made there.
    {
        QFile f(s.folder());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas un dossier");
    }
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QVERIFY(s.catalogue.renameGame(QStringLiteral("DRAGONS"), QStringLiteral("WYVERNES")));
    s.today = s.today.addDays(1);
    QVERIFY(s.catalogue.deleteCharacter(QStringLiteral("ARWEN")));
    QCOMPARE(
        s.reports,
        QStringList{QStringLiteral(
                        "La sauvegarde du jour du catalogue n'a pas pu être faite dans «\u00A0%1"
                        "\u00A0» : le dossier ne peut pas être créé. Le catalogue lui-même n'est "
                        "pas touché : vos modifications y sont enregistrées comme d'habitude.")
                        .arg(s.folder())});
    QCOMPARE(s.catalogue.games(), QStringList{"WYVERNES"});
    QVERIFY(s.catalogue.characters()->isEmpty());
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), (QStringList{"quorv.mdb", "sauvegardes"}));
}

// A copy that failed is not tried again at the day's next changes, which it would slow
// and which would say the failure again: the next day tries afresh.
void TestBackup::failedCopyIsTriedOnceADayNotAtEveryChange()
{
    Scene s;
    {
        QFile f(s.folder());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas un dossier");
    }
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QCOMPARE(s.reports.size(), 1);
    // The way is free again, the same day: no second attempt, no second word.
    QVERIFY(QFile::remove(s.folder()));
    QVERIFY(s.catalogue.renameCharacter(QStringLiteral("ARWEN"), QStringLiteral("ELROND")));
    QVERIFY(s.catalogue.deleteCharacter(QStringLiteral("ELROND")));
    QVERIFY(!QFileInfo::exists(s.folder()));
    QCOMPARE(s.reports.size(), 1);
    // The next day's first change makes its copy.
    s.today = s.today.addDays(1);
    QVERIFY(s.catalogue.addCharacter(QStringLiteral("BILBO"), QStringLiteral("DRAGONS")));
    QCOMPARE(s.copies(), QStringList{QStringLiteral("quorv-2026-12-14.mdb")});
    QCOMPARE(s.reports.size(), 1);
}

void TestBackup::readOnlyCatalogueMakesNoCopy()
{
    Scene s;
    QVERIFY(QFile::setPermissions(s.path(), QFile::ReadOwner | QFile::ReadGroup));
    Catalogue reader;
    QStringList reports;
    DailyBackup backup(reader, [&reports](const QString &m) { reports.append(m); });
    QVERIFY(reader.open(s.path()));
    backup.install();
    QVERIFY(!reader.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("DRAGONS")));
    QVERIFY(!QFileInfo::exists(s.folder()));
    QVERIFY(reports.isEmpty());
    QVERIFY(QFile::setPermissions(s.path(), QFile::ReadOwner | QFile::WriteOwner));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
