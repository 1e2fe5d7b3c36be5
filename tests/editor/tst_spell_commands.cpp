// The new-spell and modify-spell buttons of the main window, as the program wires
// them: the spell limit, the missing game or selection, the editor opened over the
// hidden main window, and the reload that a change of name brings at the closing.

#include "scripted_doubles.h"
#include "../support/window_harness.h"

#include "store/chosen_list.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::rowsOf;
using quorv::testing::textAt;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

const QString Game = QStringLiteral("ARS MAGICA");

// Wraps plain text in a minimal RTF document (one Arial font, size 20 half-points, one paragraph),
// so that each stored description is RTF and the editor's R->Text() gives back just the text, for
// example "Luit.".
QString description(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                          "\\pard\\f0\\fs20 ") +
           text + QStringLiteral("\\par\r\n}\r\n");
}

// count spell records in one write, under two games.
bool fillSpells(Catalogue &catalogue, int count)
{
    // Every record goes through one prepared INSERT inside one transaction; any failed prepare or
    // exec returns false before the commit, and the caller's QVERIFY stops the test.
    QSqlDatabase db = catalogue.database();
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?)")))
        return false;
    for (int i = 0; i < count; ++i) {
        // Odd indices go to Game and even ones to the other game, so 10000 records put 5000 under
        // each; the limit rows of the data table still hit the message, so the limit counts
        // records of every game.
        q.addBindValue(i % 2 ? Game : QStringLiteral("AUTRE JEU"));
        q.addBindValue(QStringLiteral("Sort %1").arg(i));
        q.addBindValue(description(QStringLiteral("x")));
        if (!q.exec())
            return false;
    }
    return db.commit();
}

// A real click on the spell of LS(0) named name.
void selectSpell(fQUORV &f, const QString &name)
{
    SpellList *spells = ui(f).LS[0];
    for (int i = 0; i < spells->count(); ++i) {
        if (spells->spellAt(i).name == name) {
            // Scrolling first puts the row inside the viewport, so the centre of rowRect is a
            // point that the click can really reach.
            spells->scrollToRow(i);
            QTest::mouseClick(spells->viewport(), Qt::LeftButton, {}, spells->rowRect(i).center());
            return;
        }
    }
    QFAIL(qPrintable("no spell " + name));
}

// Reads each row's text through rowsOf and textAt, in view order, so the comparisons check the
// order shown as well as the names.
QStringList itemsOf(const QListView *list)
{
    QStringList out;
    for (int i = 0; i < rowsOf(list); ++i)
        out.append(textAt(list, i));
    return out;
}

} // namespace

class TestSpellCommands : public QObject
{
    Q_OBJECT
private slots:
    void newSpellLimitAndGame_data();
    void newSpellLimitAndGame();
    void modifyWithoutSelection();
    void modifyOpensTheSelectedSpell();
    void spellWithEmptyNameCanBeModified();
    void renameKeepsTheCharactersKnownSpells();
    void newSpellIsListedAfterItsSave();
};

// The limit is checked before the game: the row with 10000 records and no game gets the limit
// text, not the game warning. The title also tells the kind of box: "Quorv" goes with an error,
// "QUORV" with a warning.
void TestSpellCommands::newSpellLimitAndGame_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("gameCurrent");
    QTest::addColumn<QString>("message"); // empty: the editor opens
    QTest::addColumn<QString>("title");
    const QString limit = QStringLiteral("Le nombre maximal de quorv est atteint (10000).\r\n\r\n"
                                         "Vous ne pouvez plus ajouter de sort à moins d'en "
                                         "détruire auparavant.");
    const QString noGame = QStringLiteral("Choisissez un jeu pour le nouveau Sort.");
    QTest::newRow("10000 records, no game: the limit first") << 10000 << false << limit << "Quorv";
    QTest::newRow("10000 records with a game") << 10000 << true << limit << "Quorv";
    QTest::newRow("9999 records, no game") << 9999 << false << noGame << "QUORV";
    QTest::newRow("9999 records with a game: the editor opens") << 9999 << true << ""
                                                                << "";
}

void TestSpellCommands::newSpellLimitAndGame()
{
    QFETCH(int, records);
    QFETCH(bool, gameCurrent);
    QFETCH(QString, message);
    QFETCH(QString, title);
    WindowHarness h;
    // Records are written straight into the catalogue before the window loads, so the window
    // starts with the count already at or below the limit.
    QVERIFY(fillSpells(h.data.catalogue, records));
    fQUORV &f = h.show();
    if (gameCurrent)
        h.click(0, Game);
    // The label L[0] shows the current game, or is empty when none was clicked; this confirms the
    // precondition of each row before B6 is pressed.
    QCOMPARE(ui(f).L[0]->text(), gameCurrent ? Game : QString());
    h.press(6);
    if (!message.isEmpty()) {
        QCOMPARE(h.dialogs.shown.size(), 1);
        const ScriptedDialogs::Box &box = h.dialogs.shown.first();
        QCOMPARE(box.kind, title == QLatin1String("Quorv") ? ScriptedDialogs::Kind::Error
                                                           : ScriptedDialogs::Kind::Warning);
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, title);
        QVERIFY(f.isVisible());
        // On a refusal the editor is neither shown nor loaded with a spell, and the main window
        // stays up.
        QVERIFY(!h.editor->isVisible());
        QVERIFY(!h.editor->isLoaded());
        return;
    }
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(h.editor.get()));
    // The editor replaces the main window on screen: the main window is hidden while the editor is
    // open.
    QVERIFY(!f.isVisible());
    QCOMPARE(h.editor->windowTitle(), QStringLiteral("Nouveau Sort"));
    QCOMPARE(ui(*h.editor).T->text(), QString());
    QCOMPARE(ui(*h.editor).R->Text(), QString());
    // A new spell starts with empty name and description, focus in the name field T, and the
    // number "-1", which no stored spell has.
    QCOMPARE(h.editor->focusWidget(), ui(*h.editor).T);
    QCOMPARE(h.editor->numSort(), QStringLiteral("-1"));
}

void TestSpellCommands::modifyWithoutSelection()
{
    WindowHarness h;
    (void)h.data.catalogue.addSpell(Game, QStringLiteral("Lumière"), description("Luit."));
    fQUORV &f = h.show();
    for (bool withGame : {false, true}) {
        if (withGame)
            h.click(0, Game);
        // Clearing the recorded boxes on each pass means each pass counts only the box its own B7
        // press brought up.
        h.dialogs.shown.clear();
        h.press(7);
        QCOMPARE(h.dialogs.shown.size(), 1);
        QCOMPARE(h.dialogs.shown.first().kind, ScriptedDialogs::Kind::Warning);
        QCOMPARE(h.dialogs.shown.first().text, QStringLiteral("Choisissez un Sort à modifier."));
        QCOMPARE(h.dialogs.shown.first().title, QStringLiteral("QUORV"));
        QVERIFY(f.isVisible());
        QVERIFY(!h.editor->isVisible());
    }
}

// Two spells of one game are stored and the first one is clicked, so the editor has to load the
// clicked spell and not just the first one.
void TestSpellCommands::modifyOpensTheSelectedSpell()
{
    WindowHarness h;
    const int num =
        h.data.catalogue.addSpell(Game, QStringLiteral("Lumière"), description("Luit.")).value();
    (void)h.data.catalogue.addSpell(Game, QStringLiteral("Armure"), description("Prot\\'e8ge."));
    fQUORV &f = h.show();
    h.click(0, Game);
    selectSpell(f, QStringLiteral("Lumière"));
    h.press(7);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(h.editor.get()));
    QVERIFY(!f.isVisible());
    QCOMPARE(h.editor->windowTitle(), QStringLiteral("Modification de Sort"));
    QCOMPARE(h.editor->numSort(), QString::number(num));
    QCOMPARE(ui(*h.editor).T->text(), QStringLiteral("Lumière"));
    QCOMPARE(ui(*h.editor).R->Text(), QStringLiteral("Luit."));
    // When an existing spell is modified, the focus goes to the description R, while a new spell
    // starts in the name field T.
    QCOMPARE(h.editor->focusWidget(), ui(*h.editor).R);
    // Escape: nothing changed, nothing asked, the main window back as it was.
    QTest::keyClick(ui(*h.editor).R, Qt::Key_Escape);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(f.isVisible());
    QVERIFY(!h.editor->isVisible());
    // After Escape the game's list still has both spells, sorted, with no reload that could add or
    // drop one.
    QCOMPARE(itemsOf(ui(f).LS[0]), QStringList({"Armure", "Lumière"}));
}

void TestSpellCommands::spellWithEmptyNameCanBeModified()
{
    WindowHarness h;
    const int num = h.data.catalogue.addSpell(Game, QString(), description("Sans nom.")).value();
    fQUORV &f = h.show();
    h.click(0, Game);
    // selectSpell compares names exactly, so an empty string picks the spell whose name is empty;
    // B7 must still treat it as a selection.
    selectSpell(f, QString());
    h.press(7);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(h.editor->isVisible());
    QCOMPARE(h.editor->numSort(), QString::number(num));
    QCOMPARE(ui(*h.editor).R->Text(), QStringLiteral("Sans nom."));
}

void TestSpellCommands::renameKeepsTheCharactersKnownSpells()
{
    WindowHarness h;
    Catalogue &c = h.data.catalogue;
    const int lumiere = c.addSpell(Game, QStringLiteral("Lumière"), description("Luit.")).value();
    const int armure = c.addSpell(Game, QStringLiteral("Armure"), description("Prot.")).value();
    const int eclair = c.addSpell(Game, QStringLiteral("Éclair"), description("Zap.")).value();
    // ALDO knows Lumière and Armure by their numbers; Éclair stays unknown so it can be taught
    // after the rename.
    QVERIFY(h.data.character(QStringLiteral("ALDO"), Game, {lumiere, armure}));
    fQUORV &f = h.show();
    h.click(1, QStringLiteral("ALDO"));
    QCOMPARE(itemsOf(ui(f).LS[1]), QStringList({"Armure", "Lumière"}));

    selectSpell(f, QStringLiteral("Lumière"));
    h.press(7);
    QVERIFY(h.editor->isVisible());
    ui(*h.editor).T->setText(QStringLiteral("Lumière vive"));
    // B[0] of the editor saves and closes; no box is shown, and the main window comes back with
    // the lists reloaded because the name changed.
    QTest::mouseClick(ui(*h.editor).B[0], Qt::LeftButton);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(f.isVisible());
    QCOMPARE(c.spell(lumiere).value()->name, QStringLiteral("Lumière vive"));
    // The game's list shows the new name, the character stays current and still
    // knows its spells, under their new names.
    QCOMPARE(itemsOf(ui(f).LS[0]), QStringList({"Armure", "Éclair", "Lumière vive"}));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(itemsOf(ui(f).LS[1]), QStringList({"Armure", "Lumière vive"}));
    // Teaching one more keeps the two it knew.
    h.doubleClick(0, QStringLiteral("Éclair"));
    // The character's stored list, split at commas by Decouper, now has three entries: the two it
    // knew before the rename and Éclair.
    QCOMPARE(bQuorv::Decouper(h.data.chosen(QStringLiteral("ALDO")), QStringLiteral(",")).size(),
             3);
    QCOMPARE(itemsOf(ui(f).LS[1]), QStringList({"Armure", "Éclair", "Lumière vive"}));
    Q_UNUSED(eclair);
}

void TestSpellCommands::newSpellIsListedAfterItsSave()
{
    WindowHarness h;
    (void)h.data.catalogue.addSpell(Game, QStringLiteral("Armure"), description("Prot."));
    fQUORV &f = h.show();
    h.click(0, Game);
    h.press(6);
    QVERIFY(h.editor->isVisible());
    QTest::keyClicks(ui(*h.editor).T, QStringLiteral("Boule de feu"));
    ui(*h.editor).R->setFocus();
    QTest::keyClicks(ui(*h.editor).R, QStringLiteral("Feu partout."));
    // Ctrl+E in the description saves the new spell and closes the editor, like the save button.
    QTest::keyClick(ui(*h.editor).R, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(f.isVisible());
    QVERIFY(!h.editor->isVisible());
    QCOMPARE(itemsOf(ui(f).LS[0]), QStringList({"Armure", "Boule de feu"}));
    // Exactly one record was added: the save stored the spell once and did not write it a second
    // time.
    QCOMPARE(h.data.catalogue.spellCount(), 2);
}

QTEST_MAIN(TestSpellCommands)
#include "tst_spell_commands.moc"
