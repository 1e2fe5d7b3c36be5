#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorv;
using quorv::testing::fileDigest;

namespace
{

// Every record of a source as one readable line each, spells then characters.
QStringList dump(CatalogueSource &source)
{
    QStringList lines;
    (void)source.readSpells([&](const SpellRecord &s) {
        lines << QStringLiteral("sort %1 [%2] [%3] [%4]")
                     .arg(s.num)
                     .arg(s.game, s.name, s.description);
        return true;
    });
    (void)source.readCharacters([&](const CharacterRecord &c) {
        lines << QStringLiteral("perso [%1] [%2] [%3]").arg(c.name, c.game, c.chosen);
        return true;
    });
    return lines;
}

// A source written by the test: records from lists, and a read failure after a
// given number of records when asked.
class ListSource : public CatalogueSource
{
public:
    QList<SpellRecord> spells;
    QList<CharacterRecord> characters;
    int failSpellsAfter = -1;
    int failCharactersAfter = -1;
    int highest = 0;

    Result<void> readSpells(const std::function<bool(const SpellRecord &)> &visit) override
    {
        return walk(spells, failSpellsAfter, visit);
    }
    Result<void> readCharacters(const std::function<bool(const CharacterRecord &)> &visit) override
    {
        return walk(characters, failCharactersAfter, visit);
    }
    Result<int> highestNumberGiven() override { return highest; }

private:
    template <typename Record>
    Result<void> walk(const QList<Record> &records, int failAfter,
                      const std::function<bool(const Record &)> &visit)
    {
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (i == failAfter)
                return Failure{QStringLiteral("Lecture interrompue."), {}};
            if (!visit(records[i]))
                return {};
        }
        return {};
    }
};

QString rtf(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}")
        .arg(text);
}

} // namespace

class TestCatalogueCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_dir.reset(); }

    void everyRecordIsCopiedAsItIs();
    void newSpellsAreNumberedAfterEveryNumberInUse_data();
    void newSpellsAreNumberedAfterEveryNumberInUse();
    void targetHoldingAnythingIsRefusedUntouched_data();
    void targetHoldingAnythingIsRefusedUntouched();
    void failureHalfWayWritesNothing_data();
    void failureHalfWayWritesNothing();
    void fileCopy_data();
    void fileCopy();
    void failedFileCopyLeavesNoNewFile();
    void commandLine_data();
    void commandLine();
    void addressSecretIsNeverShown_data();
    void addressSecretIsNeverShown();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A catalogue file with a few records of every kind, numbers with gaps.
    void writeSample(const QString &file);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCatalogueCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCatalogueCopy::writeSample(const QString &file)
{
    Catalogue c;
    QUORV_VERIFY_OK(c.open(file));
    const QString game = QStringLiteral("L'ÉPÉE ET LA HACHE");
    QVERIFY(
        c.addSpell(game, QStringLiteral("Boule de feu"), rtf(QStringLiteral("d\\'e9g\\'e2ts"))));
    QVERIFY(c.addSpell(game, QStringLiteral("À supprimer"), rtf(QStringLiteral("x"))));
    QVERIFY(
        c.addSpell(QStringLiteral("FORÊT D'ÉMERAUDE"), QStringLiteral("Cœur de l'été"), QString()));
    QVERIFY(c.deleteSpell(2));
    QVERIFY(c.addSpell(QStringLiteral("FORÊT D'ÉMERAUDE"), QString(), rtf(QStringLiteral("y"))));
    QVERIFY(c.addCharacter(QStringLiteral("GAËTAN L'ANCIEN"), game));
    QVERIFY(c.setChosen(QStringLiteral("GAËTAN L'ANCIEN"), QStringLiteral("0001,0002,")));
    QVERIFY(c.addCharacter(QStringLiteral("BÉRÉNICE"), QStringLiteral("FORÊT D'ÉMERAUDE")));
}

void TestCatalogueCopy::everyRecordIsCopiedAsItIs()
{
    writeSample(path("old.mdb"));
    Catalogue from;
    QVERIFY(from.open(path("old.mdb"), Catalogue::OpenMode::ReadOnly));
    Catalogue to;
    QVERIFY(to.open(path("new.mdb")));

    const Result<CopyCount> count = copyCatalogue(from, to);
    QVERIFY2(count, qPrintable(failureOf(count)));
    QCOMPARE(count->spells, 3);
    QCOMPARE(count->characters, 2);

    const QStringList expected{
        "sort 1 [L'ÉPÉE ET LA HACHE] [Boule de feu] [" + rtf("d\\'e9g\\'e2ts") + "]",
        "sort 3 [FORÊT D'ÉMERAUDE] [Cœur de l'été] []",
        "sort 4 [FORÊT D'ÉMERAUDE] [] [" + rtf("y") + "]",
        "perso [GAËTAN L'ANCIEN] [L'ÉPÉE ET LA HACHE] [0001,0002,]",
        "perso [BÉRÉNICE] [FORÊT D'ÉMERAUDE] []",
    };
    QCOMPARE(dump(to), expected);
    QCOMPARE(dump(from), expected);
    // The copy is an ordinary catalogue: the lists read from it as from the old one.
    QCOMPARE(to.games(), from.games());
    QCOMPARE(to.resolve({"0001", "0002"}), (QList<SpellRef>{{1, "Boule de feu"}}));
}

void TestCatalogueCopy::newSpellsAreNumberedAfterEveryNumberInUse_data()
{
    QTest::addColumn<QList<int>>("spellNumbers");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("sourceHighest");
    QTest::addColumn<int>("nextNumber");

    QTest::newRow("after the highest spell") << QList<int>{1, 2, 9} << "0001," << 0 << 10;
    QTest::newRow("after a number only a character still knows")
        << QList<int>{1, 2} << "0002,0042," << 0 << 43;
    QTest::newRow("after a deleted spell's number the source had given")
        << QList<int>{1, 5} << "" << 17 << 18;
    QTest::newRow("empty source, a character knowing a lost spell")
        << QList<int>{} << "0007," << 0 << 8;
    QTest::newRow("nothing at all starts at one") << QList<int>{} << "" << 0 << 1;
    QTest::newRow("five-digit numbers") << QList<int>{12345} << "12345," << 0 << 12346;
}

void TestCatalogueCopy::newSpellsAreNumberedAfterEveryNumberInUse()
{
    QFETCH(QList<int>, spellNumbers);
    QFETCH(QString, chosen);
    QFETCH(int, sourceHighest);
    QFETCH(int, nextNumber);

    ListSource source;
    for (const int num : spellNumbers)
        source.spells.append({num, "JEU", QStringLiteral("Sort %1").arg(num), rtf("x")});
    source.characters.append({"ARWEN", "JEU", chosen});
    source.highest = sourceHighest;

    Catalogue to;
    QVERIFY(to.open(path("new.mdb")));
    QUORV_VERIFY_OK(copyCatalogue(source, to));
    QCOMPARE(to.addSpell("JEU", "Nouveau", rtf("n")), nextNumber);
}

void TestCatalogueCopy::targetHoldingAnythingIsRefusedUntouched_data()
{
    QTest::addColumn<bool>("withSpell");
    QTest::addColumn<bool>("withCharacter");
    QTest::newRow("target with a spell") << true << false;
    QTest::newRow("target with a character only") << false << true;
}

void TestCatalogueCopy::targetHoldingAnythingIsRefusedUntouched()
{
    QFETCH(bool, withSpell);
    QFETCH(bool, withCharacter);
    {
        Catalogue c;
        QVERIFY(c.open(path("full.mdb")));
        if (withSpell)
            QVERIFY(c.addSpell("JEU", "Déjà là", rtf("x")));
        if (withCharacter)
            QVERIFY(c.addCharacter("ARWEN", "JEU"));
    }
    const QByteArray before = fileDigest(path("full.mdb"));

    ListSource source;
    source.spells.append({1, "JEU", "Nouveau", rtf("y")});
    QString error;
    {
        Catalogue to;
        QVERIFY(to.open(path("full.mdb")));
        const Result<CopyCount> copied = copyCatalogue(source, to);
        QVERIFY(!copied);
        error = copied.message();
    }
    QCOMPARE(error, "Le catalogue «\u00A0" + QDir::toNativeSeparators(path("full.mdb")) +
                        "\u00A0» n'est pas vide : un catalogue n'est copié que dans un catalogue "
                        "vide, pour que rien n'y soit mêlé ni écrasé.");
    QCOMPARE(fileDigest(path("full.mdb")), before);
}

void TestCatalogueCopy::failureHalfWayWritesNothing_data()
{
    QTest::addColumn<int>("failSpellsAfter");
    QTest::addColumn<int>("failCharactersAfter");
    QTest::addColumn<bool>("numberTwice");
    QTest::addColumn<bool>("characterTwice");
    QTest::addColumn<QString>("error");

    QTest::newRow("reading stops among the spells")
        << 2 << -1 << false << false << "Lecture interrompue.";
    QTest::newRow("reading stops among the characters")
        << -1 << 1 << false << false << "Lecture interrompue.";
    QTest::newRow("a character named twice") << -1 << -1 << false << true
                                             << "Le personnage «\u00A0ARWEN\u00A0» y figure deux "
                                                "fois ; un catalogue QUORV ne connaît chaque "
                                                "personnage qu'une fois.";
    QTest::newRow("a spell number given twice is refused, naming the number")
        << -1 << -1 << true << false
        << "Le sort numéro 3 y figure deux fois ; un catalogue QUORV ne donne chaque numéro "
           "qu'à un sort.";
}

void TestCatalogueCopy::failureHalfWayWritesNothing()
{
    QFETCH(int, failSpellsAfter);
    QFETCH(int, failCharactersAfter);
    QFETCH(bool, numberTwice);
    QFETCH(bool, characterTwice);
    QFETCH(QString, error);

    ListSource source;
    for (int num = 1; num <= 4; ++num)
        source.spells.append({num, "JEU", QStringLiteral("Sort %1").arg(num), rtf("x")});
    if (numberTwice)
        source.spells.append({3, "JEU", "Encore le 3", rtf("x")});
    source.characters.append({"ARWEN", "JEU", "0001,"});
    source.characters.append({"BILBO", "JEU", "0099,"});
    if (characterTwice)
        source.characters.append({"ARWEN", "AUTRE", ""});
    source.failSpellsAfter = failSpellsAfter;
    source.failCharactersAfter = failCharactersAfter;

    Catalogue to;
    QVERIFY(to.open(path("new.mdb")));
    const Result<CopyCount> copied = copyCatalogue(source, to);
    QVERIFY(!copied);
    QCOMPARE(copied.message(), error);
    QCOMPARE(to.isEmpty(), true);
    // Not even the numbering moved: the catalogue starts from one as a new one does.
    QCOMPARE(to.addSpell("JEU", "Premier", rtf("p")), 1);
}

void TestCatalogueCopy::fileCopy_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetExistsEmpty");
    QTest::newRow("to a new file in a new folder") << "sous/dossier/new.mdb" << false;
    QTest::newRow("to an existing empty catalogue") << "new.mdb" << true;
}

void TestCatalogueCopy::fileCopy()
{
    QFETCH(QString, target);
    QFETCH(bool, targetExistsEmpty);
    writeSample(path("old.mdb"));
    if (targetExistsEmpty) {
        Catalogue c;
        QVERIFY(c.open(path(target)));
    }
    const QByteArray before = fileDigest(path("old.mdb"));

    const Result<QString> result = copyCatalogueFile(path("old.mdb"), path(target));
    QVERIFY2(result.ok(), qPrintable(reportOf(result)));
    QCOMPARE(reportOf(result), "Catalogue «\u00A0" + QDir::toNativeSeparators(path("old.mdb")) +
                                 "\u00A0» copié dans «\u00A0" +
                                 QDir::toNativeSeparators(path(target)) +
                                 "\u00A0» : 3 sorts, 2 personnages.");
    QCOMPARE(fileDigest(path("old.mdb")), before);
    Catalogue from;
    QVERIFY(from.open(path("old.mdb"), Catalogue::OpenMode::ReadOnly));
    Catalogue to;
    QVERIFY(to.open(path(target)));
    QCOMPARE(dump(to), dump(from));
    // The deleted spell 2, still known by a character, is never given again.
    QCOMPARE(to.addSpell("JEU", "Nouveau", rtf("n")), 5);
}

void TestCatalogueCopy::failedFileCopyLeavesNoNewFile()
{
    // Another program's file with the catalogue's columns but no unique names.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path("odd.mdb"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE Quorv (Num INTEGER PRIMARY KEY, Jeu TEXT, Nom TEXT, "
                       "Description TEXT)"));
        QVERIFY(q.exec("CREATE TABLE Personnages (Perso TEXT, Jeu TEXT, Choisis TEXT)"));
        QVERIFY(q.exec("INSERT INTO Quorv VALUES (1, 'JEU', 'Sort', '{\\rtf1 x}')"));
        QVERIFY(q.exec("INSERT INTO Personnages VALUES ('ARWEN', 'JEU', ''), ('ARWEN', 'X', '')"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    const QByteArray before = fileDigest(path("odd.mdb"));

    const Result<QString> result = copyCatalogueFile(path("odd.mdb"), path("new.mdb"));
    QVERIFY(!result.ok());
    QCOMPARE(reportOf(result),
             "Le catalogue «\u00A0" + QDir::toNativeSeparators(path("odd.mdb")) +
                 "\u00A0» n'a pas été copié dans «\u00A0" +
                 QDir::toNativeSeparators(path("new.mdb")) +
                 "\u00A0».\nLe personnage «\u00A0ARWEN\u00A0» y figure deux fois ; un "
                 "catalogue QUORV ne connaît chaque personnage qu'une fois.");
    QVERIFY(!QFile::exists(path("new.mdb")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"odd.mdb"});
    QCOMPARE(fileDigest(path("odd.mdb")), before);
}

void TestCatalogueCopy::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("newFileExists");

    QTest::newRow("copy to a new file")
        << QStringList{"--copy-catalogue", "old.mdb", "new.mdb"} << 0
        << "Catalogue «\u00A0{dir}/old.mdb\u00A0» copié dans «\u00A0{dir}/new.mdb\u00A0» : 3 "
           "sorts, 2 personnages.\n"
        << "" << true;
    QTest::newRow("missing source")
        << QStringList{"--copy-catalogue", "absent.mdb", "new.mdb"} << 1 << ""
        << "Le catalogue «\u00A0{dir}/absent.mdb\u00A0» n'a pas été copié dans "
           "«\u00A0{dir}/new.mdb\u00A0».\n"
           "Ce fichier n'existe pas.\n"
        << false;
    QTest::newRow("copy onto itself")
        << QStringList{"--copy-catalogue", "old.mdb", "old.mdb"} << 1 << ""
        << "Le catalogue «\u00A0{dir}/old.mdb\u00A0» n'a pas été copié dans "
           "«\u00A0{dir}/old.mdb\u00A0».\n"
           "C'est le même fichier.\n"
        << false;
    QTest::newRow("no destination") << QStringList{"--copy-catalogue", "old.mdb"} << 2 << ""
                                    << "Utilisation : quorv --copy-catalogue SOURCE "
                                       "DESTINATION\n"
                                    << false;
}

void TestCatalogueCopy::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, newFileExists);
    writeSample(path("old.mdb"));
    const QByteArray before = fileDigest(path("old.mdb"));

    QProcess quorv;
    quorv.setWorkingDirectory(m_dir->path());
    // No screen is needed: the copy runs without any window system.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    quorv.setProcessEnvironment(env);
    quorv.start(QStringLiteral(QUORV_PROGRAM), arguments);
    QVERIFY(quorv.waitForFinished(60000));
    const QString dir = QDir::toNativeSeparators(m_dir->path());
    QCOMPARE(QString::fromUtf8(quorv.readAllStandardError()), QString(err).replace("{dir}", dir));
    QCOMPARE(QString::fromUtf8(quorv.readAllStandardOutput()), QString(out).replace("{dir}", dir));
    QCOMPARE(quorv.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quorv.exitCode(), exitCode);
    QCOMPARE(QFile::exists(path("new.mdb")), newFileExists);
    QCOMPARE(fileDigest(path("old.mdb")), before);
}

void TestCatalogueCopy::addressSecretIsNeverShown_data()
{
    // Mistyped addresses holding a password: wherever they are named, only the
    // parts that read (scheme, server, port, base) are shown. The secret is
    // "Xyzzy" and "Plugh", in pieces when the address cuts it.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");

    QTest::newRow("password holding an at sign")
        << "postgresql://mj:Xyzzy@Plugh@serveur/grimoire" << "postgresql://serveur/grimoire";
    QTest::newRow("password holding a slash")
        << "postgresql://mj:Xyzzy/Plugh@serveur/grimoire" << "postgresql://serveur/grimoire";
    QTest::newRow("password holding a colon")
        << "postgresql://mj:Xyzzy:Plugh@serveur:5433/grimoire"
        << "postgresql://serveur:5433/grimoire";
    QTest::newRow("password as a parameter")
        << "postgresql://mj@serveur/grimoire?password=XyzzyPlugh"
        << "postgresql://serveur/grimoire";
    QTest::newRow("password after a hash")
        << "postgresql://mj@serveur/grimoire#XyzzyPlugh" << "postgresql://serveur/grimoire";
    QTest::newRow("password where the port goes")
        << "postgresql://serveur:XyzzyPlugh/grimoire" << "postgresql://serveur/grimoire";
    QTest::newRow("password and a port that does not read")
        << "postgresql://mj:XyzzyPlugh@serveur:54x/grimoire" << "postgresql://serveur/grimoire";
    QTest::newRow("password and an unclosed bracket")
        << "postgres://mj:XyzzyPlugh@[::1/grimoire" << "postgres:///grimoire";
    QTest::newRow("password and no base")
        << "postgresql://mj:XyzzyPlugh@serveur" << "postgresql://serveur";
    QTest::newRow("password in a parameter and a bad port")
        << "POSTGRESQL://serveur:99999/g?sslpassword=XyzzyPlugh" << "postgresql://serveur/g";
}

void TestCatalogueCopy::addressSecretIsNeverShown()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    auto secretIn = [](const QString &text) {
        return text.contains(QLatin1String("Xyzzy")) || text.contains(QLatin1String("Plugh"));
    };
    QCOMPARE(Catalogue::shownLocation(address), shown);

    Catalogue c;
    const Result<void> opened = c.open(address);
    QVERIFY(!opened);
    QVERIFY2(!secretIn(opened.message()), qPrintable(opened.message()));
    QVERIFY2(opened.message().contains(shown), qPrintable(opened.message()));

    writeSample(path("old.mdb"));
    const Result<QString> in = copyCatalogueFile(path("old.mdb"), address);
    QVERIFY(!in.ok());
    QVERIFY2(!secretIn(reportOf(in)), qPrintable(reportOf(in)));
    const Result<QString> out = copyCatalogueFile(address, path("new.mdb"));
    QVERIFY(!out.ok());
    QVERIFY2(!secretIn(reportOf(out)), qPrintable(reportOf(out)));
    QVERIFY(!QFile::exists(path("new.mdb")));

    // The program on the command line, both ways.
    for (const QStringList &arguments :
         {QStringList{"--copy-catalogue", path("old.mdb"), address},
          QStringList{"--copy-catalogue", address, path("new.mdb")}}) {
        QProcess quorv;
        quorv.start(QStringLiteral(QUORV_PROGRAM), arguments);
        QVERIFY(quorv.waitForFinished(60000));
        QCOMPARE(quorv.exitCode(), 1);
        const QString said = QString::fromUtf8(quorv.readAllStandardError() +
                                               quorv.readAllStandardOutput());
        QVERIFY2(!said.isEmpty() && !secretIn(said), qPrintable(said));
    }
    QVERIFY(!QFile::exists(path("new.mdb")));
}

QTEST_GUILESS_MAIN(TestCatalogueCopy)
#include "tst_catalogue_copy.moc"
