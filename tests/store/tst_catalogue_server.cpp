// What is particular to a catalogue on a PostgreSQL server: its address, the
// schema it receives, the databases it refuses, the server's absence, the password,
// and other users working on the same catalogue at the same time.
#include "store/catalogue.h"
#include "store/server/server.h"

#include "../support/pg_server.h"
#include "../support/result_testing.h"

#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace quorv;
using testing::lingerCharacterChanges;
using testing::RawServerConnection;
using testing::ServerDatabase;
using testing::waitForSession;

namespace
{

QStringList column(RawServerConnection &raw, const QString &statement)
{
    QSqlQuery q(raw.db);
    QStringList values;
    if (!q.exec(statement))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next())
        values.append(q.value(0).toString());
    return values;
}

} // namespace

class TestCatalogueServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void addressesAreReadSafely_data();
    void addressesAreReadSafely();
    void firstConnectionCreatesTablesAndIndexes();
    void existingCatalogueIsOpenedAsItIs();
    void databaseWithOtherTablesIsRefusedUntouched();
    void lookalikeTablesAreRefusedUntouched_data();
    void lookalikeTablesAreRefusedUntouched();
    void unreachableServerIsNamedWithTheCause_data();
    void unreachableServerIsNamedWithTheCause();
    void passwordComesFromTheUsersOwnFiles();
    void anotherUsersLockIsWaitedForBriefly();
    void gameRenamedWhileAnotherUserAddsASpell();
    void serverStoppedInTheMiddleOfAGameRename();
    void serverRestartedWhileIdleIsConnectedToAgain();

private:
    QString m_server;
};

void TestCatalogueServer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(testing::onServer(), "QUORV_TEST_PG names no server");
    m_server = testing::serverUrlIn(testing::serverFolder());
    QVERIFY(!m_server.isEmpty());
}

void TestCatalogueServer::addressesAreReadSafely_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    QTest::newRow("full address") << "postgresql://mj@serveur.local:5433/grimoire"
                                  << "mj"
                                  << "serveur.local" << 5433 << "grimoire"
                                  << "";
    QTest::newRow("short scheme, default port") << "postgres://mj@serveur/grimoire"
                                                << "mj"
                                                << "serveur" << 0 << "grimoire"
                                                << "";
    QTest::newRow("no user") << "postgresql://serveur:5432/grimoire"
                             << ""
                             << "serveur" << 5432 << "grimoire"
                             << "";
    QTest::newRow("socket folder written with %2F")
        << "postgresql://mj@%2Fvar%2Frun%2Fpostgresql:5432/grimoire"
        << "mj"
        << "/var/run/postgresql" << 5432 << "grimoire"
        << "";
    QTest::newRow("IPv6 host") << "postgresql://mj@[::1]:5432/grimoire"
                               << "mj"
                               << "::1" << 5432 << "grimoire"
                               << "";
    QTest::newRow("accents and spaces encoded") << "postgresql://ma%C3%AEtre@h/la%20base"
                                                << "maître"
                                                << "h" << 0 << "la base"
                                                << "";
    QTest::newRow("quotes in names stay plain text") << "postgresql://o'hara@h/a'b%20c=d"
                                                     << "o'hara"
                                                     << "h" << 0 << "a'b c=d"
                                                     << "";
    QTest::newRow("password in the address is refused")
        << "postgresql://mj:secret@serveur/grimoire"
        << ""
        << "" << 0 << ""
        << "un mot de passe ne s'écrit pas dans l'adresse ; mettez-le dans le fichier de mots "
           "de passe de PostgreSQL (~/.pgpass) ou dans la variable PGPASSWORD";
    QTest::newRow("no database") << "postgresql://mj@serveur:5432"
                                 << ""
                                 << "" << 0 << ""
                                 << "l'adresse ne nomme pas de base de données "
                                    "(postgresql://utilisateur@serveur:port/base)";
    QTest::newRow("empty database") << "postgresql://mj@serveur/"
                                    << ""
                                    << "" << 0 << ""
                                    << "l'adresse ne nomme pas de base de données "
                                       "(postgresql://utilisateur@serveur:port/base)";
    QTest::newRow("port not a number") << "postgresql://mj@serveur:54x/g"
                                       << ""
                                       << "" << 0 << ""
                                       << "le port de l'adresse n'est pas un numéro de port (de 1 à 65535)";
    QTest::newRow("port out of range") << "postgresql://mj@serveur:70000/g"
                                       << ""
                                       << "" << 0 << ""
                                       << "le port de l'adresse n'est pas un numéro de port (de 1 à 65535)";
    QTest::newRow("parameters refused")
        << "postgresql://mj@serveur/g?sslmode=disable"
        << ""
        << "" << 0 << ""
        << "l'adresse ne prend pas de paramètres après «\u00A0?\u00A0»";
    QTest::newRow("control character refused") << "postgresql://mj@serveur/g%0Ahost=ailleurs"
                                               << ""
                                               << "" << 0 << ""
                                               << "l'adresse contient des caractères de contrôle";
}

void TestCatalogueServer::addressesAreReadSafely()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, refusal);

    QVERIFY(Catalogue::isServerLocation(text));
    const Result<server::Address> a = server::parseAddress(text);
    const QString why = failureOf(a);
    if (!refusal.isEmpty()) {
        QVERIFY(!a);
        QCOMPARE(why, refusal);
        // The store says the same, naming the address without what followed "user:".
        Catalogue c;
        const Result<void> opened = c.open(text);
        QVERIFY(!opened);
        QVERIFY2(opened.message().endsWith(QStringLiteral(" : ") + refusal + QLatin1Char('.')),
                 qPrintable(opened.message()));
        QVERIFY(!opened.message().contains(QStringLiteral("secret")));
        return;
    }
    QVERIFY2(a, qPrintable(why));
    QCOMPARE(a->user, user);
    QCOMPARE(a->host, host);
    QCOMPARE(a->port, port);
    QCOMPARE(a->database, database);
}

void TestCatalogueServer::firstConnectionCreatesTablesAndIndexes()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    Catalogue c;
    QUORV_VERIFY_OK(c.open(db.url));
    QVERIFY(c.path().startsWith(QStringLiteral("postgresql://postgres@/tmp/")));
    QVERIFY(c.path().endsWith(QLatin1Char('/') + db.name));

    RawServerConnection raw(db.url, QStringLiteral("look"));
    QCOMPARE(column(raw, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                        "'public' ORDER BY 1")),
             (QStringList{"journal", "personnages", "quorv"}));
    QCOMPARE(column(raw, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                        "'public' AND indexname IN ('num', 'jeu', 'perso') "
                                        "ORDER BY 1")),
             (QStringList{"jeu", "num", "perso"}));
    // Character names are unique, as in the file.
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    QVERIFY(!c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("H")));
}

void TestCatalogueServer::existingCatalogueIsOpenedAsItIs()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    int num = 0;
    {
        Catalogue c;
        QVERIFY(c.open(db.url));
        num = c.addSpell(QStringLiteral("G"), QStringLiteral("Éclair"), QStringLiteral("{\\rtf1 }"))
                  .valueOr(0);
        QVERIFY(num > 0);
    }
    Catalogue again;
    QUORV_VERIFY_OK(again.open(db.url));
    QCOMPARE(again.spellsOfGame(QStringLiteral("G")), (QList<SpellRef>{{num, "Éclair"}}));
    // Numbering goes on from where it was.
    QVERIFY(*again.addSpell(QStringLiteral("G"), QStringLiteral("b"), QStringLiteral("{}")) > num);
}

void TestCatalogueServer::databaseWithOtherTablesIsRefusedUntouched()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    {
        RawServerConnection raw(db.url, QStringLiteral("other"));
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE clients (id integer, nom text)")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO clients VALUES (1, 'Dupont')")));
    }
    Catalogue c;
    const Result<void> opened = c.open(db.url);
    QVERIFY(!opened);
    QVERIFY(!c.isOpen());
    QCOMPARE(
        opened.message(),
        QStringLiteral("Impossible d'ouvrir le catalogue «\u00A0%1\u00A0» : cette base de données "
                       "contient d'autres tables, ce n'est pas un catalogue QUORV (les "
                       "tables Quorv et Personnages n'y sont pas telles que QUORV les "
                       "attend) ; elle n'a pas été modifiée.")
            .arg(c.path()));
    RawServerConnection raw(db.url, QStringLiteral("look"));
    QCOMPARE(column(raw, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = "
                                        "'public' ORDER BY 1")),
             QStringList{"clients"});
    QCOMPARE(raw.value(QStringLiteral("SELECT nom FROM clients")).toString(),
             QStringLiteral("Dupont"));
}

void TestCatalogueServer::lookalikeTablesAreRefusedUntouched_data()
{
    // Tables of the catalogue's names that the statements would fail on later,
    // in the server's English: refused at once, in French, nothing written.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("named");

    const QString quorv = QStringLiteral(
        "CREATE TABLE quorv (num integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
        "jeu text NOT NULL DEFAULT '', nom text NOT NULL DEFAULT '', "
        "description text NOT NULL DEFAULT '')");
    const QString personnages = QStringLiteral(
        "CREATE TABLE personnages (perso text NOT NULL, jeu text NOT NULL DEFAULT '', "
        "choisis text NOT NULL DEFAULT '')");
    QTest::newRow("spells as a view")
        << QStringList{"CREATE TABLE t (num integer, jeu text, nom text, description text)",
                       "CREATE VIEW quorv AS SELECT * FROM t", personnages}
        << "« Quorv » y est une vue, pas une table";
    QTest::newRow("characters as a foreign table")
        << QStringList{quorv, "CREATE FOREIGN DATA WRAPPER ailleurs",
                       "CREATE SERVER loin FOREIGN DATA WRAPPER ailleurs",
                       "CREATE FOREIGN TABLE personnages (perso text, jeu text, choisis text) "
                       "SERVER loin"}
        << "« Personnages » y est une table étrangère";
    QTest::newRow("spell numbers as text")
        << QStringList{"CREATE TABLE quorv (num text, jeu text, nom text, description text)",
                       personnages}
        << "la colonne « num » de la table « Quorv » est de type text";
    QTest::newRow("spell numbers that do not number themselves")
        << QStringList{"CREATE TABLE quorv (num integer, jeu text, nom text, description text)",
                       personnages}
        << "la colonne « num » de la table « Quorv » est de type integer, "
           "et non un nombre entier qui se numérote lui-même";
    QTest::newRow("names as numbers")
        << QStringList{quorv, "CREATE TABLE personnages (perso integer, jeu text, choisis text)"}
        << "la colonne « perso » de la table « Personnages » est de type "
           "integer";
    QTest::newRow("an extra column every record must fill")
        << QStringList{quorv, personnages,
                       "ALTER TABLE personnages ADD COLUMN niveau integer NOT NULL"}
        << "la table « Personnages » y a une colonne obligatoire « niveau » "
           "que QUORV ne connaît pas";
}

void TestCatalogueServer::lookalikeTablesAreRefusedUntouched()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, named);
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    const QString look = QStringLiteral(
        "SELECT c.relname || ':' || c.relkind FROM pg_class c JOIN pg_namespace n ON "
        "n.oid = c.relnamespace WHERE n.nspname = 'public' ORDER BY 1");
    QStringList before;
    {
        RawServerConnection raw(db.url, QStringLiteral("setup"));
        for (const QString &statement : setup)
            QVERIFY2(raw.exec(statement), qPrintable(statement));
        before = column(raw, look);
    }
    for (const auto mode : {Catalogue::OpenMode::ReadWrite, Catalogue::OpenMode::ReadOnly}) {
        Catalogue c;
        const Result<void> opened = c.open(db.url, mode);
        QVERIFY(!opened);
        QVERIFY(!c.isOpen());
        QVERIFY2(opened.message().contains(named), qPrintable(opened.message()));
        QVERIFY2(opened.message().endsWith(QStringLiteral("; elle n'a pas été modifiée.")),
                 qPrintable(opened.message()));
    }
    RawServerConnection raw(db.url, QStringLiteral("look"));
    QCOMPARE(column(raw, look), before);
}

void TestCatalogueServer::unreachableServerIsNamedWithTheCause_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("cause");

    QTest::newRow("no server in that socket folder")
        << "postgresql://postgres@%2Ftmp%2Fquorv-nobody-here:5432/grimoire"
        << "aucun serveur ne répond à cette adresse : il est arrêté ou l'adresse est fausse";
    // Port 1 is reserved: nothing listens there.
    QTest::newRow("nothing listens on that port")
        << QStringLiteral("postgresql://postgres@127.0.0.1:1/grimoire")
        << "aucun serveur ne répond à cette adresse : il est arrêté ou l'adresse est fausse";
    QTest::newRow("unknown host name")
        << "postgresql://postgres@serveur-inexistant.invalid/grimoire"
        << "ce nom de serveur est inconnu";
    QTest::newRow("no such database") << m_server + QStringLiteral("nulle_part")
                                      << "cette base de données n'existe pas sur le serveur";
    QString unknownUser = m_server;
    unknownUser.replace(QStringLiteral("//postgres@"), QStringLiteral("//inconnu@"));
    QTest::newRow("unknown user") << unknownUser + QStringLiteral("postgres")
                                  << "cet utilisateur est inconnu du serveur";
}

void TestCatalogueServer::unreachableServerIsNamedWithTheCause()
{
    QFETCH(QString, address);
    QFETCH(QString, cause);
    Catalogue c;
    const Result<void> opened = c.open(address);
    QVERIFY(!opened);
    QVERIFY(!c.isOpen());
    // The cause in French alone: the client library's English stays out of the message.
    QCOMPARE(opened.message(),
             QStringLiteral("Impossible d'ouvrir le catalogue «\u00A0%1\u00A0» : %2.")
                 .arg(c.path(), cause));
    QVERIFY(!opened.failure().cause.isEmpty());
}

void TestCatalogueServer::passwordComesFromTheUsersOwnFiles()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    {
        RawServerConnection admin(db.url, QStringLiteral("admin"));
        admin.exec(QStringLiteral("DROP ROLE IF EXISTS quorv_mdp"));
        QVERIFY2(admin.exec(QStringLiteral("CREATE ROLE quorv_mdp LOGIN PASSWORD 'sésame'")),
                 qPrintable(admin.error));
        QVERIFY(admin.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO quorv_mdp").arg(db.name)));
        QVERIFY(admin.exec(QStringLiteral("ALTER SCHEMA public OWNER TO quorv_mdp")));
    }
    QString address = db.url;
    address.replace(QStringLiteral("//postgres@"), QStringLiteral("//quorv_mdp@"));
    QTemporaryDir home;
    const QString passFile = home.filePath(QStringLiteral("pgpass"));
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    qunsetenv("PGPASSWORD");

    {
        Catalogue c;
        const Result<void> opened = c.open(address);
        QVERIFY(!opened);
        QVERIFY2(opened.message().startsWith(
                     QStringLiteral(
                         "Impossible d'ouvrir le catalogue «\u00A0%1\u00A0» : le serveur demande "
                         "un mot de passe : mettez-le dans le fichier de mots de passe "
                         "de PostgreSQL (~/.pgpass) ou dans la variable PGPASSWORD.")
                         .arg(c.path())),
                 qPrintable(opened.message()));
    }
    {
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("*:*:*:quorv_mdp:faux\n").toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        Catalogue c;
        const Result<void> opened = c.open(address);
        QVERIFY(!opened);
        QVERIFY2(opened.message().contains(QStringLiteral(" : le serveur refuse le mot de passe")),
                 qPrintable(opened.message()));
    }
    {
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("*:*:*:quorv_mdp:sésame\n").toUtf8());
        f.close();
        Catalogue c;
        QUORV_VERIFY_OK(c.open(address));
        QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    }
    qunsetenv("PGPASSFILE");
    qputenv("PGPASSWORD", QStringLiteral("sésame").toUtf8());
    {
        Catalogue c;
        QUORV_VERIFY_OK(c.open(address));
        QCOMPARE(c.characters()->size(), 1);
    }
    qunsetenv("PGPASSWORD");
    RawServerConnection admin(m_server + QStringLiteral("postgres"), QStringLiteral("admin2"));
    QVERIFY(admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(db.name)));
    QVERIFY(admin.exec(QStringLiteral("DROP ROLE quorv_mdp")));
}

void TestCatalogueServer::anotherUsersLockIsWaitedForBriefly()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    Catalogue c;
    QVERIFY(c.open(db.url));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));
    RawServerConnection other(db.url, QStringLiteral("other-user"));
    QVERIFY(other.exec(QStringLiteral("BEGIN")));
    QVERIFY(other.exec(QStringLiteral("SELECT * FROM Personnages FOR UPDATE")));
    // Another program holds the record: the write gives up after a few seconds.
    const Result<void> set = c.setChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,"));
    QVERIFY(!set);
    QVERIFY2(set.message().startsWith(
                 QStringLiteral("Le catalogue «\u00A0%1\u00A0» : un autre utilisateur modifie ces "
                                "enregistrements ; réessayez dans un instant.")
                     .arg(c.path())),
             qPrintable(set.message()));
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QUORV_VERIFY_OK(c.setChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,")));
}

void TestCatalogueServer::gameRenamedWhileAnotherUserAddsASpell()
{
    ServerDatabase db;
    QVERIFY2(db.ok, qPrintable(db.error));
    {
        Catalogue c;
        QVERIFY(c.open(db.url));
        QVERIFY(c.addSpell(QStringLiteral("ANCIEN"), QStringLiteral("a"), QStringLiteral("{}")));
        QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("ANCIEN")));
    }
    // Another user is adding a spell to the game and has not finished yet.
    RawServerConnection adder(db.url, QStringLiteral("adder"));
    QVERIFY(adder.exec(QStringLiteral("BEGIN")));
    QVERIFY(adder.exec(QStringLiteral(
        "INSERT INTO Quorv (Jeu, Nom, Description) VALUES ('ANCIEN', 'ajouté', '{}')")));

    std::atomic<bool> renamed = false;
    QString error;
    std::thread renamer([&] {
        Catalogue c;
        if (const Result<void> opened = c.open(db.url); !opened) {
            error = opened.message();
            return;
        }
        const Result<void> done = c.renameGame(QStringLiteral("ANCIEN"), QStringLiteral("NOUVEAU"));
        renamed = done.ok();
        error = failureOf(done);
    });
    // The rename waits for the addition to end, rather than missing its spell.
    const bool waited = waitForSession(
        db.url, QStringLiteral("wait_event_type = 'Lock' AND datname = '%1'").arg(db.name));
    QVERIFY(adder.exec(QStringLiteral("COMMIT")));
    renamer.join();
    QVERIFY(waited);
    QVERIFY2(renamed, qPrintable(error));

    Catalogue c;
    QVERIFY(c.open(db.url));
    QCOMPARE(c.games(), QStringList{"NOUVEAU"});
    QCOMPARE(c.spellsOfGame(QStringLiteral("NOUVEAU"))->size(), 2);
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"ARWEN", "NOUVEAU"}}));
}

void TestCatalogueServer::serverStoppedInTheMiddleOfAGameRename()
{
    testing::PrivateServer own;
    QVERIFY2(own.ok, qPrintable(own.output));
    const QString url = own.url() + QStringLiteral("postgres");
    Catalogue c;
    QUORV_VERIFY_OK(c.open(url));
    QVERIFY(c.addSpell(QStringLiteral("ANCIEN"), QStringLiteral("a"), QStringLiteral("{}")));
    QVERIFY(c.addSpell(QStringLiteral("ANCIEN"), QStringLiteral("b"), QStringLiteral("{}")));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("ANCIEN")));
    // The characters' half of the rename lingers, so that the server can go
    // down once the spells' half is done.
    QVERIFY(lingerCharacterChanges(url));
    std::atomic<bool> halted = false;
    std::thread stopper([&] {
        if (waitForSession(url, QStringLiteral("wait_event = 'PgSleep'")))
            halted = own.halt();
    });
    const Result<void> renamed = c.renameGame(QStringLiteral("ANCIEN"), QStringLiteral("NOUVEAU"));
    stopper.join();
    QVERIFY2(halted, qPrintable(own.output));
    QVERIFY(!renamed);
    QVERIFY2(
        renamed.message().startsWith(
            QStringLiteral("Le catalogue «\u00A0%1\u00A0» : la connexion au serveur est perdue.")
                .arg(c.path())),
        qPrintable(renamed.message()));

    // While the server is down, every operation says so and nothing waits long.
    const Result<QStringList> whileDown = c.games();
    QVERIFY(!whileDown);
    QVERIFY2(whileDown.message().contains(
                 QStringLiteral(" : aucun serveur ne répond à cette adresse : il est arrêté")),
             qPrintable(whileDown.message()));

    // Back up: the same catalogue goes on, and nothing of the rename was written.
    QVERIFY2(own.resume(), qPrintable(own.output));
    const Result<QStringList> games = c.games();
    QVERIFY2(games.ok(), qPrintable(failureOf(games)));
    QCOMPARE(games, QStringList{"ANCIEN"});
    QCOMPARE(c.spellsOfGame(QStringLiteral("ANCIEN"))->size(), 2);
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"ARWEN", "ANCIEN"}}));
}

void TestCatalogueServer::serverRestartedWhileIdleIsConnectedToAgain()
{
    testing::PrivateServer own;
    QVERIFY2(own.ok, qPrintable(own.output));
    const QString url = own.url() + QStringLiteral("postgres");
    Catalogue c;
    QUORV_VERIFY_OK(c.open(url));
    QVERIFY(c.addSpell(QStringLiteral("G"), QStringLiteral("a"), QStringLiteral("{}")));
    QVERIFY(c.addCharacter(QStringLiteral("ARWEN"), QStringLiteral("G")));

    // A read finds the connection gone: it connects again and reads, unnoticed.
    QVERIFY2(own.halt() && own.resume(), qPrintable(own.output));
    const Result<QStringList> games = c.games();
    QCOMPARE(games, QStringList{"G"});
    QVERIFY2(games.ok(), qPrintable(failureOf(games)));

    // So does a change of a whole game, which had not begun.
    QVERIFY2(own.halt() && own.resume(), qPrintable(own.output));
    QUORV_VERIFY_OK(c.renameGame(QStringLiteral("G"), QStringLiteral("H")));
    QCOMPARE(c.characters(), (QList<CharacterRef>{{"ARWEN", "H"}}));

    // So does a single change: it runs in a transaction whose beginning found the
    // connection gone, so it had not been sent and is made once on the new connection.
    QVERIFY2(own.halt() && own.resume(), qPrintable(own.output));
    QUORV_VERIFY_OK(c.setChosen(QStringLiteral("ARWEN"), QStringLiteral("0001,")));
    QCOMPARE(c.chosenOf(QStringLiteral("ARWEN")), QStringLiteral("0001,"));
    QUORV_VERIFY_OK(c.addCharacter(QStringLiteral("BORIS"), QStringLiteral("H")));
    QCOMPARE(c.characters()->size(), 2);
}

QTEST_GUILESS_MAIN(TestCatalogueServer)
#include "tst_catalogue_server.moc"
