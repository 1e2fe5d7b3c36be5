// The main window: its controls, its load, the button dispatch, the layouts and F1.

#include "../support/window_harness.h"

#include "main_window/lists.h"
#include "shell/shown_names.h"
#include "shell/twips.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::ui;
using Harness = quorv::testing::WindowHarness;

namespace
{

// Gives a control's geometry in twips as an integer rectangle, so that it can be compared with the
// design figures below.
QRect twips(const QWidget *w)
{
    return twipsGeometry(w).toRect();
}

// Index of a control in its window's stacking order: higher is further in front.
int depth(const QWidget *w)
{
    // QWidget::raise and lower move a widget within its parent's children list, and the last child
    // is painted on top, so a larger index means the control is further in front.
    return w->parentWidget()->children().indexOf(const_cast<QWidget *>(w));
}

} // namespace

class TestFQuorv : public QObject
{
    Q_OBJECT
private slots:
    void loadOnEmptyCatalogue();
    void loadFillsGameAndCharacterLists();
    void characterItemShowsItsName();
    void characterNameWithTabsStaysWhole();
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void stackingOrderAtStart();
    void layouts_data();
    void layouts();
    void layoutLeavesSheetVisibility();
    void menuButtonsSwitchLists_data();
    void menuButtonsSwitchLists();
    void commandButtonsRunTheirCommand_data();
    void commandButtonsRunTheirCommand();
    void buttonWithoutCommandDoesNothing();
    void closeButtonClosesWindow();
    void f1OpensHelp_data();
    void f1OpensHelp();
    void otherKeysOpenNothing();
    void chooseGameActsAsAClick();
    void showSpellSelectsAndScrolls();
    void menuEntriesAndTheirShortcuts_data();
    void menuEntriesAndTheirShortcuts();
    void droppedFilesNameTheirPlace_data();
    void droppedFilesNameTheirPlace();
};

void TestFQuorv::loadOnEmptyCatalogue()
{
    Harness h;
    QVERIFY(h.data.opened);
    h.show();
    fQUORV &f = *h.window;
    QCOMPARE(ui(f).LM[0]->count(), 0);
    QCOMPARE(ui(f).LM[1]->count(), 0);
    QCOMPARE(ui(f).LS[0]->count(), 0);
    QCOMPARE(ui(f).LS[1]->count(), 0);
    QCOMPARE(ui(f).L[0]->text(), QString());
    QCOMPARE(ui(f).L[1]->text(), QString());
    QCOMPARE(f.windowTitle(), QStringLiteral("QUORV"));
    QVERIFY(ui(f).R->isHidden());
    // The sheet box writes RTF in Times New Roman 8.25 until a sheet changes its font.
    ui(f).R->setText(QStringLiteral("<vide>"));
    // TextRTF gives the box's content as RTF, which shows the default font the sheet box writes
    // with.
    const QString placeholder = ui(f).R->TextRTF();
    QVERIFY2(placeholder.startsWith(QStringLiteral("{\\rtf1")), qPrintable(placeholder));
    QVERIFY(placeholder.endsWith(QStringLiteral("}\r\n")));
    QVERIFY2(placeholder.contains(QStringLiteral("Times New Roman;")), qPrintable(placeholder));
    QVERIFY2(placeholder.contains(QStringLiteral("\\fs17")), qPrintable(placeholder));
    QVERIFY(placeholder.contains(QStringLiteral("<vide>")));
    ui(f).R->setText(QString());
    QCOMPARE(ui(f).R->Text(), QString());
    // 800 × 600 pixels is the 12000 × 9000 twips design size at 15 twips per pixel.
    QCOMPARE(f.size(), QSize(800, 600));
    QVERIFY(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(h.dialogs.shown.isEmpty());
    // Both lists share one rectangle reaching 120 twips above the bottom edge;
    // the character list is the one in front.
    QCOMPARE(twips(ui(f).LM[0]), QRect(120, 4020, 1755, 4860));
    QCOMPARE(twips(ui(f).LM[1]), QRect(120, 4020, 1755, 4860));
    QVERIFY(depth(ui(f).LM[1]) > depth(ui(f).LM[0]));
    // The labels lost their design border and follow their text.
    QCOMPARE(ui(f).L[0]->frameStyle(), int(QFrame::NoFrame));
    QVERIFY(ui(f).L[0]->autoSize());
    // The window stands by the centring rule on its screen.
    const QRect screen = f.screen()->geometry();
    // The screen size is turned into twips (×15), centred in twips, and the result is turned back
    // into pixels with rounding and moved by the screen's top-left corner, so the window also
    // lands right on a screen that does not start at 0,0.
    const QPoint at = centredTwips(screen.size() * 15, 12000, 9000);
    QCOMPARE(f.pos(), screen.topLeft() + QPoint(qRound(at.x() / 15.0), qRound(at.y() / 15.0)));
}

void TestFQuorv::loadFillsGameAndCharacterLists()
{
    Harness h;
    h.data.spell(QStringLiteral("RÊVE DE DRAGON"), QStringLiteral("Sommeil"));
    h.data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Lumière"));
    h.data.spell(QStringLiteral("ÉPÉES"), QStringLiteral("Feu"));
    const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRST"); // the full 20 characters
    QVERIFY(h.data.character(QStringLiteral("ZOÉ"), QStringLiteral("ARS MAGICA")));
    QVERIFY(h.data.character(full, QStringLiteral("ÉPÉES")));
    QVERIFY(h.data.character(QStringLiteral("émile"), QStringLiteral("RÊVE DE DRAGON")));
    h.show();
    fQUORV &f = *h.window;

    QStringList games;
    for (int i = 0; i < ui(f).LM[0]->count(); ++i)
        games << ui(f).LM[0]->item(i)->text();
    // The game list shows catalogue.games() in the same order: ARS MAGICA, ÉPÉES, RÊVE DE DRAGON.
    QCOMPARE(games, h.data.catalogue.games());
    QCOMPARE(games, (QStringList{QStringLiteral("ARS MAGICA"), QStringLiteral("ÉPÉES"),
                                 QStringLiteral("RÊVE DE DRAGON")}));

    QStringList characters;
    for (int i = 0; i < ui(f).LM[1]->count(); ++i)
        characters << entryOf(ui(f).LM[1]->item(i));
    // Each character entry is the name, four tabs and its game. The order ignores case and
    // accents: ABCD…, then émile, then ZOÉ, even though é and Z would sort the other way by code.
    QCOMPARE(characters, (QStringList{full + QStringLiteral("\t\t\t\tÉPÉES"),
                                      QStringLiteral("émile\t\t\t\tRÊVE DE DRAGON"),
                                      QStringLiteral("ZOÉ\t\t\t\tARS MAGICA")}));
    // Loading selects nothing, so no game or character is current, the labels stay empty and the
    // game's spell list stays empty.
    QVERIFY(!ui(f).LM[0]->currentItem() || !ui(f).LM[0]->currentItem()->isSelected());
    QVERIFY(!ui(f).LM[1]->currentItem() || !ui(f).LM[1]->currentItem()->isSelected());
    QCOMPARE(ui(f).L[0]->text(), QString());
    QCOMPARE(ui(f).L[1]->text(), QString());
    QCOMPARE(ui(f).LS[0]->count(), 0);
}

void TestFQuorv::characterItemShowsItsName()
{
    Harness h;
    QVERIFY(h.data.character(QStringLiteral("ALDO"), QStringLiteral("ARS MAGICA")));
    h.show();
    fQUORV &f = *h.window;
    const QModelIndex index = ui(f).LM[1]->model()->index(0, 0);
    // The display text is only the name, while the game comes from GameRole, even though entryOf
    // gives the tab-joined entry.
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("ALDO"));
    QCOMPARE(index.data(GameRole).toString(), QStringLiteral("ARS MAGICA"));
}

void TestFQuorv::characterNameWithTabsStaysWhole()
{
    Harness h;
    h.data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Lumière"));
    h.data.spell(QStringLiteral("RÊVE"), QStringLiteral("Sommeil"));
    // The name holds the same four tabs as the entry separator, followed by a real game name;
    // splitting the entry at its tabs would give AL and RÊVE, but the test requires the whole name
    // and ARS MAGICA.
    const QString name = QStringLiteral("AL\t\t\t\tRÊVE");
    QVERIFY(h.data.character(name, QStringLiteral("ARS MAGICA")));
    h.show();
    fQUORV &f = *h.window;
    ChoiceList *lm = ui(f).LM[1];
    QCOMPARE(lm->count(), 1);
    // B12 brings the character list to the front of the rectangle it shares with the game list, so
    // the click lands on it.
    f.B_Click(12);
    QTest::mouseClick(lm->viewport(), Qt::LeftButton, {},
                      lm->visualItemRect(lm->item(0)).center());
    QCOMPARE(f.currentCharacter(), name);
    QCOMPARE(f.currentGame(), QStringLiteral("ARS MAGICA"));
    QCOMPARE(ui(f).L[1]->text(), name);
}

void TestFQuorv::controlsStandAtTheirPlaces_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("toolTip");
    // Design rectangles in twips as x, y, width, height. The command buttons form three columns (x
    // 120, 750, 1365) of three rows 480 apart; B13–B15 stand along the top.
    const struct {
        const char *row;
        QRect place;
        const char16_t *tip;
    } buttons[16] = {
        {"B0 new game", {120, 360, 510, 480}, u"Nouveau Jeu"},
        {"B1 rename game", {120, 840, 510, 480}, u"Modifier le nom du Jeu"},
        {"B2 delete game", {120, 1320, 510, 480}, u"Supprimer le Jeu"},
        {"B3 new character", {750, 360, 510, 480}, u"Nouveau Perso"},
        {"B4 rename character", {750, 840, 510, 480}, u"Modifier le nom du Perso"},
        {"B5 delete character", {750, 1320, 510, 480}, u"Supprimer le Perso"},
        {"B6 new spell", {1365, 360, 510, 480}, u"Nouveau Sort"},
        {"B7 modify spell", {1365, 840, 510, 480}, u"Modifier le Sort"},
        {"B8 delete spell", {1365, 1320, 510, 480}, u"Supprimer le Sort"},
        {"B9 sheet", {120, 1860, 1755, 480}, u"Voir / Cacher la Feuille"},
        {"B10 print", {120, 2400, 1755, 480}, u"Imprimer la Feuille"},
        {"B11 game menu", {120, 2940, 1755, 480}, u"Menu Jeu"},
        {"B12 character menu", {120, 3480, 1755, 480}, u"Menu Perso"},
        {"B13 side by side", {1980, 120, 510, 480}, u"Listes Verticales"},
        {"B14 one above the other", {6675, 120, 510, 480}, u"Listes Horizontales"},
        {"B15 close", {11375, 120, 510, 480}, u"Fermer l'application"},
    };
    // The row names fix each button's index: B0 through B15, in the order of the table.
    for (int i = 0; i < 16; ++i)
        QTest::newRow(buttons[i].row) << QStringLiteral("B%1").arg(i) << buttons[i].place
                                      << QString::fromUtf16(buttons[i].tip);
    // The three headings have no tooltip, so an empty string is expected.
    QTest::newRow("zL0 heading Jeu") << "zL0" << QRect(120, 120, 495, 255) << QString();
    QTest::newRow("zL1 heading Perso") << "zL1" << QRect(750, 120, 495, 255) << QString();
    QTest::newRow("zL2 heading Sort") << "zL2" << QRect(1365, 120, 495, 255) << QString();
}

void TestFQuorv::controlsStandAtTheirPlaces()
{
    QFETCH(QString, control);
    QFETCH(QRect, place);
    QFETCH(QString, toolTip);
    Harness h;
    h.show();
    auto *w = h.window->findChild<QWidget *>(control);
    QVERIFY(w);
    // Twips figures that are not whole pixels land on the nearest pixel.
    const QRect expected(qRound(place.x() / 15.0), qRound(place.y() / 15.0),
                         qRound(place.width() / 15.0), qRound(place.height() / 15.0));
    QCOMPARE(w->geometry(), expected);
    QCOMPARE(w->toolTip(), toolTip);
    // Every control keeps the arrow cursor, including the buttons.
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
}

void TestFQuorv::stackingOrderAtStart()
{
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    // From the front to the back.
    const QList<QWidget *> order = {ui(f).B[10], ui(f).B[9],  ui(f).B[8],  ui(f).B[7],  ui(f).B[6],  ui(f).B[5],  ui(f).B[4],
                                    ui(f).B[3],  ui(f).B[2],  ui(f).B[1],  ui(f).B[0],  ui(f).R,     ui(f).B[14], ui(f).B[13],
                                    ui(f).B[12], ui(f).B[11], ui(f).LS[0], ui(f).LS[1], ui(f).LM[1], ui(f).LM[0], ui(f).B[15]};
    // Only neighbours are compared, but together the pairs fix the whole order from B10 at the
    // front to B15 at the back.
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(depth(order[i - 1]) > depth(order[i]),
                 qPrintable(order[i - 1]->objectName() + " in front of " + order[i]->objectName()));
    // The headings and the labels are all behind B15, so they are behind every control in the
    // list.
    for (QWidget *label : {static_cast<QWidget *>(ui(f).zL[0]), static_cast<QWidget *>(ui(f).zL[1]),
                           static_cast<QWidget *>(ui(f).zL[2]), static_cast<QWidget *>(ui(f).L[0]),
                           static_cast<QWidget *>(ui(f).L[1])})
        QVERIFY(depth(label) < depth(ui(f).B[15]));
}

void TestFQuorv::layouts_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QRect>("ls0");
    QTest::addColumn<QRect>("ls1");
    // Side by side, LS1 starts 120 twips right of LS0's right edge (1980 + 4890 + 120 = 6990); one
    // above the other, LS1 starts 120 twips below LS0 (720 + 4020 + 120 = 4860).
    const QRect side0(1980, 720, 4890, 8160), side1(6990, 720, 4890, 8160);
    const QRect over0(1980, 720, 9900, 4020), over1(1980, 4860, 9900, 4020);
    QTest::newRow("side by side at start") << QList<int>{} << side0 << side1;
    QTest::newRow("B14 one above the other") << QList<int>{14} << over0 << over1;
    // Only the last layout button pressed counts, and pressing the layout already in place leaves
    // it as it is.
    QTest::newRow("B14 then B13 gives the start again") << QList<int>{14, 13} << side0 << side1;
    QTest::newRow("B13 twice changes nothing") << QList<int>{13, 13} << side0 << side1;
    QTest::newRow("B14 twice changes nothing") << QList<int>{14, 14} << over0 << over1;
    QTest::newRow("B13 B14 B13 B14") << QList<int>{13, 14, 13, 14} << over0 << over1;
}

void TestFQuorv::layouts()
{
    QFETCH(QList<int>, presses);
    QFETCH(QRect, ls0);
    QFETCH(QRect, ls1);
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    for (int index : presses)
        QTest::mouseClick(ui(f).B[index], Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(twips(ui(f).LS[0]), ls0);
    QCOMPARE(twips(ui(f).LS[1]), ls1);
    // The sheet box covers the area right of the buttons, 120 twips from each edge.
    QCOMPARE(twips(ui(f).R), QRect(1980, 120, 9900, 8760));
    QVERIFY(ui(f).R->isHidden());
}

void TestFQuorv::layoutLeavesSheetVisibility()
{
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    // The sheet box is shown first, so this checks that a layout change neither hides it nor moves
    // it.
    ui(f).R->show();
    f.B_Click(14);
    QVERIFY(ui(f).R->isVisible());
    QCOMPARE(twips(ui(f).R), QRect(1980, 120, 9900, 8760));
    f.B_Click(13);
    QVERIFY(ui(f).R->isVisible());
}

void TestFQuorv::menuButtonsSwitchLists_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<int>("inFront");
    QTest::newRow("character list in front at start") << QList<int>{} << 1;
    QTest::newRow("B11 brings the game list") << QList<int>{11} << 0;
    QTest::newRow("B11 twice keeps the game list") << QList<int>{11, 11} << 0;
    QTest::newRow("B11 then B12 brings the character list back") << QList<int>{11, 12} << 1;
    QTest::newRow("B12 at start changes nothing") << QList<int>{12} << 1;
}

void TestFQuorv::menuButtonsSwitchLists()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, inFront);
    Harness h;
    h.data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Lumière"));
    QVERIFY(h.data.character(QStringLiteral("ALDO"), QStringLiteral("ARS MAGICA")));
    QVERIFY(h.data.character(QStringLiteral("BRUNE"), QStringLiteral("ARS MAGICA")));
    h.show();
    fQUORV &f = *h.window;
    // Selecting the second character first lets the test check that switching the front list keeps
    // the selection.
    ui(f).LM[1]->setCurrentRow(1);
    for (int index : presses)
        QTest::mouseClick(ui(f).B[index], Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(depth(ui(f).LM[inFront]) > depth(ui(f).LM[1 - inFront]));
    // childAt at the centre of the shared rectangle finds the front list's viewport, so clicks
    // there really go to that list and not only its stacking index.
    QCOMPARE(f.childAt(ui(f).LM[0]->geometry().center()), ui(f).LM[inFront]->viewport());
    // Only the stacking changed: places, items and selection stay.
    QCOMPARE(twips(ui(f).LM[0]), QRect(120, 4020, 1755, 4860));
    QCOMPARE(twips(ui(f).LM[1]), QRect(120, 4020, 1755, 4860));
    QCOMPARE(ui(f).LM[1]->currentRow(), 1);
    QVERIFY(ui(f).LM[1]->currentItem()->isSelected());
    QCOMPARE(ui(f).LM[1]->count(), 2);
    QCOMPARE(ui(f).LM[0]->count(), 1);
}

void TestFQuorv::commandButtonsRunTheirCommand_data()
{
    QTest::addColumn<int>("index");
    // B0–B10 are the buttons that run commands; B11–B15 switch lists, change the layout or close,
    // and are tested separately.
    const char *rows[11] = {"B0 new game",
                            "B1 rename game",
                            "B2 delete game",
                            "B3 new character",
                            "B4 rename character",
                            "B5 delete character",
                            "B6 new spell",
                            "B7 modify spell",
                            "B8 delete spell",
                            "B9 sheet",
                            "B10 print"};
    for (int i = 0; i < 11; ++i)
        QTest::newRow(rows[i]) << i;
}

void TestFQuorv::commandButtonsRunTheirCommand()
{
    QFETCH(int, index);
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    QList<int> ran;
    // A recorder is set on every command slot, so a click that ran the wrong command, or more than
    // one, would show up in ran.
    for (int i = 0; i < fQUORV::CommandCount; ++i)
        f.setCommand(i, [&ran, i] { ran.append(i); });
    QTest::mouseClick(ui(f).B[index], Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(ran, QList<int>{index});
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFQuorv::buttonWithoutCommandDoesNothing()
{
    Harness h;
    // Commands::None leaves every command slot empty.
    h.show(Harness::Commands::None);
    fQUORV &f = *h.window;
    const QRect ls0 = ui(f).LS[0]->geometry();
    for (int i = 0; i < fQUORV::CommandCount; ++i)
        f.B_Click(i);
    // Indices past the last button and below zero must be ignored as well, with no dialog and no
    // layout change.
    f.B_Click(16);
    f.B_Click(-1);
    QVERIFY(f.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
    QCOMPARE(ui(f).LS[0]->geometry(), ls0);
}

void TestFQuorv::closeButtonClosesWindow()
{
    Harness h;
    h.show();
    QTest::mouseClick(ui(*h.window).B[15], Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!h.window->isVisible());
}

void TestFQuorv::f1OpensHelp_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("focus on the window") << QString();
    QTest::newRow("focus on the game spells") << "LS0";
    QTest::newRow("focus on the known spells") << "LS1";
    QTest::newRow("focus on the character list") << "LM1";
    QTest::newRow("focus on the game list") << "LM0";
}

void TestFQuorv::f1OpensHelp()
{
    QFETCH(QString, focus);
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    QWidget *target = &f;
    if (!focus.isEmpty())
        target = f.findChild<QWidget *>(focus);
    QVERIFY(target);
    // Help is opened on the key release of F1, and whichever child has the focus, the help's owner
    // is always the main window.
    QTest::keyRelease(target, Qt::Key_F1);
    QCOMPARE(h.help.owners.size(), 1);
    QCOMPARE(h.help.owners.first().data(), &f);
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFQuorv::otherKeysOpenNothing()
{
    Harness h;
    h.show();
    // None of these releases, on a list or on the window itself, opens help; only F1 does.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Escape, Qt::Key_A, Qt::Key_Return})
        QTest::keyRelease(ui(*h.window).LS[0], key);
    QTest::keyRelease(h.window.get(), Qt::Key_F12);
    QVERIFY(h.help.owners.isEmpty());
}

void TestFQuorv::chooseGameActsAsAClick()
{
    Harness h;
    const int feu = h.data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Feu"));
    h.data.spell(QStringLiteral("ÉPÉES"), QStringLiteral("Lame"));
    QVERIFY(h.data.character(QStringLiteral("ALDO"), QStringLiteral("ÉPÉES")));
    h.show();
    fQUORV &f = *h.window;
    h.click(1, QStringLiteral("ALDO"));
    QCOMPARE(f.currentCharacter(), QStringLiteral("ALDO"));
    QCOMPARE(f.currentGame(), QStringLiteral("ÉPÉES"));

    // "ARS" is only the start of a game's name; chooseGame needs an exact name, so it returns
    // false and the current game stays.
    QVERIFY(!f.chooseGame(QStringLiteral("ARS")));
    QCOMPARE(f.currentGame(), QStringLiteral("ÉPÉES"));
    // Another game: the character is no longer current, as with a click.
    QVERIFY(f.chooseGame(QStringLiteral("ARS MAGICA")));
    QCOMPARE(f.currentGame(), QStringLiteral("ARS MAGICA"));
    // Choosing another game drops the current character, so its spells no longer fill the lists.
    QCOMPARE(f.currentCharacter(), QString());
    QCOMPARE(ui(f).LS[0]->numbers(), QList<int>{feu});
    QVERIFY(f.selectedSpells(fQUORV::Place::GameSpells).isEmpty());
}

void TestFQuorv::showSpellSelectsAndScrolls()
{
    Harness h;
    QList<int> numbers;
    // 200 spells make the list longer than its view, so showing the 151st needs a scroll.
    for (int i = 0; i < 200; ++i)
        numbers << h.data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')));
    h.show();
    fQUORV &f = *h.window;
    QVERIFY(f.chooseGame(QStringLiteral("ARS MAGICA")));
    // A number that no spell has gives false and selects nothing.
    QVERIFY(!f.showSpell(-5));
    QVERIFY(f.selectedSpells(fQUORV::Place::GameSpells).isEmpty());
    QVERIFY(f.showSpell(numbers[150]));
    QCOMPARE(f.selectedSpells(fQUORV::Place::GameSpells), QList<int>{numbers[150]});
    // showSpell selects only in the game's spell list; the other places stay empty.
    QVERIFY(f.selectedSpells(fQUORV::Place::KnownSpells).isEmpty());
    QVERIFY(f.selectedSpells(fQUORV::Place::Games).isEmpty());
    const int row = ui(f).LS[0]->selectedRow();
    QVERIFY(row >= 0);
    QVERIFY(ui(f).LS[0]->viewport()->rect().contains(ui(f).LS[0]->rowRect(row)));
}

void TestFQuorv::menuEntriesAndTheirShortcuts_data()
{
    QTest::addColumn<fQUORV::Place>("place");
    QTest::addColumn<QString>("widget");
    QTest::newRow("game list") << fQUORV::Place::Games << QStringLiteral("LM0");
    QTest::newRow("character list") << fQUORV::Place::Characters << QStringLiteral("LM1");
    QTest::newRow("game's spells") << fQUORV::Place::GameSpells << QStringLiteral("LS0");
    QTest::newRow("known spells") << fQUORV::Place::KnownSpells << QStringLiteral("LS1");
    QTest::newRow("sheet") << fQUORV::Place::Sheet << QStringLiteral("R");
}

void TestFQuorv::menuEntriesAndTheirShortcuts()
{
    QFETCH(fQUORV::Place, place);
    QFETCH(QString, widget);
    Harness h;
    // The window's own menus, without the entries the commands put there.
    h.show(Harness::Commands::None);
    fQUORV &f = *h.window;
    auto *w = f.findChild<QWidget *>(widget);
    QVERIFY(w);
    QVERIFY(f.menuActions(place).isEmpty());
    const Qt::ContextMenuPolicy before = w->contextMenuPolicy();
    // The first added entry switches the control to a custom context menu; checking first that it
    // was not custom shows that the add made the change.
    QVERIFY(before != Qt::CustomContextMenu);
    QAction first(QStringLiteral("Premier"));
    QAction second(QStringLiteral("Second"));
    second.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    int triggered = 0;
    connect(&second, &QAction::triggered, &f, [&triggered] { ++triggered; });
    f.addMenuAction(place, &first);
    f.addMenuAction(place, &second);
    QCOMPARE(f.menuActions(place), (QList<QAction *>{&first, &second}));
    QCOMPARE(w->contextMenuPolicy(), Qt::CustomContextMenu);
    // The shortcut works from any control of the window.
    f.activateWindow();
    ui(f).LM[0]->setFocus();
    // The focus is on the game list whatever the place tested, so the shortcut must work across
    // the whole window, not only on its own control.
    QTest::keyClick(ui(f).LM[0], Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(triggered, 1);
    for (fQUORV::Place other : {fQUORV::Place::Games, fQUORV::Place::Characters,
                                fQUORV::Place::GameSpells, fQUORV::Place::KnownSpells,
                                fQUORV::Place::Sheet})
        if (other != place)
            QVERIFY(f.menuActions(other).isEmpty());
}

void TestFQuorv::droppedFilesNameTheirPlace_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<fQUORV::Place>("place");
    QTest::newRow("onto the game's spells") << QStringLiteral("LS0") << fQUORV::Place::GameSpells;
    QTest::newRow("onto the known spells") << QStringLiteral("LS1") << fQUORV::Place::KnownSpells;
    QTest::newRow("onto the game list") << QStringLiteral("LM0") << fQUORV::Place::Games;
    // A drop on the bare window, away from every list, is also reported as the Games place.
    QTest::newRow("onto the wall") << QString() << fQUORV::Place::Games;
}

void TestFQuorv::droppedFilesNameTheirPlace()
{
    QFETCH(QString, widget);
    QFETCH(fQUORV::Place, place);
    Harness h;
    h.show();
    fQUORV &f = *h.window;
    // B11 puts the game list in front, so a drop at LM0's centre hits the game list and not the
    // character list that shares its rectangle.
    h.window->B_Click(11);
    QPoint at(700, 20); // the bare wall, right of the labels
    if (!widget.isEmpty()) {
        auto *w = f.findChild<QWidget *>(widget);
        QVERIFY(w);
        at = w->mapTo(&f, w->rect().center());
    }
    QSignalSpy dropped(&f, &fQUORV::filesDropped);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.rtf")),
                  QUrl(QStringLiteral("https://example.org/b.rtf")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c d.txt"))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped[0][0].value<fQUORV::Place>(), place);
    QCOMPARE(dropped[0][1].toStringList(),
             (QStringList{QStringLiteral("/tmp/a.rtf"), QStringLiteral("/tmp/c d.txt")}));

    // Anything but local files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("Boule de feu"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event is set to ignored before it is sent, so a pass would mean the window accepted it;
    // with text and no URLs it must stay ignored.
    refused.ignore();
    QCoreApplication::sendEvent(&f, &refused);
    QVERIFY(!refused.isAccepted());
}

QTEST_MAIN(TestFQuorv)
#include "tst_fquorv.moc"
