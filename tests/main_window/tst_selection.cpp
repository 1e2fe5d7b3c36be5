// Choosing a game or a character in the main window, and teaching and removing
// the current character's spells, checked in the window and in the catalogue file.

#include "scripted_doubles.h"
#include "../support/window_harness.h"
#include "../support/result_testing.h"

#include "commands/bquorv.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

// Drives the main window through WindowHarness. Each test builds a Scene, which registers four ARS
// MAGICA spells, two RÊVE DE DRAGON spells and three characters, then shows the window and clicks
// or double-clicks entries by their text. Each result is checked twice: in what the window's
// labels and lists show, and, through data.chosen, in the character's stored list, which is a
// string of entries each written by padded. Some tests open a second Catalogue on the same
// location to act as another player writing between the window's reads. Dialogs land in
// s.dialogs.shown, where tests count them and read their kind, title and text.
const QString Ars = QStringLiteral("ARS MAGICA");
const QString Reve = QStringLiteral("RÊVE DE DRAGON");

// Formats one entry of a stored list: the number zero-filled to at least four digits, then a
// comma. So 7 gives "0007," and 12345 gives "12345,". A whole list is these entries joined with
// nothing between, which is how every expected stored string below is built.
QString padded(int n)
{
    return QStringLiteral("%1,").arg(n, 4, 10, QLatin1Char('0'));
}

// The names and numbers of a spell list, in its order.
QList<QPair<QString, int>> itemsOf(const SpellList *list)
{
    QList<QPair<QString, int>> items;
    // The pair holds each row's name and number in display order. Comparing pairs rather than
    // names alone tells apart two spells that share a name, as in sameNameTwiceCanBeKnown.
    for (int i = 0; i < list->count(); ++i)
        items.append({list->spellAt(i).name, list->spellAt(i).num});
    return items;
}

// Each test builds its own Scene, so every test starts from the same contents. Spells are
// registered before characters because the characters' stored lists are made from the numbers num
// holds.
class Scene : public WindowHarness
{
public:
    // Spells of ARS MAGICA and RÊVE DE DRAGON, by name.
    QHash<QString, int> num;

    Scene()
    {
        for (const QString &name : {QStringLiteral("Lumière"), QStringLiteral("éclair"),
                                    QStringLiteral("Armure"), QStringLiteral("Zèle")})
            num[name] = data.spell(Ars, name);
        for (const QString &name : {QStringLiteral("Sommeil"), QStringLiteral("Brume")})
            num[name] = data.spell(Reve, name);
        // ALDO's list is stored with Zèle before Armure, out of name order, so tests that expect
        // Armure first show that the window sorts what it reads. BRUNE gets no list, and CÉLIA
        // belongs to the other game.
        data.character(QStringLiteral("ALDO"), Ars, {num["Zèle"], num["Armure"]});
        data.character(QStringLiteral("BRUNE"), Ars);
        data.character(QStringLiteral("CÉLIA"), Reve, {num["Sommeil"]});
    }
};

} // namespace

// QTest runs each private slot as one test. A slot with a _data companion is run once per row that
// the companion adds, reading the row through QFETCH.
class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void clickOnGame();
    void clickOnCurrentGameReadsItAfresh();
    void clickOnCharacterOfCurrentGame();
    void clickOnCharacterOfAnotherGame();
    void knownSpells_data();
    void knownSpells();
    void characterOfGameWithoutSpells();
    void clickOnCurrentCharacterRereadsItsList();
    void keyboardMoveChooses_data();
    void keyboardMoveChooses();

    void doubleClickWithoutCharacter_data();
    void doubleClickWithoutCharacter();
    void doubleClickOnKnownSpellWarns();
    void teachAndForget_data();
    void teachAndForget();
    void sameNameTwiceCanBeKnown();
    void refusedWriteLeavesTheStoredList_data();
    void refusedWriteLeavesTheStoredList();
    void doubleClickWithoutSelectedItemDoesNothing_data();
    void doubleClickWithoutSelectedItemDoesNothing();
    void onlyTheLeftButtonTeachesAndForgets_data();
    void onlyTheLeftButtonTeachesAndForgets();
    void reloadOfGameKeepsKnownSpells();
    void anotherPlayersChangeIsKept_data();
    void anotherPlayersChangeIsKept();
    void chargerListeRefills_data();
    void chargerListeRefills();
};

void TestSelection::clickOnGame()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(0, Ars);
    QCOMPARE(ui(f).L[0]->text(), Ars);
    QCOMPARE(f.windowTitle(), Ars);
    // Only a game is chosen, so no character is current: the second label is blank and the
    // known-spell list is empty.
    QCOMPARE(ui(f).L[1]->text(), QString());
    QCOMPARE(ui(f).LS[1]->count(), 0);
    // Sorted in French order, whatever the case and accents; each with its number.
    const QList<QPair<QString, int>> expected = {{"Armure", s.num["Armure"]},
                                                 {"éclair", s.num["éclair"]},
                                                 {"Lumière", s.num["Lumière"]},
                                                 {"Zèle", s.num["Zèle"]}};
    QCOMPARE(itemsOf(ui(f).LS[0]), expected);
    // The label's size follows its text.
    QCOMPARE(ui(f).L[0]->size(), ui(f).L[0]->sizeHint());
}

void TestSelection::clickOnCurrentGameReadsItAfresh()
{
    // The catalogue may be shared: clicking the current game again shows what
    // others wrote since, and its character stays current.
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    const auto shownBefore = itemsOf(ui(f).LS[1]);
    // Clicks the game that is already current. ALDO must stay current and keep the same known
    // spells.
    s.click(0, Ars);
    QCOMPARE(ui(f).L[0]->text(), Ars);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(ui(f).LS[0]->count(), 4);
    QCOMPARE(itemsOf(ui(f).LS[1]), shownBefore);

    // The second Catalogue acts as another writer. It adds Brasier to Ars and replaces ALDO's
    // stored list with Zèle alone, while the window's lists still show the old state.
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    const int added =
        other.addSpell(Ars, QStringLiteral("Brasier"), QStringLiteral("{\\rtf1 }")).valueOr(0);
    QVERIFY(other.setChosen(QStringLiteral("ALDO"), padded(s.num["Zèle"])));
    // A second click on the current game must pick up both changes: five spells including the new
    // number, and ALDO's list as the other writer left it, all without a dialog.
    s.click(0, Ars);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(ui(f).LS[0]->count(), 5);
    QVERIFY(ui(f).LS[0]->numbers().contains(added));
    QCOMPARE(itemsOf(ui(f).LS[1]), (QList<QPair<QString, int>>{{"Zèle", s.num["Zèle"]}}));
    QVERIFY(s.dialogs.shown.isEmpty());
}

void TestSelection::clickOnCharacterOfCurrentGame()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(0, Ars);
    // The game's spells are not read again: their list is not refilled.
    QSignalSpy refilled(ui(f).LS[0]->model(), &QAbstractItemModel::modelReset);
    s.click(1, QStringLiteral("ALDO"));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(ui(f).L[0]->text(), Ars);
    QCOMPARE(refilled.count(), 0);
    const QList<QPair<QString, int>> expected = {{"Armure", s.num["Armure"]},
                                                 {"Zèle", s.num["Zèle"]}};
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
    // The game list keeps its selection.
    QCOMPARE(ui(f).LM[0]->currentItem()->text(), Ars);
    QVERIFY(ui(f).LM[0]->currentItem()->isSelected());
}

void TestSelection::clickOnCharacterOfAnotherGame()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(0, Ars);
    // CÉLIA belongs to RÊVE DE DRAGON, so choosing her while Ars is shown switches the game too.
    // The label, the title and the game's spells all follow her game.
    s.click(1, QStringLiteral("CÉLIA"));
    QCOMPARE(ui(f).L[0]->text(), Reve);
    QCOMPARE(f.windowTitle(), Reve);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("CÉLIA"));
    const QList<QPair<QString, int>> game = {{"Brume", s.num["Brume"]},
                                             {"Sommeil", s.num["Sommeil"]}};
    QCOMPARE(itemsOf(ui(f).LS[0]), game);
    const QList<QPair<QString, int>> known = {{"Sommeil", s.num["Sommeil"]}};
    QCOMPARE(itemsOf(ui(f).LS[1]), known);
}

void TestSelection::knownSpells_data()
{
    QTest::addColumn<QStringList>("stored"); // spell names, or "#n" for a number no spell has
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty list knows nothing") << QStringList{} << QStringList{};
    QTest::newRow("listed in name order, not stored order")
        << QStringList{"Zèle", "Lumière", "éclair"} << QStringList{"éclair", "Lumière", "Zèle"};
    QTest::newRow("number of a deleted spell is not shown, the others are")
        << QStringList{"Zèle", "#9999", "Armure"} << QStringList{"Armure", "Zèle"};
    QTest::newRow("spell of another game is still shown")
        << QStringList{"Sommeil", "Armure"} << QStringList{"Armure", "Sommeil"};
}

void TestSelection::knownSpells()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    Scene s;
    QString list;
    for (const QString &name : stored)
        list += name.startsWith('#') ? padded(name.mid(1).toInt()) : padded(s.num[name]);
    // The list is written straight through the catalogue before the window is shown, so the window
    // only ever reads it.
    QVERIFY(s.data.catalogue.setChosen(QStringLiteral("BRUNE"), list));
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("BRUNE"));
    QList<QPair<QString, int>> expected;
    for (const QString &name : shown)
        expected.append({name, s.num[name]});
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
    QCOMPARE(s.data.chosen(QStringLiteral("BRUNE")), list); // reading writes nothing
}

void TestSelection::characterOfGameWithoutSpells()
{
    Scene s;
    // No spell is registered for OUBLIÉ, and DORA has no stored list.
    QVERIFY(s.data.character(QStringLiteral("DORA"), QStringLiteral("OUBLIÉ")));
    fQUORV &f = s.show();
    // Ars is chosen first, so choosing DORA must replace a filled game list with an empty one, not
    // just leave an empty one alone.
    s.click(0, Ars);
    s.click(1, QStringLiteral("DORA"));
    QCOMPARE(ui(f).L[0]->text(), QStringLiteral("OUBLIÉ"));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("DORA"));
    QCOMPARE(ui(f).LS[0]->count(), 0);
    QCOMPARE(ui(f).LS[1]->count(), 0);
}

void TestSelection::clickOnCurrentCharacterRereadsItsList()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    // The spy starts after ALDO is already current, so only the second click on ALDO is counted.
    QSignalSpy refilled(ui(f).LS[0]->model(), &QAbstractItemModel::modelReset);
    // Another writer changes the stored list; a click on the character reads it again.
    QVERIFY(s.data.catalogue.setChosen(QStringLiteral("ALDO"), padded(s.num["Lumière"])));
    s.click(1, QStringLiteral("ALDO"));
    const QList<QPair<QString, int>> expected = {{"Lumière", s.num["Lumière"]}};
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
    // Rereading the character's list must not reset the game's spell list, since ALDO's game is
    // already shown.
    QCOMPARE(refilled.count(), 0);
}

void TestSelection::keyboardMoveChooses_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("character");
    // The expected values rest on list order: the entry after Ars in the game list is RÊVE DE
    // DRAGON, and the entry after ALDO in the character list is BRUNE. Moving in the game list
    // leaves no character current.
    QTest::newRow("down arrow in the game list") << 0 << Reve << QString();
    QTest::newRow("down arrow in the character list") << 1 << Ars << QStringLiteral("BRUNE");
}

void TestSelection::keyboardMoveChooses()
{
    QFETCH(int, list);
    QFETCH(QString, game);
    QFETCH(QString, character);
    Scene s;
    fQUORV &f = s.show();
    // The starting entry depends on the list under test: Ars in the game list, ALDO in the
    // character list.
    s.click(list, list == 0 ? Ars : QStringLiteral("ALDO"));
    ui(f).LM[list]->setFocus();
    QTest::keyClick(ui(f).LM[list], Qt::Key_Down);
    QCOMPARE(ui(f).L[0]->text(), game);
    QCOMPARE(ui(f).L[1]->text(), character);
}

void TestSelection::doubleClickWithoutCharacter_data()
{
    QTest::addColumn<int>("list");
    QTest::newRow("in the game's spells") << 0;
    QTest::newRow("in the known spells, none being current") << 1;
}

void TestSelection::doubleClickWithoutCharacter()
{
    QFETCH(int, list);
    Scene s;
    fQUORV &f = s.show();
    s.click(0, Ars);
    if (list == 0)
        s.doubleClick(0, QStringLiteral("Lumière"));
    else
        QTest::mouseDClick(ui(f).LS[1]->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // Exactly one warning is shown, and neither stored list changes. ALDO keeps Zèle then Armure
    // in stored order, and BRUNE stays empty.
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, ScriptedDialogs::Kind::Warning);
    QCOMPARE(s.dialogs.shown[0].text, QStringLiteral("Choisissez un personnage."));
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("QUORV"));
    QCOMPARE(ui(f).LS[1]->count(), 0);
    QCOMPARE(ui(f).LS[0]->count(), 4);
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")),
             padded(s.num["Zèle"]) + padded(s.num["Armure"]));
    QCOMPARE(s.data.chosen(QStringLiteral("BRUNE")), QString());
}

void TestSelection::doubleClickOnKnownSpellWarns()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    const QString before = s.data.chosen(QStringLiteral("ALDO"));
    // Zèle is already in ALDO's list, so teaching it again warns. The list keeps its two entries
    // and the store is unchanged.
    s.doubleClick(0, QStringLiteral("Zèle"));
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, ScriptedDialogs::Kind::Warning);
    QCOMPARE(s.dialogs.shown[0].text, QStringLiteral("ALDO connaît déjà ce sort."));
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("QUORV"));
    QCOMPARE(ui(f).LS[1]->count(), 2);
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), before);
}

void TestSelection::teachAndForget_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QStringList>("actions"); // "+name" teaches, "-name" forgets
    QTest::addColumn<QStringList>("known");   // LS(1) afterwards, which is also what is stored
    QTest::newRow("teach a first spell")
        << "BRUNE" << QStringList{"+Lumière"} << QStringList{"Lumière"};
    // éclair falls between Armure and Zèle in French order, even though its initial is lower case
    // and accented.
    QTest::newRow("taught spell goes to its alphabetical place")
        << "ALDO" << QStringList{"+éclair"} << QStringList{"Armure", "éclair", "Zèle"};
    QTest::newRow("forget a known spell")
        << "ALDO" << QStringList{"-Zèle"} << QStringList{"Armure"};
    // Forgetting both of ALDO's spells must store the empty string, which is what the expected
    // stored value becomes when known is empty.
    QTest::newRow("forget the last known spell writes the empty list")
        << "ALDO" << QStringList{"-Zèle", "-Armure"} << QStringList{};
    QTest::newRow("teach then forget the same spell")
        << "BRUNE" << QStringList{"+Zèle", "+Armure", "-Zèle"} << QStringList{"Armure"};
}

void TestSelection::teachAndForget()
{
    QFETCH(QString, character);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, known);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, character);
    // "+" double-clicks the name in the game's spells (list 0) to teach it. "-" double-clicks it
    // in the known spells (list 1) to forget it. mid(1) drops the sign.
    for (const QString &action : actions)
        s.doubleClick(action.startsWith('+') ? 0 : 1, action.mid(1));
    QVERIFY(s.dialogs.shown.isEmpty());
    QList<QPair<QString, int>> expected;
    QString stored;
    // The expected stored string is the known names in display order, each padded. So the window
    // must store in name order too: ALDO taught éclair stores Armure, éclair, Zèle, not the seeded
    // order with éclair added.
    for (const QString &name : known) {
        expected.append({name, s.num[name]});
        stored += padded(s.num[name]);
    }
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
    QCOMPARE(s.data.chosen(character), stored);
    // After the changes, the same character and game are still current and the game's four spells
    // are untouched.
    QCOMPARE(ui(f).L[1]->text(), character);
    QCOMPARE(ui(f).L[0]->text(), Ars);
    QCOMPARE(ui(f).LS[0]->count(), 4);
}

void TestSelection::refusedWriteLeavesTheStoredList_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("spell");
    QTest::newRow("teaching refused") << 0 << "Lumière";
    QTest::newRow("forgetting refused") << 1 << "Zèle";
}

void TestSelection::refusedWriteLeavesTheStoredList()
{
    // When the catalogue refuses the write, the known-spell list goes back to what
    // is stored, so that the next change cannot write a list the user never saw saved.
    QFETCH(int, list);
    QFETCH(QString, spell);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    const QString before = s.data.chosen(QStringLiteral("ALDO"));
    const auto shownBefore = itemsOf(ui(f).LS[1]);
    // From here on, updates to the Personnages table are set to fail with the message "écriture
    // refusée". The error dialog's text is then checked to carry that message.
    QVERIFY(testing::refuseChanges(s.data.catalogue.database(), QStringLiteral("Personnages"),
                                   QStringLiteral("UPDATE"), QStringLiteral("écriture refusée")));
    s.doubleClick(list, spell);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("QUORV"));
    // The error text must start with the catalogue wording followed by a no-break space (U+00A0).
    // QVERIFY2 prints the whole text if this check fails.
    QVERIFY2(s.dialogs.shown[0].text.startsWith(QStringLiteral("Le catalogue «\u00A0")),
             qPrintable(s.dialogs.shown[0].text));
    QVERIFY(s.dialogs.shown[0].text.contains(QStringLiteral("écriture refusée")));
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), before);
    QCOMPARE(itemsOf(ui(f).LS[1]), shownBefore);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
}

void TestSelection::sameNameTwiceCanBeKnown()
{
    Scene s;
    // Registers a second Lumière in Ars with its own number. num still holds the first one's
    // number.
    const int second = s.data.spell(Ars, QStringLiteral("Lumière"));
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("BRUNE"));
    QCOMPARE(ui(f).LS[0]->count(), 5);
    // Both rows named Lumière are double-clicked by position, through rowRect's centre, one after
    // the other. The count is read again on each pass, since teaching does not change the game's
    // list.
    for (int row = 0; row < ui(f).LS[0]->count(); ++row) {
        if (ui(f).LS[0]->spellAt(row).name != QStringLiteral("Lumière"))
            continue;
        const QRect r = ui(f).LS[0]->rowRect(row);
        QTest::mouseDClick(ui(f).LS[0]->viewport(), Qt::LeftButton, {}, r.center());
    }
    // No "already knows" warning appears although both spells share a name, and both numbers are
    // stored, first then second.
    QVERIFY(s.dialogs.shown.isEmpty());
    const QList<QPair<QString, int>> expected = {{"Lumière", s.num["Lumière"]},
                                                 {"Lumière", second}};
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
    QCOMPARE(s.data.chosen(QStringLiteral("BRUNE")), padded(s.num["Lumière"]) + padded(second));
}

void TestSelection::doubleClickWithoutSelectedItemDoesNothing_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("list");
    QTest::newRow("below the game's spells, none selected") << "BRUNE" << 0;
    QTest::newRow("in an empty known-spell list") << "BRUNE" << 1;
    QTest::newRow("below the known spells, none selected") << "ALDO" << 1;
}

void TestSelection::doubleClickWithoutSelectedItemDoesNothing()
{
    QFETCH(QString, character);
    QFETCH(int, list);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, character);
    const QString before = s.data.chosen(character);
    const int count = ui(f).LS[list]->count();
    // Clicks 5 pixels above the viewport's bottom edge, below every row of these short lists, so
    // no item is under the click.
    QTest::mouseDClick(ui(f).LS[list]->viewport(), Qt::LeftButton, {},
                       QPoint(20, ui(f).LS[list]->viewport()->height() - 5));
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(ui(f).LS[list]->count(), count);
    QCOMPARE(s.data.chosen(character), before);
}

void TestSelection::onlyTheLeftButtonTeachesAndForgets_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("spell");
    QTest::newRow("right double click in the game's spells") << Qt::RightButton << 0 << "Lumière";
    QTest::newRow("middle double click in the game's spells") << Qt::MiddleButton << 0 << "Lumière";
    QTest::newRow("right double click in the known spells") << Qt::RightButton << 1 << "Zèle";
    QTest::newRow("middle double click in the known spells") << Qt::MiddleButton << 1 << "Zèle";
}

void TestSelection::onlyTheLeftButtonTeachesAndForgets()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, list);
    QFETCH(QString, spell);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    const QString before = s.data.chosen(QStringLiteral("ALDO"));
    const auto known = itemsOf(ui(f).LS[1]);
    // The extra argument sends the double click with a button other than the left one. Both the
    // shown and the stored lists must stay as they were.
    s.doubleClick(list, spell, button);
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(itemsOf(ui(f).LS[1]), known);
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), before);
    // The left button still does.
    s.doubleClick(list, spell);
    // ALDO does not know Lumière and does know Zèle, so in every row the left double click either
    // teaches or forgets, and both lists change.
    QVERIFY(itemsOf(ui(f).LS[1]) != known);
    QVERIFY(s.data.chosen(QStringLiteral("ALDO")) != before);
}

void TestSelection::reloadOfGameKeepsKnownSpells()
{
    // After a reload of the game's spells (a spell deleted, an editor closed) the
    // character stays current and its known spells are read again by the reload
    // itself, so the next change does not write a list that lost them.
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ALDO"));
    // Armure is deleted through the catalogue while ALDO, who knows it, is current.
    QVERIFY(s.data.catalogue.deleteSpell(s.num["Armure"]));
    // Reloads Ars's spells by calling bQuorv directly, with ALDO still current.
    QVERIFY(bQuorv::ChargerJeu(f, s.services, Ars));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    const QList<QPair<QString, int>> known = {{"Zèle", s.num["Zèle"]}};
    // Only Zèle is shown as known, since Armure's number no longer matches any of the three
    // remaining spells.
    QCOMPARE(itemsOf(ui(f).LS[1]), known);
    QCOMPARE(ui(f).LS[0]->count(), 3);
    s.doubleClick(0, QStringLiteral("Lumière"));
    QVERIFY(s.dialogs.shown.isEmpty());
    // Teaching Lumière stores Lumière then Zèle. The deleted Armure's number is not written back.
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")),
             padded(s.num["Lumière"]) + padded(s.num["Zèle"]));
}

void TestSelection::anotherPlayersChangeIsKept_data()
{
    // Another player changes the character's spells after this window read them;
    // then this window's user teaches or forgets one.
    QTest::addColumn<QString>("character");
    // otherStores is the list the second Catalogue writes after the window's read. action is one
    // "+" or "-" step by this window. known is the list expected both stored and shown after that
    // step.
    QTest::addColumn<QStringList>("otherStores");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("known");

    QTest::newRow("both teach a spell")
        << "BRUNE" << QStringList{"Lumière"} << "+Armure" << QStringList{"Armure", "Lumière"};
    QTest::newRow("one forgets, the other teaches")
        << "ALDO" << QStringList{"Armure"} << "+éclair" << QStringList{"Armure", "éclair"};
    QTest::newRow("both forget a spell")
        << "ALDO" << QStringList{"Zèle"} << "-Zèle" << QStringList{};
    // The window teaches a spell the other player has just stored, with no warning. It ends up
    // stored once.
    QTest::newRow("both teach the same spell")
        << "BRUNE" << QStringList{"Zèle"} << "+Zèle" << QStringList{"Zèle"};
}

void TestSelection::anotherPlayersChangeIsKept()
{
    QFETCH(QString, character);
    QFETCH(QStringList, otherStores);
    QFETCH(QString, action);
    QFETCH(QStringList, known);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, character);

    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    QList<int> theirs;
    for (const QString &name : otherStores)
        theirs.append(s.num[name]);
    // theirs is written as ALDO's or BRUNE's stored list through buildChosenList, while the window
    // still shows what it read earlier.
    QVERIFY(other.setChosen(character, buildChosenList(theirs)));

    // The step applies to the list as the other player left it. In "one forgets, the other
    // teaches", the other keeps only Armure and this window adds éclair, giving Armure, éclair
    // rather than Armure, éclair, Zèle.
    s.doubleClick(action.startsWith('+') ? 0 : 1, action.mid(1));
    QVERIFY(s.dialogs.shown.isEmpty());
    QList<QPair<QString, int>> expected;
    QString stored;
    for (const QString &name : known) {
        expected.append({name, s.num[name]});
        stored += padded(s.num[name]);
    }
    QCOMPARE(s.data.chosen(character), stored);
    // The window shows what is stored now, the other player's change included.
    QCOMPARE(itemsOf(ui(f).LS[1]), expected);
}

void TestSelection::chargerListeRefills_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("list");
    QTest::newRow("0 refills the game list") << 0 << 0;
    QTest::newRow("1 refills the character list") << 1 << 1;
    // Index 0 selects the game list, and every other value, 2 and -1 included, selects the
    // character list.
    QTest::newRow("any other value refills the character list") << 2 << 1;
    QTest::newRow("a negative value refills the character list") << -1 << 1;
}

void TestSelection::chargerListeRefills()
{
    QFETCH(int, index);
    QFETCH(int, list);
    Scene s;
    fQUORV &f = s.show();
    s.click(0, Ars);
    s.click(1, QStringLiteral("ALDO"));
    // AAA and the new game NOUVEAU are added after the window filled its lists. Their presence
    // afterwards shows that the refill read the catalogue again.
    QVERIFY(s.data.character(QStringLiteral("AAA"), QStringLiteral("NOUVEAU")));
    s.data.spell(QStringLiteral("NOUVEAU"), QStringLiteral("Sort"));
    bQuorv::ChargerListe(f, s.services, index);
    QStringList expected;
    if (list == 0) {
        // The expected entries are read from the catalogue itself. Games appear as listed, and
        // characters as name, four tabs, then game, which is the form entryOf is compared against.
        expected = *s.data.catalogue.games();
    } else {
        for (const CharacterRef &c : *s.data.catalogue.characters())
            expected << c.name + QStringLiteral("\t\t\t\t") + c.game;
    }
    QStringList items;
    for (int i = 0; i < ui(f).LM[list]->count(); ++i)
        items << entryOf(ui(f).LM[list]->item(i));
    QCOMPARE(items, expected);
    QVERIFY(items.contains(list == 0 ? QStringLiteral("NOUVEAU")
                                     : QStringLiteral("AAA\t\t\t\tNOUVEAU")));
    // The refilled list ends with nothing selected, while the other list keeps the selection made
    // by the two clicks above.
    QVERIFY(!ui(f).LM[list]->selectedItem());
    // The other list, the labels and the spell lists are not touched.
    QVERIFY(ui(f).LM[1 - list]->selectedItem());
    QCOMPARE(ui(f).L[0]->text(), Ars);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    // The unchanged counts, four game spells and ALDO's two, show that the spell lists were not
    // refilled.
    QCOMPARE(ui(f).LS[0]->count(), 4);
    QCOMPARE(ui(f).LS[1]->count(), 2);
}

// QTEST_MAIN supplies main, creates the application and runs every slot of TestSelection. The moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
