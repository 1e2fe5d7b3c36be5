// The main window on a catalogue that can only be read: every command that would
// change it ends on one error box saying why, and the window shows what it showed.

#include "scripted_doubles.h"
#include "../support/catalogue_fixture.h"
#include "../support/file_digest.h"

#include "../support/main_window_parts.h"

#include "commands/install_commands.h"
#include "session/session.h"
#include "commands/services.h"
#include "main_window/fquorv.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/printer.h"

#include <QFile>
#include <QTest>

using namespace quorv;
using namespace quorv::testing;
using quorv::testing::fileDigest;

namespace
{

// Builds, for each command, a fresh catalogue file in a temporary directory: two spells of one
// game and one character whose chosen list holds the first spell. It then removes every write bit
// before the window opens the file. Scene owns the catalogue, the scripted dialog, help and
// printer doubles, the Services built from them, and the window, and calls installCommands before
// the window is shown. The test queues the dialog answers, runs one command through the window,
// then checks three things: the last box is the read-only error, the window's visible text is
// unchanged, and the file's digest matches the one taken after the permission change.
const QString Ars = QStringLiteral("ARS MAGICA");

// Keeps row order, so two snapshots compare equal only when a list holds the same entries in the
// same order; an empty list adds nothing.
QStringList itemsOf(const QListView *list)
{
    QStringList items;
    for (int i = 0; i < rowsOf(list); ++i)
        items << entryAt(list, i);
    return items;
}

// Everything the window shows: labels and the four lists.
QStringList shownBy(const fQUORV &w)
{
    // The "|" markers keep the lists apart in the snapshot, so an entry that moves from one list
    // to the next counts as a difference instead of matching after concatenation.
    return QStringList{ui(w).L[0]->text(), ui(w).L[1]->text()}
           << itemsOf(ui(w).LM[0]) << QStringLiteral("|") << itemsOf(ui(w).LM[1]) << QStringLiteral("|")
           << itemsOf(ui(w).LS[0]) << QStringLiteral("|") << itemsOf(ui(w).LS[1]);
}

// A catalogue written once, then marked read-only, and the window on it.
class Scene
{
public:
    QString path;
    // Digest taken right after the file became read-only; the test ends by requiring the file to
    // still match it, which proves no command wrote to it.
    QByteArray bytes;
    Catalogue catalogue;
    ScriptedDialogs dialogs;
    ScriptedHelpOpener help;
    ScriptedPrinter printer;
    // Built from the four members above it, which C++ constructs first because they are declared
    // first; declaring services before them would hand it unconstructed objects.
    Services services{catalogue, dialogs, help, printer};
    Session session;
    // Declared last, so it is destroyed before the session, services and doubles it was built
    // with.
    std::unique_ptr<fQUORV> window;

    explicit Scene(const QString &file) : path(file)
    {
        {
            // The writer lives only in this block, so it is gone before the permissions change and
            // before the second open of the same file.
            Catalogue writer;
            // A failure only warns; the later comparisons are what fail the test.
            if (const Result<void> opened = writer.open(path); !opened)
                qWarning("%s", qPrintable(opened.message()));
            // valueOr(0) leaves feu at zero if the add fails. The chosen list below writes the id
            // padded to four digits plus a comma, e.g. id 7 gives "0007,".
            const int feu = writer.addSpell(Ars, QStringLiteral("Feu"), "{\\rtf1 x}").valueOr(0);
            (void)writer.addSpell(Ars, QStringLiteral("Glace"), "{\\rtf1 y}");
            (void)writer.addCharacter(QStringLiteral("ALDO"), Ars);
            (void)writer.setChosen(QStringLiteral("ALDO"),
                             QStringLiteral("%1,").arg(feu, 4, 10, QChar('0')));
        }
        // Only read bits for owner, group and other are set, with no write bit, so the next open
        // sees a read-only file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        bytes = fileDigest(path);
        if (const Result<void> opened = catalogue.open(path); !opened)
            qWarning("%s", qPrintable(opened.message()));
        window = std::make_unique<fQUORV>(session, help);
        installCommands(*window, services);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
    }
    // Gives the owner write access again so the temporary directory can delete the file; Scene is
    // declared after that directory in the test, so this runs first.
    ~Scene() { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); }

    // B_Click(11 + list) runs before the search, then the first item whose text starts with start
    // is clicked at its centre. QFAIL here records the failure and returns from this helper only.
    void click(int list, const QString &start)
    {
        ChoiceList *lm = ui(*window).LM[list];
        window->B_Click(11 + list);
        for (int i = 0; i < lm->count(); ++i)
            if (lm->item(i)->text().startsWith(start)) {
                QTest::mouseClick(lm->viewport(), Qt::LeftButton, {},
                                  lm->visualItemRect(lm->item(i)).center());
                return;
            }
        QFAIL(qPrintable("no item " + start));
    }

    // Unlike click, this matches the exact spell name, then double-clicks the centre of that row.
    void doubleClick(int list, const QString &name)
    {
        SpellList *ls = ui(*window).LS[list];
        for (int i = 0; i < ls->count(); ++i)
            if (ls->spellAt(i).name == name) {
                QTest::mouseDClick(ls->viewport(), Qt::LeftButton, {}, ls->rowRect(i).center());
                return;
            }
        QFAIL(qPrintable("no spell " + name));
    }
};

} // namespace

class TestRefusedChanges : public QObject
{
    Q_OBJECT
private slots:
    // Qt's test mode points standard locations at test folders, so anything the window stores
    // there stays away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void readOnlyCatalogueRefusesEachCommand_data();
    void readOnlyCatalogueRefusesEachCommand();
};

void TestRefusedChanges::readOnlyCatalogueRefusesEachCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new game") << "new game";
    QTest::newRow("rename game") << "rename game";
    QTest::newRow("delete game") << "delete game";
    QTest::newRow("new character") << "new character";
    QTest::newRow("rename character") << "rename character";
    QTest::newRow("delete character") << "delete character";
    QTest::newRow("delete spell") << "delete spell";
    QTest::newRow("teach a spell") << "teach";
    QTest::newRow("forget a spell") << "forget";
}

void TestRefusedChanges::readOnlyCatalogueRefusesEachCommand()
{
    QFETCH(QString, command);
    // A new directory per row gives each command its own untouched file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Scene s(dir.filePath(QStringLiteral("quorv.mdb")));
    // Proves the open noticed the missing write bit; without that, a refused change could not be
    // told from a command that did nothing.
    QCOMPARE(s.catalogue.readOnlyReason(), QStringLiteral("le fichier est en lecture seule"));
    s.click(1, QStringLiteral("ALDO"));
    // The click on ALDO must leave one row here, matching the single id written into that
    // character's chosen list.
    QCOMPARE(ui(*s.window).LS[1]->count(), 1);
    // Of the rows, only "delete spell" ends this way; it selects the second spell so the delete
    // has a target.
    if (command.endsWith(QLatin1String("spell"))) {
        SpellList *spells = ui(*s.window).LS[0];
        spells->setCurrentRow(1); // Glace
    }
    const QStringList before = shownBy(*s.window);
    // Boxes already shown are counted so the checks only look at what this command raised.
    const qsizetype boxesBefore = s.dialogs.shown.size();

    // The same answers are queued for every row: a name, then two yes answers. Refusal must
    // therefore come whether a command asks for a name, a confirmation or both.
    s.dialogs.inputAnswers.enqueue(QStringLiteral("gobelins"));
    s.dialogs.questionAnswers.enqueue(true);
    s.dialogs.questionAnswers.enqueue(true);
    if (command == QLatin1String("new game"))
        s.window->B_Click(0);
    else if (command == QLatin1String("rename game"))
        s.window->B_Click(1);
    else if (command == QLatin1String("delete game"))
        s.window->B_Click(2);
    else if (command == QLatin1String("new character"))
        s.window->B_Click(3);
    else if (command == QLatin1String("rename character"))
        s.window->B_Click(4);
    else if (command == QLatin1String("delete character"))
        s.window->B_Click(5);
    else if (command == QLatin1String("delete spell"))
        s.window->B_Click(8);
    else if (command == QLatin1String("teach"))
        s.doubleClick(0, QStringLiteral("Glace"));
    else
        s.doubleClick(1, QStringLiteral("Feu"));

    // A command may raise other boxes first, so only the last one is checked for the error.
    QVERIFY2(s.dialogs.shown.size() > boxesBefore, "no box at all");
    const ScriptedDialogs::Box last = s.dialogs.shown.last();
    QCOMPARE(int(last.kind), int(ScriptedDialogs::Kind::Error));
    // The path is inserted whole, between non-breaking spaces.
    QCOMPARE(last.text,
             QStringLiteral("Modification impossible : le catalogue «\u00A0%1\u00A0» ne peut "
                            "être que consulté, car le fichier est en lecture seule.")
                 .arg(s.path));
    QCOMPARE(shownBy(*s.window), before);
    QCOMPARE(fileDigest(s.path), s.bytes);
}

QTEST_MAIN(TestRefusedChanges)
#include "tst_refused_changes.moc"
