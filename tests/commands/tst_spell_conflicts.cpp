// Saving a spell that another program changed, deleted or moved out of its game
// while the editor had it open: nothing is written over unseen, no game comes back.
// Run on a file, and again with the catalogue on the suite's server.
#include "command_scene.h"

#include "commands/live_refresh.h"
#include "commands/spell_save.h"
#include "editor_parts.h"
#include "main_window_parts.h"
#include "result_testing.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorv;
using namespace quorv::testing;
using Kind = ScriptedDialogs::Kind;

namespace
{

// Timeout in milliseconds for the QTRY waits, which give the main window up to 20 s to reflect a
// change written through the second connection.
constexpr int Patience = 20000;
// Description written by the other program and by addSpell; no test reads its text back, so only
// its difference from the stored description matters.
const QString Rtf = QStringLiteral("{\\rtf1 autre}");
// Expected text of the choice box, compared exactly: the \r\n pairs and the no-break space before
// the question mark must match the box character for character.
const QString ChangedText = QStringLiteral(
    "Ce sort a été modifié par un autre programme depuis que vous l'avez ouvert (son "
    "nom ou sa description).\r\n\r\nQue voulez-vous faire\u00A0?");
// Expected text of the yes/no box shown when the opened spell no longer exists at save time.
const QString DeletedText =
    QStringLiteral("Ce sort a été supprimé par un autre programme depuis que vous l'avez ouvert."
                   "\r\n\r\nL'enregistrer de nouveau, comme un nouveau sort\u00A0?");

// What another program does while the question about a first change is open.
enum class Meanwhile { EditedAgain, GameRenamed, Deleted };

} // namespace

// Lets the Meanwhile enum travel through QTest::addColumn and QFETCH in the data rows.
Q_DECLARE_METATYPE(Meanwhile)

class TestSpellConflicts : public QObject
{
    Q_OBJECT
private slots:
    void changedElsewhere_data();
    void changedElsewhere();
    void anotherChangeWhileAsked_data();
    void anotherChangeWhileAsked();
    void deletedElsewhere_data();
    void deletedElsewhere();
    void gameRenamedUnderOpenEditor_data();
    void gameRenamedUnderOpenEditor();
    void gameDeletedUnderOpenEditor();
    void unchangedSpellIsSavedWithoutQuestion();
    void copyNameTakesTheFirstFreeNumber();
    void copyNameKeepsTheNameAsItIs_data();
    void copyNameKeepsTheNameAsItIs();
};

// The scene with ALDO current, "Soins" opened in the editor and renamed there.
struct EditorScene {
    // Holds the app's own catalogue, the windows and the scripted dialogs that answer every box.
    CommandScene s;
    // Second connection to the same catalogue; its writes play the other program, and they never
    // pass through s.data.catalogue.
    Catalogue other;
    // Number of "Soins" in the catalogue, 0 until open() reads it.
    int soins = 0;

    // Why the scene could not be set up; empty when it was.
    QString open()
    {
        // The second connection needs the location of an opened catalogue, so this is checked
        // first.
        if (!s.data.opened)
            return QStringLiteral("catalogue not opened");
        if (const Result<void> opened = other.open(s.data.location); !opened)
            return opened.message();
        // Read before any change, so the number still identifies the spell after it is renamed or
        // moved.
        soins = s.num.value(QStringLiteral("Soins"));
        s.showAldo();
        s.selectSpell(QStringLiteral("Soins"));
        // Opens the selected spell in the editor; the visibility check below confirms that the
        // editor came up.
        s.press(7);
        return s.editor->isVisible() ? QString() : QStringLiteral("editor not shown");
    }
    // The text set here is what a later save stores as the spell's name, as the expected
    // "DRAGONS|Soins mineurs" rows show.
    void type(const QString &name) { ui(*s.editor).T->setText(name); }
    QString stored(int num)
    {
        const Result<std::optional<Spell>> spell = s.data.catalogue.spell(num);
        if (!spell)
            return spell.message();
        return spell->has_value() ? (*spell)->game + QLatin1Char('|') + (*spell)->name
                                  : QStringLiteral("<none>");
    }
    // Names in the order the catalogue lists them; rows compare whole lists, so an extra copy or a
    // lost spell both fail.
    QStringList spellsOf(const QString &game)
    {
        QStringList names;
        for (const SpellRef &r : *s.data.catalogue.spellsOfGame(game))
            names << r.name;
        return names;
    }
};

void TestSpellConflicts::changedElsewhere_data()
{
    // When false, the other program writes the same name "Soins" with a new description, so only
    // the description conflicts.
    QTest::addColumn<bool>("nameChangedThere"); // else: the description
    // Index in the box's button list: 0 keep mine, 1 take the other, 2 save a copy; -1 is Escape.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("storedSoins");
    QTest::addColumn<QStringList>("dragons");
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("name changed there, keep my text")
        << true << 0 << QStringLiteral("DRAGONS|Soins mineurs")
        << QStringList{"Armure", "Boule de feu", "Soins mineurs"} << false;
    QTest::newRow("name changed there, take the other")
        << true << 1 << QStringLiteral("DRAGONS|Soins majeurs")
        << QStringList{"Armure", "Boule de feu", "Soins majeurs"} << false;
    // The copy takes the editor's name plus the first free number, "Soins mineurs (2)"; the stored
    // spell keeps the other program's name.
    QTest::newRow("name changed there, save mine as a copy")
        << true << 2 << QStringLiteral("DRAGONS|Soins majeurs")
        << QStringList{"Armure", "Boule de feu", "Soins majeurs", "Soins mineurs (2)"} << false;
    QTest::newRow("description changed there, keep my text")
        << false << 0 << QStringLiteral("DRAGONS|Soins mineurs")
        << QStringList{"Armure", "Boule de feu", "Soins mineurs"} << false;
    // Escape writes nothing: the other program's "Soins" stays stored and the editor remains open
    // with its text.
    QTest::newRow("description changed there, Escape keeps editing")
        << false << -1 << QStringLiteral("DRAGONS|Soins")
        << QStringList{"Armure", "Boule de feu", "Soins"} << true;
}

void TestSpellConflicts::changedElsewhere()
{
    QFETCH(bool, nameChangedThere);
    QFETCH(int, choice);
    QFETCH(QString, storedSoins);
    QFETCH(QStringList, dragons);
    QFETCH(bool, editorOpen);

    EditorScene e;
    if (const QString why = e.open(); !why.isEmpty())
        QFAIL(qPrintable(why));
    // The editor's name changes before the other program writes, so both sides now differ from
    // what was opened.
    e.type(QStringLiteral("Soins mineurs"));
    QUORV_VERIFY_OK(e.other.updateSpell(
        e.soins, Dragons,
        nameChangedThere ? QStringLiteral("Soins majeurs") : QStringLiteral("Soins"), Rtf));
    // Clears boxes left from setup, so only the boxes of this save are checked.
    e.s.dialogs.shown.clear();
    // Scripted boxes take their answers from the queue, so the answer must be queued before the
    // click.
    e.s.dialogs.choiceAnswers.enqueue(choice);
    e.s.editor->B_Click(0);

    const ScriptedDialogs::Box box = e.s.onlyBox();
    QCOMPARE(box.kind, Kind::Choice);
    QCOMPARE(box.text, ChangedText);
    QCOMPARE(box.title, QStringLiteral("Enregistrer le sort"));
    // The choice labels travel in defaultText, one per line, in the same order as the row indices.
    QCOMPARE(box.defaultText,
             QStringLiteral("Garder mon texte\nPrendre l'autre\nEnregistrer une copie"));
    QCOMPARE(e.stored(e.soins), storedSoins);
    QCOMPARE(e.spellsOf(Dragons), dragons);
    QCOMPARE(e.s.editor->isVisible(), editorOpen);
    if (!editorOpen) {
        // Back in the main window, whose list shows what is stored.
        QVERIFY(e.s.window->isVisible());
        // The list may refresh only after the click returns, so its length is awaited, not read
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(CommandScene::items(ui(*e.s.window).LS[0]).size(),
                                  qsizetype(dragons.size()), Patience);
    }
}

void TestSpellConflicts::anotherChangeWhileAsked_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QString>("storedSoins");
    // The list is empty when DRAGONS no longer exists after the rename.
    QTest::addColumn<QStringList>("dragons"); // the spells of DRAGONS afterwards
    // Anything other than a choice or question box is recorded by its text, so an unexpected box
    // shows up in the failure.
    QTest::addColumn<QStringList>("boxes");   // the kinds of boxes shown, in order
    // The second edit makes the first answer stale; the question comes again, and the queued 0
    // keeps the editor's text.
    QTest::newRow("keep my text over a second edit: asked again, then kept")
        << 0 << Meanwhile::EditedAgain << QStringLiteral("DRAGONS|Soins mineurs")
        << QStringList{"Armure", "Boule de feu", "Soins mineurs"}
        << QStringList{"choice", "choice"};
    QTest::newRow("keep my text while the game is renamed: saved there, no game comes back")
        << 0 << Meanwhile::GameRenamed << QStringLiteral("WYVERNES|Soins mineurs")
        << QStringList{} << QStringList{"choice"};
    QTest::newRow("keep my text while the spell is deleted: asked to save it anew")
        << 0 << Meanwhile::Deleted << QStringLiteral("<none>")
        << QStringList{"Armure", "Boule de feu", "Soins mineurs"}
        << QStringList{"choice", "question"};
    QTest::newRow("take the other over a second edit: the second edit stays")
        << 1 << Meanwhile::EditedAgain << QStringLiteral("DRAGONS|Soins suprêmes")
        << QStringList{"Armure", "Boule de feu", "Soins suprêmes"} << QStringList{"choice"};
    QTest::newRow("save a copy while the spell is deleted: the copy is saved")
        << 2 << Meanwhile::Deleted << QStringLiteral("<none>")
        << QStringList{"Armure", "Boule de feu", "Soins mineurs (2)"} << QStringList{"choice"};
}

void TestSpellConflicts::anotherChangeWhileAsked()
{
    QFETCH(int, choice);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QString, storedSoins);
    QFETCH(QStringList, dragons);
    QFETCH(QStringList, boxes);

    EditorScene e;
    if (const QString why = e.open(); !why.isEmpty())
        QFAIL(qPrintable(why));
    e.type(QStringLiteral("Soins mineurs"));
    QUORV_VERIFY_OK(e.other.updateSpell(e.soins, Dragons, QStringLiteral("Soins majeurs"), Rtf));
    e.s.dialogs.shown.clear();
    e.s.dialogs.choiceAnswers.enqueue(choice);
    // Only the row whose question is asked twice consumes this second answer.
    e.s.dialogs.choiceAnswers.enqueue(0); // should the question come again: keep my text
    // Used only by the row where keeping the text of a deleted spell raises the yes/no question.
    e.s.dialogs.questionAnswers.enqueue(true);
    QString why;
    bool done = false;
    // Runs while each box is open. std::exchange returns the old flag, so the other program acts
    // at the first box only, and a repeated box sees no further change.
    e.s.dialogs.whileOpen = [&](const ScriptedDialogs::Box &) {
        if (std::exchange(done, true))
            return;
        switch (meanwhile) {
        case Meanwhile::EditedAgain:
            why = failureOf(e.other.updateSpell(e.soins, Dragons, QStringLiteral("Soins suprêmes"),
                                                QStringLiteral("{\\rtf1 encore}")));
            break;
        case Meanwhile::GameRenamed:
            why = failureOf(e.other.renameGame(Dragons, QStringLiteral("WYVERNES")));
            break;
        case Meanwhile::Deleted:
            why = failureOf(e.other.deleteSpell(e.soins));
            break;
        }
    };
    // The scripted whileOpen callback performs the other program's change while the first box is
    // still open.
    e.s.editor->B_Click(0);
    // Reset before the locals it captures by reference go out of scope, so no later box runs it.
    e.s.dialogs.whileOpen = {};
    // An empty why means every write made inside the callback succeeded.
    QVERIFY2(why.isEmpty(), qPrintable(why));

    QStringList kinds;
    for (const ScriptedDialogs::Box &box : e.s.dialogs.shown)
        kinds << (box.kind == Kind::Choice                ? QStringLiteral("choice")
                  : box.kind == Kind::QuestionDefaultYes ? QStringLiteral("question")
                                                          : box.text);
    QCOMPARE(kinds, boxes);
    QCOMPARE(e.stored(e.soins), storedSoins);
    QCOMPARE(e.spellsOf(Dragons), dragons);
    // The save into the renamed game must not recreate DRAGONS: only Reve and WYVERNES remain.
    if (meanwhile == Meanwhile::GameRenamed)
        QCOMPARE(e.s.data.catalogue.games(), QStringList({Reve, QStringLiteral("WYVERNES")}));
    // The editor closes in every row, including the ones that ask a second question.
    QVERIFY(!e.s.editor->isVisible());
}

void TestSpellConflicts::deletedElsewhere_data()
{
    QTest::addColumn<bool>("saveAgain");
    QTest::newRow("saved again as a new spell") << true;
    // Declining writes nothing, yet the editor still closes.
    QTest::newRow("let go") << false;
}

void TestSpellConflicts::deletedElsewhere()
{
    QFETCH(bool, saveAgain);
    EditorScene e;
    if (const QString why = e.open(); !why.isEmpty())
        QFAIL(qPrintable(why));
    e.type(QStringLiteral("Soins mineurs"));
    QUORV_VERIFY_OK(e.other.deleteSpell(e.soins));
    e.s.dialogs.shown.clear();
    e.s.dialogs.questionAnswers.enqueue(saveAgain);
    e.s.editor->B_Click(0);

    e.s.expectOnlyBox(Kind::QuestionDefaultYes, DeletedText, QStringLiteral("Enregistrer le sort"));
    QCOMPARE(e.stored(e.soins), QStringLiteral("<none>"));
    QCOMPARE(e.spellsOf(Dragons), saveAgain
                                      ? QStringList({"Armure", "Boule de feu", "Soins mineurs"})
                                      : QStringList({"Armure", "Boule de feu"}));
    QVERIFY(!e.s.editor->isVisible());
}

void TestSpellConflicts::gameRenamedUnderOpenEditor_data()
{
    QTest::addColumn<bool>("newSpell");
    QTest::newRow("spell opened from the game") << false;
    QTest::newRow("new spell of the game") << true;
}

void TestSpellConflicts::gameRenamedUnderOpenEditor()
{
    QFETCH(bool, newSpell);
    EditorScene e;
    // Set up by hand rather than through open(), because the new-spell row opens the editor
    // without selecting "Soins".
    QVERIFY(e.s.data.opened);
    QUORV_VERIFY_OK(e.other.open(e.s.data.location));
    e.soins = e.s.num.value(QStringLiteral("Soins"));
    fQUORV &f = e.s.showAldo();
    if (newSpell) {
        // Opens the editor on a new spell of the current game instead of a stored one.
        e.s.press(6);
    } else {
        e.s.selectSpell(QStringLiteral("Soins"));
        e.s.press(7);
    }
    QVERIFY(e.s.editor->isVisible());
    e.type(QStringLiteral("Soins mineurs"));
    QUORV_VERIFY_OK(e.other.renameGame(Dragons, QStringLiteral("WYVERNES")));
    // The main window, hidden under the editor, follows the rename.
    QTRY_COMPARE_WITH_TIMEOUT(f.currentGame(), QStringLiteral("WYVERNES"), Patience);
    e.s.dialogs.shown.clear();
    e.s.editor->B_Click(0);

    // A new spell asks whether to save into WYVERNES, naming both games; an opened spell follows
    // its game without any box.
    if (newSpell)
        e.s.expectOnlyBox(
            Kind::QuestionDefaultYes,
            QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» a été renommé ou supprimé "
                           "par un autre programme.\r\n\r\nEnregistrer le sort dans le "
                           "jeu «\u00A0WYVERNES\u00A0»\u00A0?"),
            QStringLiteral("Enregistrer le sort"));
    else
        QVERIFY2(e.s.dialogs.shown.isEmpty(), qPrintable(e.s.dialogs.shown.value(0).text));
    QVERIFY(!e.s.editor->isVisible());
    // DRAGONS does not come back.
    QCOMPARE(e.s.data.catalogue.games(), QStringList({Reve, QStringLiteral("WYVERNES")}));
    // Whichever way it got there, the edited name now sits in the renamed game.
    QVERIFY(e.spellsOf(QStringLiteral("WYVERNES")).contains(QStringLiteral("Soins mineurs")));
}

void TestSpellConflicts::gameDeletedUnderOpenEditor()
{
    EditorScene e;
    QVERIFY(e.s.data.opened);
    QUORV_VERIFY_OK(e.other.open(e.s.data.location));
    fQUORV &f = e.s.showAldo();
    e.s.press(6);
    QVERIFY(e.s.editor->isVisible());
    e.type(QStringLiteral("Mur de glace"));
    QUORV_VERIFY_OK(e.other.deleteGame(Dragons));
    // Waits until the main window has no current game, so the save cannot fall back on DRAGONS.
    QTRY_VERIFY_WITH_TIMEOUT(f.currentGame().isEmpty(), Patience);
    e.s.dialogs.shown.clear();
    e.s.editor->B_Click(0);

    e.s.expectOnlyBox(
        Kind::Error,
        QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» n'est plus dans le catalogue : "
                       "il a été renommé ou supprimé par un autre programme.\r\n\r\nLe "
                       "sort n'a pas été enregistré ; copiez votre texte pour le "
                       "garder."),
        QStringLiteral("Enregistrer le sort"));
    // Nothing lost: the editor stays open with the text; no game comes back.
    QVERIFY(e.s.editor->isVisible());
    QCOMPARE(ui(*e.s.editor).T->text(), QStringLiteral("Mur de glace"));
    // Refusing the save leaves only Reve; the missing game is not recreated to hold the spell.
    QCOMPARE(e.s.data.catalogue.games(), QStringList{Reve});
    e.s.dialogs.questionAnswers.enqueue(true);
    e.s.editor->B_Click(1);
}

void TestSpellConflicts::unchangedSpellIsSavedWithoutQuestion()
{
    EditorScene e;
    if (const QString why = e.open(); !why.isEmpty())
        QFAIL(qPrintable(why));
    e.type(QStringLiteral("Soins mineurs"));
    // Another spell changed elsewhere is no conflict.
    QUORV_VERIFY_OK(e.other.updateSpell(e.s.num.value(QStringLiteral("Armure")), Dragons,
                                        QStringLiteral("Armure lourde"), Rtf));
    e.s.dialogs.shown.clear();
    e.s.editor->B_Click(0);
    // value(0) returns an empty box when the list is empty, so the failure message names the box
    // only when there is an unexpected one.
    QVERIFY2(e.s.dialogs.shown.isEmpty(), qPrintable(e.s.dialogs.shown.value(0).text));
    QCOMPARE(e.stored(e.soins), QStringLiteral("DRAGONS|Soins mineurs"));
}

void TestSpellConflicts::copyNameTakesTheFirstFreeNumber()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    QCOMPARE(copyName(s.data.catalogue, Dragons, QStringLiteral("Soins")),
             QStringLiteral("Soins (2)"));
    QUORV_VERIFY_OK(s.data.catalogue.addSpell(Dragons, QStringLiteral("Soins (2)"), Rtf));
    QUORV_VERIFY_OK(s.data.catalogue.addSpell(Reve, QStringLiteral("Soins (3)"), Rtf));
    // Only names in the given game count: "Soins (2)" in DRAGONS is taken, but "Soins (3)" in Reve
    // is not, so the result is "Soins (3)".
    QCOMPARE(copyName(s.data.catalogue, Dragons, QStringLiteral("Soins")),
             QStringLiteral("Soins (3)"));
}

// Whatever a name holds, its copy's name is the name as it is, then the number.
void TestSpellConflicts::copyNameKeepsTheNameAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copy");
    // If the name were treated as a format string, "%1" would become the number; the expected copy
    // keeps it literally.
    QTest::newRow("a place marker of one") << "Boule %1"
                                           << "Boule %1 (2)";
    QTest::newRow("place markers of two and more") << "%2 et %99"
                                                   << "%2 et %99 (2)";
    QTest::newRow("a percent sign alone") << "100 % feu"
                                          << "100 % feu (2)";
    QTest::newRow("a marker with a letter") << "%L1 lune"
                                            << "%L1 lune (2)";
}

void TestSpellConflicts::copyNameKeepsTheNameAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QString, copy);
    CommandScene s;
    QVERIFY(s.data.opened);
    // A fresh scene holds none of these names, so each copy takes number 2.
    QCOMPARE(copyName(s.data.catalogue, Dragons, name), copy);
}

QTEST_MAIN(TestSpellConflicts)
#include "tst_spell_conflicts.moc"
