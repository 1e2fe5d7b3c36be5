// A catalogue on a server that goes down in the middle of a command: the user is
// told which server and why, nothing of the command is written, and once the
// server is back the same window goes on.
#include "scripted_doubles.h"
#include "command_scene.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace quorv;
using namespace quorv::testing;
using Kind = ScriptedDialogs::Kind;

class TestCommandsServerGone : public QObject
{
    Q_OBJECT
private slots:
    void serverStoppedInTheMiddleOfAGameRename();
};

void TestCommandsServerGone::serverStoppedInTheMiddleOfAGameRename()
{
    PrivateServer own;
    QVERIFY2(own.ok, qPrintable(own.output));
    // The scene's catalogue goes on this test's own server.
    qputenv("QUORV_TEST_PG", own.folder().toLocal8Bit());
    CommandScene s;
    QVERIFY(s.data.opened);
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    const QStringList before = s.records();
    // The characters' half of the rename lingers, so that the server can go
    // down once the spells' half is done.
    QVERIFY(lingerCharacterChanges(s.data.location));
    std::atomic<bool> halted = false;
    std::thread stopper([&] {
        if (waitForSession(s.data.location, QStringLiteral("wait_event = 'PgSleep'")))
            halted = own.halt();
    });
    s.dialogs.inputAnswers.enqueue(QStringLiteral("wyvernes"));
    s.press(1);
    stopper.join();
    QVERIFY2(halted, qPrintable(own.output));

    QVERIFY(s.dialogs.shown.size() >= 2);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Input);
    QCOMPARE(s.dialogs.shown[1].kind, Kind::Error);
    QCOMPARE(s.dialogs.shown[1].title, QStringLiteral("Modification Jeu"));
    const QString shownAddress = s.data.catalogue.path();
    QVERIFY2(
        s.dialogs.shown[1].text.startsWith(
            QStringLiteral("Le catalogue «\u00A0%1\u00A0» : la connexion au serveur est perdue.")
                .arg(shownAddress)),
        qPrintable(s.dialogs.shown[1].text));
    QVERIFY(ui(f).L[0]->text() != QStringLiteral("WYVERNES"));

    // Back up: the window reads afresh on a click, and nothing was renamed.
    QVERIFY2(own.resume(), qPrintable(own.output));
    s.dialogs.shown.clear();
    s.click(1, QStringLiteral("ALDO"));
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
    QCOMPARE(s.records(), before);
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(ui(f).LS[0]->count(), 3);
    QCOMPARE(ui(f).LS[1]->count(), 2);
}

QTEST_MAIN(TestCommandsServerGone)
#include "tst_commands_server_gone.moc"
