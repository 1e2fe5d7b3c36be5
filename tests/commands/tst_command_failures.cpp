// The catalogue refusing a change, or a read, in the middle of a command: the
// user sees the engine's message, the file and the window stay consistent, and no
// later change can write over what a character knows.

#include "scripted_doubles.h"
#include "command_scene.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace quorv;
using namespace quorv::testing;

namespace
{

using Kind = ScriptedDialogs::Kind;

// Another program's connection to the same catalogue file.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        opened = db.open();
    }
    ~OtherProgram()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &text)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        return q.exec(text);
    }

    const QString name = QStringLiteral("other-program");
    bool opened = false;
};

// Queues answer for the input box, when the command asks for a name, and Oui for
// its question.
void answerEverything(CommandScene &s, const QString &answer)
{
    if (!answer.isEmpty())
        s.dialogs.inputAnswers.enqueue(answer);
    s.dialogs.questionAnswers.enqueue(true);
}

} // namespace

class TestCommandFailures : public QObject
{
    Q_OBJECT
private slots:
    void loadOnLockedCatalogue();
    void refusedChange_data();
    void refusedChange();
    void gameRenameIsAllOrNothing();
    void lockedCatalogueRead_data();
    void lockedCatalogueRead();
    void commandOnLockedCatalogue_data();
    void commandOnLockedCatalogue();
};

void TestCommandFailures::loadOnLockedCatalogue()
{
    CommandScene s;
    OtherProgram other(s.data.catalogue.path());
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    fQUORV &f = s.show();
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    // Both refills say why they failed; nothing is current.
    QCOMPARE(s.dialogs.shown.size(), 2);
    for (const ScriptedDialogs::Box &box : s.dialogs.shown) {
        QCOMPARE(box.kind, Kind::Error);
        QCOMPARE(box.title, QStringLiteral("QUORV"));
        QVERIFY2(box.text.contains(QStringLiteral("verrouillé")), qPrintable(box.text));
    }
    QCOMPARE(ui(f).L[0]->text(), QString());
    QCOMPARE(ui(f).L[1]->text(), QString());
    // The next refill lists what is stored.
    s.dialogs.shown.clear();
    s.dialogs.inputAnswers.enqueue(QStringLiteral("orcs"));
    s.press(0);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.names(0), (QStringList{Dragons, QStringLiteral("ORCS"), Reve}));
}

void TestCommandFailures::refusedChange_data()
{
    QTest::addColumn<QString>("refused"); // the statement the catalogue refuses
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer"); // input box; a question is answered Oui
    QTest::addColumn<QString>("title");
    QTest::newRow("new game") << "INSERT ON Quorv" << 0 << "orcs"
                              << "Nouveau Jeu";
    QTest::newRow("new character") << "INSERT ON Personnages" << 3 << "zoé"
                                   << "Nouveau Perso de DRAGONS";
    QTest::newRow("game rename, first half") << "UPDATE ON Quorv" << 1 << "wyvernes"
                                             << "Modification Jeu";
    QTest::newRow("game rename, second half") << "UPDATE ON Personnages" << 1 << "wyvernes"
                                              << "Modification Jeu";
    QTest::newRow("character rename") << "UPDATE ON Personnages" << 4 << "aldo ii"
                                      << "Modification Perso";
    QTest::newRow("game deletion, first half") << "DELETE ON Quorv" << 2 << ""
                                               << "Suppression Jeu";
    QTest::newRow("game deletion, second half") << "DELETE ON Personnages" << 2 << ""
                                                << "Suppression Jeu";
    QTest::newRow("character deletion") << "DELETE ON Personnages" << 5 << ""
                                        << "Suppression Perso";
    QTest::newRow("spell deletion") << "DELETE ON Quorv" << 8 << ""
                                    << "Suppression Sort";
}

void TestCommandFailures::refusedChange()
{
    QFETCH(QString, refused);
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    CommandScene s;
    fQUORV &f = s.showAldo();
    s.selectSpell(QStringLiteral("Soins"));
    const CommandScene::State before = s.state();
    QSqlQuery trigger(s.data.catalogue.database());
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE ") + refused +
                         QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'écriture refusée'); END")));
    answerEverything(s, answer);
    s.press(button);
    const ScriptedDialogs::Box asked = s.dialogs.shown.takeFirst();
    QCOMPARE(asked.kind, answer.isEmpty() ? Kind::Question : Kind::Input);
    const ScriptedDialogs::Box box = s.onlyBox();
    QCOMPARE(box.kind, Kind::Error);
    QCOMPARE(box.title, title);
    QVERIFY2(box.text.startsWith(QStringLiteral("Le catalogue «\u00A0")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("écriture refusée")), qPrintable(box.text));
    // Nothing was written, half a change included; the window shows what it showed.
    s.expectUnchanged(before);

    // The program goes on: once the catalogue accepts, the same command works.
    QVERIFY(trigger.exec(QStringLiteral("DROP TRIGGER refuse")));
    answerEverything(s, answer);
    if (button == 8)
        s.selectSpell(QStringLiteral("Soins"));
    s.press(button);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QVERIFY(s.records() != before.records);
    QVERIFY(f.isVisible());
}

void TestCommandFailures::gameRenameIsAllOrNothing()
{
    // The characters' half fails after the spells' half has run: the spells keep
    // their game too.
    CommandScene s;
    fQUORV &f = s.showAldo();
    QSqlQuery trigger(s.data.catalogue.database());
    QVERIFY(
        trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Jeu ON Personnages "
                                    "WHEN (SELECT count(*) FROM Quorv WHERE Jeu = 'WYVERNES') = 3 "
                                    "BEGIN SELECT RAISE(ABORT, 'écriture refusée'); END")));
    s.dialogs.inputAnswers.enqueue(QStringLiteral("wyvernes"));
    s.press(1);
    QCOMPARE(s.dialogs.shown.size(), 2);
    QCOMPARE(s.dialogs.shown[1].kind, Kind::Error);
    QVERIFY(s.dialogs.shown[1].text.contains(QStringLiteral("écriture refusée")));
    QCOMPARE(s.data.catalogue.spellsOfGame(Dragons)->size(), 3);
    QCOMPARE(s.data.catalogue.spellsOfGame(QStringLiteral("WYVERNES"))->size(), 0);
    QCOMPARE(s.data.catalogue.games(), (QStringList{Dragons, Reve}));
    QCOMPARE(ui(f).L[0]->text(), Dragons);
}

void TestCommandFailures::lockedCatalogueRead_data()
{
    QTest::addColumn<QString>("before"); // chosen before the lock: a game, or a character
    QTest::addColumn<int>("list");       // then, while locked, a click in LM(list)
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("game"); // current afterwards
    QTest::newRow("known spells of a character of the current game")
        << "game" << 1 << "ALDO" << Dragons;
    QTest::newRow("character of another game") << "RÊVE" << 1 << "ALDO"
                                               << "";
    QTest::newRow("game chosen while a character is current") << "CÉLIA" << 0 << Dragons << "";
}

void TestCommandFailures::lockedCatalogueRead()
{
    QFETCH(QString, before);
    QFETCH(int, list);
    QFETCH(QString, item);
    QFETCH(QString, game);
    CommandScene s;
    fQUORV &f = s.show();
    if (before == QLatin1String("game"))
        s.click(0, Dragons);
    else if (before == Reve)
        s.click(0, Reve);
    else
        s.click(1, before);
    const QStringList records = s.records();

    {
        OtherProgram other(s.data.catalogue.path());
        QVERIFY(other.opened);
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        s.click(list, item);
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    const QList<ScriptedDialogs::Box> afterRead = s.dialogs.shown;
    s.dialogs.shown.clear();

    // With the catalogue free again, no double click can write over what ALDO knows.
    for (int i = 0; i < 2; ++i) {
        SpellList *ls = ui(f).LS[i];
        for (int row = 0; row < ls->count(); ++row)
            QTest::mouseDClick(ls->viewport(), Qt::LeftButton, {},
                               ls->rowRect(row).center());
        QTest::mouseDClick(ls->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    }
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), s.padded("Boule de feu") + s.padded("Soins"));
    QCOMPARE(s.records(), records);
    for (const ScriptedDialogs::Box &b : s.dialogs.shown) {
        QCOMPARE(b.kind, Kind::Warning);
        QCOMPARE(b.text, QStringLiteral("Choisissez un personnage."));
    }

    // The failed read was reported with the engine's message.
    QCOMPARE(afterRead.size(), 1);
    QCOMPARE(afterRead[0].kind, Kind::Error);
    QCOMPARE(afterRead[0].title, QStringLiteral("QUORV"));
    QVERIFY2(afterRead[0].text.contains(QStringLiteral("verrouillé")),
             qPrintable(afterRead[0].text));
    // No character is current, and no list pretends to be what is stored.
    QCOMPARE(ui(f).L[1]->text(), QString());
    QCOMPARE(ui(f).LS[1]->count(), 0);
    QCOMPARE(ui(f).L[0]->text(), game);
    if (game.isEmpty()) {
        QCOMPARE(ui(f).LS[0]->count(), 0);
        QCOMPARE(f.windowTitle(), QStringLiteral("QUORV"));
    }

    // Choosing the character again reads its spells.
    s.dialogs.shown.clear();
    s.click(1, QStringLiteral("ALDO"));
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(ui(f).LS[1]->count(), 2);
}

void TestCommandFailures::commandOnLockedCatalogue_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer"); // input box; a question is answered Oui
    QTest::addColumn<QString>("title");
    QTest::newRow("new game") << 0 << "orcs"
                              << "Nouveau Jeu";
    QTest::newRow("new character") << 3 << "zoé"
                                   << "Nouveau Perso de DRAGONS";
    QTest::newRow("character rename") << 4 << "zoé"
                                      << "Modification Perso";
    QTest::newRow("game deletion") << 2 << ""
                                   << "Suppression Jeu";
}

void TestCommandFailures::commandOnLockedCatalogue()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    CommandScene s;
    s.showAldo();
    const CommandScene::State before = s.state();
    answerEverything(s, answer);
    {
        OtherProgram other(s.data.catalogue.path());
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        s.press(button);
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    s.dialogs.shown.takeFirst();
    const ScriptedDialogs::Box box = s.onlyBox();
    QCOMPARE(box.kind, Kind::Error);
    QCOMPARE(box.title, title);
    QVERIFY2(box.text.contains(QStringLiteral("verrouillé")), qPrintable(box.text));
    s.expectUnchanged(before);
}

QTEST_MAIN(TestCommandFailures)
#include "tst_command_failures.moc"
