// The program's command line with a server: copying whole catalogues between a
// file and a server, both ways, and the server catalogue remembered between starts.
#include "richtext/rtf_bytes.h"
#include "store/access/catalogue_file_copy.h"
#include "store/catalogue.h"
#include "store/catalogue_copy.h"

#include "../support/pg_server.h"
#include "../support/result_testing.h"

#include <QProcess>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorv;
using testing::RawServerConnection;
using testing::ServerDatabase;

namespace
{

// Every record as one readable line, sorted: engines need not list them alike.
QStringList dump(Catalogue &c)
{
    QStringList lines;
    (void)c.readSpells([&](const SpellRecord &s) {
        lines << QStringLiteral("sort %1 [%2] [%3] [%4]")
                     .arg(s.num, 6, 10, QLatin1Char('0'))
                     .arg(s.game, s.name, s.description);
        return true;
    });
    (void)c.readCharacters([&](const CharacterRecord &ch) {
        lines << QStringLiteral("perso [%1] [%2] [%3]").arg(ch.name, ch.game, ch.chosen);
        return true;
    });
    lines.sort();
    return lines;
}

// The number the catalogue gives its next spell (the spell is taken back).
int nextNumber(Catalogue &c)
{
    const int num = c.addSpell(QStringLiteral("X"), QStringLiteral("x"), {}).valueOr(-1);
    (void)c.deleteSpell(num);
    return num;
}

} // namespace

class TestCatalogueCopyServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileToServerAndBack();
    void nonEmptyServerIsRefusedUntouched();
    void newSpellIsNumberedAfterTheHighestCopied_data();
    void newSpellIsNumberedAfterTheHighestCopied();
    void failureHalfWayLeavesTheServerEmpty();
    void commandLine_data();
    void commandLine();
    void programRemembersTheServer();

private:
    // A catalogue file of 10000 spells over a few games, numbers with gaps, texts
    // with quotes, backslashes, braces and accents, characters knowing spells.
    void writeLargeFile(const QString &file);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ServerDatabase> m_db;
};

void TestCatalogueCopyServer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The program indexes the catalogues it opens for the search: the test's own
    // changes keep that index with the codec's reader, as the program does.
    Catalogue::setDescriptionText(plainTextOfStoredRtf);
    QVERIFY2(testing::onServer(), "QUORV_TEST_PG names no server");
}

void TestCatalogueCopyServer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<ServerDatabase>();
    QVERIFY2(m_db->ok, qPrintable(m_db->error));
}

void TestCatalogueCopyServer::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TestCatalogueCopyServer::writeLargeFile(const QString &file)
{
    Catalogue c;
    QUORV_VERIFY_OK(c.open(file));
    QRandomGenerator random(12);
    const QStringList games{"L'ÉPÉE ET LA HACHE", "RÊVE DE DRAGON", "\"GUILLEMETS\" \\ {}"};
    QVERIFY(c.inTransaction([&]() -> Result<void> {
        for (int i = 0; i < 10003; ++i) {
            const QString name = QStringLiteral("Sort n°%1 d'«\u00A0essai\u00A0» \\%2 {%3}")
                                     .arg(i)
                                     .arg(random.bounded(1000))
                                     .arg(QChar(u'A' + i % 26));
            const QString rtf =
                QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 \\'e9t\\'e9 \"%1\"\\par\r\n}").arg(i);
            if (const Result<int> added = c.addSpell(games[i % 3], name, rtf); !added)
                return added.failure();
        }
        return {};
    }));
    // Three deleted spells: one known by a character, and the last one given.
    QVERIFY(c.deleteSpell(17));
    QVERIFY(c.deleteSpell(5000));
    QVERIFY(c.deleteSpell(10003));
    QVERIFY(c.addCharacter(QStringLiteral("GAËTAN L'ANCIEN"), games[0]));
    QVERIFY(c.setChosen(QStringLiteral("GAËTAN L'ANCIEN"), QStringLiteral("0001,0017,9999,")));
    QVERIFY(c.addCharacter(QStringLiteral("BÉRÉNICE"), games[1]));
    QCOMPARE(c.spellCount(), 10000);
}

void TestCatalogueCopyServer::fileToServerAndBack()
{
    const QString file = m_dir->filePath(QStringLiteral("quorv.mdb"));
    writeLargeFile(file);

    const Result<QString> there = copyCatalogueFile(file, m_db->url);
    QVERIFY2(there.ok(), qPrintable(reportOf(there)));
    Catalogue source;
    QVERIFY(source.open(file, Catalogue::OpenMode::ReadOnly));
    Catalogue server;
    QUORV_VERIFY_OK(server.open(m_db->url));
    QCOMPARE(
        reportOf(there),
        QStringLiteral("Catalogue «\u00A0%1\u00A0» copié dans «\u00A0%2\u00A0» : 10000 sorts, 2 "
                       "personnages.")
            .arg(file, server.path()));
    const QStringList expected = dump(source);
    QCOMPARE(expected.size(), 10002);
    QCOMPARE(dump(server), expected);
    // The characters keep their spells, and new numbers go after every one given.
    QCOMPARE(server.resolve({"0001", "0017", "9999"})->size(), 2);
    QCOMPARE(nextNumber(server), 10004);

    const QString back = m_dir->filePath(QStringLiteral("retour.mdb"));
    const Result<QString> returned = copyCatalogueFile(m_db->url, back);
    QVERIFY2(returned.ok(), qPrintable(reportOf(returned)));
    Catalogue copy;
    QVERIFY(copy.open(back));
    QCOMPARE(dump(copy), expected);
    // The file numbers after the server's last number, the test's own spell included.
    QCOMPARE(nextNumber(copy), 10005);
}

void TestCatalogueCopyServer::newSpellIsNumberedAfterTheHighestCopied_data()
{
    QTest::addColumn<int>("counter"); // the source file's own counter, set below its numbers
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("next");
    QTest::newRow("counter below the highest spell") << 1 << "" << 41;
    QTest::newRow("counter at nothing") << 0 << "" << 41;
    QTest::newRow("a character knows a number above every spell") << 2 << "0040,0090," << 91;
}

// A file's counter follows the numbers written into it, which hides a copy that
// forgets them; the server's sequence does not.
void TestCatalogueCopyServer::newSpellIsNumberedAfterTheHighestCopied()
{
    QFETCH(int, counter);
    QFETCH(QString, chosen);
    QFETCH(int, next);
    const QString file = m_dir->filePath(QStringLiteral("quorv.mdb"));
    {
        Catalogue c;
        QUORV_VERIFY_OK(c.open(file));
        QVERIFY(c.inTransaction([&]() -> Result<void> {
            for (int i = 1; i <= 40; ++i)
                if (const Result<int> added =
                        c.addSpell(QStringLiteral("JEU"), QStringLiteral("Sort %1").arg(i), {});
                    !added)
                    return added.failure();
            return {};
        }));
        QVERIFY(c.addCharacter(QStringLiteral("ALDO"), QStringLiteral("JEU")));
        if (!chosen.isEmpty())
            QVERIFY(c.setChosen(QStringLiteral("ALDO"), chosen));
        QSqlQuery lower(c.database());
        QVERIFY(lower.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = "
                                          "'Quorv'")
                               .arg(counter)));
        QCOMPARE(c.highestNumberGiven(), counter);
    }
    const Result<QString> there = copyCatalogueFile(file, m_db->url);
    QVERIFY2(there.ok(), qPrintable(reportOf(there)));
    Catalogue server;
    QUORV_VERIFY_OK(server.open(m_db->url));
    QCOMPARE(nextNumber(server), next);
}

void TestCatalogueCopyServer::nonEmptyServerIsRefusedUntouched()
{
    const QString file = m_dir->filePath(QStringLiteral("quorv.mdb"));
    {
        Catalogue c;
        QVERIFY(c.open(file));
        QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("a"), {}));
    }
    Catalogue server;
    QVERIFY(server.open(m_db->url));
    QVERIFY(server.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("B")));

    const Result<QString> result = copyCatalogueFile(file, m_db->url);
    QVERIFY(!result.ok());
    QCOMPARE(reportOf(result),
             QStringLiteral(
                 "Le catalogue «\u00A0%1\u00A0» n'a pas été copié dans «\u00A0%2\u00A0».\n"
                 "Le catalogue «\u00A0%2\u00A0» n'est pas vide : un catalogue n'est copié que "
                 "dans un catalogue vide, pour que rien n'y soit mêlé ni écrasé.")
                 .arg(file, server.path()));
    QCOMPARE(dump(server), QStringList{"perso [ARWEN] [B] []"});
}

void TestCatalogueCopyServer::failureHalfWayLeavesTheServerEmpty()
{
    const QString file = m_dir->filePath(QStringLiteral("quorv.mdb"));
    writeLargeFile(file);
    {
        Catalogue server;
        QVERIFY(server.open(m_db->url));
        // The server refuses the characters, after every spell went in.
        QVERIFY(testing::refuseChanges(server.database(), QStringLiteral("Personnages"),
                                       QStringLiteral("INSERT")));
    }
    const Result<QString> result = copyCatalogueFile(file, m_db->url);
    QVERIFY(!result.ok());
    QVERIFY2(reportOf(result).contains(QStringLiteral("refusé par le test")),
             qPrintable(reportOf(result)));
    Catalogue server;
    QVERIFY(server.open(m_db->url));
    QCOMPARE(server.spellCount(), 0);
    QVERIFY(server.characters()->isEmpty());
}

void TestCatalogueCopyServer::commandLine_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("file to server") << true;
    QTest::newRow("server to file") << false;
}

void TestCatalogueCopyServer::commandLine()
{
    QFETCH(bool, toServer);
    const QString file = m_dir->filePath(QStringLiteral("quorv.mdb"));
    const QString server = m_db->url;
    {
        Catalogue c;
        QVERIFY(c.open(toServer ? file : server));
        QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("a"), {}));
        QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("A")));
    }
    QProcess quorv;
    quorv.start(
        QStringLiteral(QUORV_PROGRAM),
        {QStringLiteral("--copy-catalogue"), toServer ? file : server, toServer ? server : file});
    QVERIFY(quorv.waitForFinished(60000));
    const QString out = QString::fromUtf8(quorv.readAllStandardOutput());
    QCOMPARE(quorv.exitCode(), 0);
    Catalogue shown;
    QVERIFY(shown.open(server));
    const QString from = toServer ? file : shown.path();
    const QString to = toServer ? shown.path() : file;
    QCOMPARE(out,
             QStringLiteral(
                 "Catalogue «\u00A0%1\u00A0» copié dans «\u00A0%2\u00A0» : 1 sort, 1 personnage.\n")
                 .arg(from, to));
}

void TestCatalogueCopyServer::programRemembersTheServer()
{
    // The program's settings go in the test's folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&](const QStringList &arguments) {
        QProcess quorv;
        quorv.setProcessEnvironment(env);
        quorv.start(QStringLiteral(QUORV_PROGRAM),
                    arguments + QStringList{QStringLiteral("--exit-after-start")});
        return quorv.waitForFinished(60000) && quorv.exitStatus() == QProcess::NormalExit &&
               quorv.exitCode() == 0;
    };
    QVERIFY(start({QStringLiteral("--catalogue"), m_db->url}));
    QFile settings(m_dir->filePath(QStringLiteral("config/quorv/quorv.conf")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(settings.readAll());
    QVERIFY2(text.contains(m_db->url), qPrintable(text));
    settings.close();
    {
        // The program created the catalogue there; a spell shows it is that one.
        Catalogue c;
        QVERIFY(c.open(m_db->url));
        QVERIFY(c.addSpell(QStringLiteral("A"), QStringLiteral("a"), {}));
    }
    // The next start opens it without the option.
    QVERIFY(start({}));
    Catalogue c;
    QVERIFY(c.open(m_db->url));
    QCOMPARE(c.games(), QStringList{"A"});
    // Naming a file goes back to files.
    QVERIFY(start({QStringLiteral("--catalogue"), m_dir->filePath(QStringLiteral("q.mdb"))}));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(settings.readAll()).contains(QStringLiteral("postgresql")));
}

QTEST_GUILESS_MAIN(TestCatalogueCopyServer)
#include "tst_catalogue_copy_server.moc"
