// What the main window shows of what is current, as the user sees it: whole names
// in their labels and lists, no highlight on what is not current, the wall's note,
// and the item a right-click menu acts on.

#include "../support/window_harness.h"

#include "main_window/lists.h"
#include "shell/shown_names.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace quorv;
using quorv::testing::ui;
using Harness = quorv::testing::WindowHarness;

class TestWhatIsShown : public QObject
{
    Q_OBJECT
private slots:
    // Each data row pairs a game with a character, whose names are then shown in the two labels
    // L[0] and L[1].
    void chosenNamesFitTheirLabels_data();
    void chosenNamesFitTheirLabels();
    void gameNamesShowWholeInTheirList_data();
    void gameNamesShowWholeInTheirList();
    void characterNoLongerCurrentIsNoLongerHighlighted_data();
    void characterNoLongerCurrentIsNoLongerHighlighted();
    void noteStandsOnTheWallForAWhile_data();
    void noteStandsOnTheWallForAWhile();
    void rightClickActsOnTheItemUnderThePointer_data();
    void rightClickActsOnTheItemUnderThePointer();
};

void TestWhatIsShown::chosenNamesFitTheirLabels_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("game");
    // The rows cover an accent, a copy number in brackets, twenty wide letters and a single
    // letter, to check both a label that grows and one that shrinks.
    QTest::newRow("plain") << "XENA"
                           << "DONJONS";
    QTest::newRow("accented") << "ALDÉRIC"
                              << "ÉPÉES ET SORTILÈGES";
    QTest::newRow("copy number") << "ALDÉRIC (2)"
                                 << "DONJONS (2)";
    QTest::newRow("20 wide characters") << "WWWWWWWWWWWWWWWWWWWW"
                                        << "MMMMMMMMMMMMMMMMMMMM";
    QTest::newRow("one letter") << "I"
                                << "J";
}

// Each label shows its whole text inside the window, after a character of another
// length was shown before it.
void TestWhatIsShown::chosenNamesFitTheirLabels()
{
    QFETCH(QString, character);
    QFETCH(QString, game);
    Harness h;
    // Giving each game a spell brings it into the catalogue; the second game, AUTRE, holds the
    // short character AB.
    h.data.spell(game, QStringLiteral("Lumière"));
    h.data.spell(QStringLiteral("AUTRE"), QStringLiteral("Ombre"));
    QVERIFY(h.data.character(character, game));
    QVERIFY(h.data.character(QStringLiteral("AB"), QStringLiteral("AUTRE")));
    h.show();
    fQUORV &f = *h.window;
    // AB is shown first, so the label must then resize to the new character's name and not keep
    // the width it had for AB.
    h.click(1, QStringLiteral("AB"));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("AB"));
    h.click(1, character);
    QCOMPARE(f.currentCharacter(), character);
    // L[0] holds the game's name and L[1] the character's; each label is checked for width,
    // height, position inside the window and clearance from the button to its right.
    for (QLabel *label : ui(f).L) {
        const QString text = label == ui(f).L[0] ? game : character;
        QCOMPARE(label->text(), text);
        // The width the text needs is measured in the label's own font, so the check holds
        // whatever the font size is.
        const int needed = label->fontMetrics().horizontalAdvance(text);
        QVERIFY2(label->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                                .arg(text)
                                .arg(label->contentsRect().width())
                                .arg(needed)));
        // The height check makes sure that the label cannot be squeezed shorter than one line of
        // its font.
        QVERIFY(label->contentsRect().height() >= label->fontMetrics().height());
        QVERIFY2(f.rect().contains(label->geometry()), qPrintable(text));
        // It stops short of the button on its right.
        const QWidget *next = ui(f).B[label == ui(f).L[0] ? 14 : 15];
        QVERIFY2(label->geometry().right() < next->x(), qPrintable(text));
    }
}

void TestWhatIsShown::gameNamesShowWholeInTheirList_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<bool>("listFont"); // shown in the list's own font
    // Only the short names keep the list's font; the rows marked false expect the delegate to give
    // a smaller font.
    QTest::newRow("short") << "DONJONS" << true;
    QTest::newRow("one letter") << "J" << true;
    QTest::newRow("accented, 19 characters") << "ÉPÉES ET SORTILÈGES" << false;
    QTest::newRow("20 wide characters") << "WWWWWWWWWWWWWWWWWWWW" << false;
    QTest::newRow("20 M") << "MMMMMMMMMMMMMMMMMMMM" << false;
    QTest::newRow("20 characters with spaces") << "LA TERRE DU MILIEU 2" << false;
}

// A game's name, at most 20 characters, shows whole in the game list: a name too
// wide for it takes a smaller font; a short one keeps the list's.
void TestWhatIsShown::gameNamesShowWholeInTheirList()
{
    QFETCH(QString, game);
    QFETCH(bool, listFont);
    Harness h;
    h.data.spell(game, QStringLiteral("Lumière"));
    h.data.spell(QStringLiteral("AB"), QStringLiteral("Ombre"));
    h.show();
    fQUORV &f = *h.window;
    // Command 11 shows the game list, which is checked visible before its items are read.
    f.B_Click(11);
    ChoiceList *list = ui(f).LM[0];
    QVERIFY(list->isVisible());
    // The item is found by its exact text; when several items match, the last one found is kept.
    QListWidgetItem *item = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == game)
            item = list->item(i);
    QVERIFY(item);
    // The list's delegate must be a NameDelegate, since the font and tooltip that are checked come
    // from it.
    auto *delegate = dynamic_cast<NameDelegate *>(list->itemDelegate());
    QVERIFY(delegate);
    // Builds the style option the view would pass for this item: its widget, font and rect. The
    // delegate then fills in the text and font it would paint with.
    QStyleOptionViewItem listOption;
    listOption.initFrom(list);
    listOption.font = list->font();
    listOption.widget = list;
    listOption.rect = list->visualItemRect(item);
    QStyleOptionViewItem option = listOption;
    delegate->initStyleOption(&option, list->indexFromItem(item));
    // The text painted must be names::shown(game), not the raw stored name.
    QCOMPARE(option.text, names::shown(game));
    // Room is the narrower of the item rect and the viewport, less the focus-frame margin plus one
    // on each side. For example, a 150-pixel item in a 140-pixel viewport with a 2-pixel margin
    // leaves 140 - 2 × 3 = 134 pixels.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int room = qMin(option.rect.width(), list->viewport()->width()) - 2 * margin;
    const int needed = QFontMetrics(option.font).horizontalAdvance(option.text);
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: %2 px for %3 px of text at %4 points")
                                            .arg(game)
                                            .arg(room)
                                            .arg(needed)
                                            .arg(option.font.pointSizeF())));
    // The font stays the list's exactly when the row expects it; otherwise it is smaller but never
    // under 4 points.
    QCOMPARE(option.font.pointSizeF() == list->font().pointSizeF(), listFont);
    QVERIFY(option.font.pointSizeF() >= 4);
    // Made smaller, it reads at ease in its tooltip; in the list's font, it needs none.
    QCOMPARE(delegate->toolTipFor(list, listOption, list->indexFromItem(item)).isEmpty(), listFont);
}

void TestWhatIsShown::characterNoLongerCurrentIsNoLongerHighlighted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a search result in another game") << "search";
    QTest::newRow("a click on another game") << "click";
}

// When the current character stops being current because another game became
// current, its list highlights no one, and a double-click on a spell asks for one.
void TestWhatIsShown::characterNoLongerCurrentIsNoLongerHighlighted()
{
    // Either route makes CTHULHU current while ALDÉRIC, a character of DONJONS, had been current.
    QFETCH(QString, how);
    Harness h;
    h.data.spell(QStringLiteral("DONJONS"), QStringLiteral("Boule"));
    h.data.spell(QStringLiteral("CTHULHU"), QStringLiteral("Folie"));
    QVERIFY(h.data.character(QStringLiteral("ALDÉRIC"), QStringLiteral("DONJONS")));
    h.show();
    fQUORV &f = *h.window;
    // A click on ALDÉRIC makes him current and leaves exactly one highlighted row in the character
    // list.
    h.click(1, QStringLiteral("ALDÉRIC"));
    QCOMPARE(f.currentCharacter(), QStringLiteral("ALDÉRIC"));
    QCOMPARE(ui(f).LM[1]->selectedItems().size(), 1);
    if (how == QLatin1String("search"))
        QVERIFY(f.chooseGame(QStringLiteral("CTHULHU")));
    else
        h.click(0, QStringLiteral("CTHULHU"));
    QCOMPARE(f.currentGame(), QStringLiteral("CTHULHU"));
    // Changing the game clears the current character to an empty string.
    QCOMPARE(f.currentCharacter(), QString());
    // Command 12 is pressed before the character list is read, as in
    // rightClickActsOnTheItemUnderThePointer; after it the list must highlight no one.
    f.B_Click(12);
    QCOMPARE(ui(f).LM[1]->selectedItems().size(), 0);
    // With no current character, double-clicking a game spell raises exactly one dialog, which
    // asks for a character to be chosen.
    h.doubleClick(0, QStringLiteral("Folie"));
    QCOMPARE(h.dialogs.shown.size(), 1);
    QCOMPARE(h.dialogs.shown[0].text, QStringLiteral("Choisissez un personnage."));
}

void TestWhatIsShown::noteStandsOnTheWallForAWhile_data()
{
    // "about" is the place the note covers; "ended" tells how the note is taken down: by a game
    // click, by a character click or by its timer.
    QTest::addColumn<fQUORV::Place>("about");
    QTest::addColumn<QString>("ended");
    QTest::newRow("about a game, ended by choosing a game") << fQUORV::Place::Games << "game";
    QTest::newRow("about a character, ended by choosing one")
        << fQUORV::Place::Characters << "character";
    QTest::newRow("about a game, ended by its time") << fQUORV::Place::Games << "time";
}

// The note stands in front, in the place of the name it is about, whole and between
// the buttons around that place, until a name shows there again or its time is over.
void TestWhatIsShown::noteStandsOnTheWallForAWhile()
{
    QFETCH(fQUORV::Place, about);
    QFETCH(QString, ended);
    Harness h;
    h.data.spell(QStringLiteral("DONJONS"), QStringLiteral("Boule"));
    QVERIFY(h.data.character(QStringLiteral("ALDÉRIC"), QStringLiteral("DONJONS")));
    h.show();
    fQUORV &f = *h.window;
    // The twenty W and the non-breaking spaces around them make a long, hard-to-break line, so the
    // note must wrap and grow tall enough.
    const QString text = QStringLiteral("Le personnage «\u00A0WWWWWWWWWWWWWWWWWWWW\u00A0» a été "
                                        "supprimé par un autre programme.");
    f.showNote(about, text);
    QCOMPARE(f.note(), text);
    auto *note = f.findChild<QLabel *>(QStringLiteral("Note"));
    QVERIFY(note);
    // The index of the covered label also picks the buttons around it: B[13] and B[14] frame the
    // game label, and B[14] and B[15] frame the character label.
    const int label = about == fQUORV::Place::Games ? 0 : 1;
    QVERIFY(note->geometry().intersects(ui(f).L[label]->geometry()));
    QVERIFY(note->geometry().left() > ui(f).B[13 + label]->geometry().right());
    QVERIFY(note->geometry().right() < ui(f).B[14 + label]->x());
    // The note must end above the game-spell list, so it never hides the lists.
    QVERIFY(note->y() + note->height() < ui(f).LS[0]->y());
    // In front of the labels and buttons it lies over.
    QCOMPARE(f.childAt(note->geometry().center()), note);
    // Its text is whole at the note's size.
    const QRect needed = note->fontMetrics().boundingRect(
        note->contentsRect().adjusted(note->margin(), note->margin(), -note->margin(),
                                      -note->margin()),
        Qt::TextWordWrap | Qt::AlignCenter, text);
    QVERIFY2(
        note->contentsRect().height() - 2 * note->margin() >= needed.height(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(note->contentsRect().height()).arg(needed.height())));

    // A click showing a name in the covered place ends the note at once. Otherwise the test waits
    // up to NoteSeconds plus two seconds for the timer to clear it.
    if (ended == QLatin1String("game"))
        h.click(0, QStringLiteral("DONJONS"));
    else if (ended == QLatin1String("character"))
        h.click(1, QStringLiteral("ALDÉRIC"));
    else
        QTRY_VERIFY_WITH_TIMEOUT(f.note().isEmpty(), (fQUORV::NoteSeconds + 2) * 1000);
    QCOMPARE(f.note(), QString());
    // Ending the note both empties its text and hides its label.
    QVERIFY(note->isHidden());
}

void TestWhatIsShown::rightClickActsOnTheItemUnderThePointer_data()
{
    QTest::addColumn<fQUORV::Place>("place");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("item");
    // Each row names the place whose menu gets the entry, the view's object name and the text of
    // the item to right-click; the known-spell row targets Éclair while Boule is selected.
    QTest::newRow("another game") << fQUORV::Place::Games << "LM0"
                                  << "CTHULHU";
    QTest::newRow("the current game") << fQUORV::Place::Games << "LM0"
                                      << "DONJONS";
    QTest::newRow("a character of another game") << fQUORV::Place::Characters << "LM1"
                                                 << "XENA";
    QTest::newRow("a game's spell") << fQUORV::Place::GameSpells << "LS0"
                                    << "Éclair";
    QTest::newRow("a known spell") << fQUORV::Place::KnownSpells << "LS1"
                                   << "Éclair";
}

// With DONJONS and ALDÉRIC current and « Boule » selected, a right-click on another
// item opens a menu whose entry finds that item current or selected.
void TestWhatIsShown::rightClickActsOnTheItemUnderThePointer()
{
    QFETCH(fQUORV::Place, place);
    QFETCH(QString, widget);
    QFETCH(QString, item);
    Harness h;
    // Both spells belong to DONJONS and ALDÉRIC knows both, so Éclair appears in the game-spell
    // list and in the known-spell list.
    const int boule = h.data.spell(QStringLiteral("DONJONS"), QStringLiteral("Boule"));
    const int eclair = h.data.spell(QStringLiteral("DONJONS"), QStringLiteral("Éclair"));
    h.data.spell(QStringLiteral("CTHULHU"), QStringLiteral("Folie"));
    QVERIFY(
        h.data.character(QStringLiteral("ALDÉRIC"), QStringLiteral("DONJONS"), {boule, eclair}));
    QVERIFY(h.data.character(QStringLiteral("XENA"), QStringLiteral("CTHULHU")));
    h.show();
    fQUORV &f = *h.window;
    h.click(0, QStringLiteral("DONJONS"));
    h.click(1, QStringLiteral("ALDÉRIC"));
    QCOMPARE(f.currentCharacter(), QStringLiteral("ALDÉRIC"));
    for (int list : {0, 1})
        QVERIFY(f.showSpell(boule) || list == 1);
    // Row 0 of ALDÉRIC's known spells is Boule, since Boule sorts before Éclair; it is the
    // selection that the right-click must replace.
    ui(f).LS[1]->setCurrentRow(0);

    QString gameSeen, characterSeen;
    QList<int> spellsSeen;
    // When triggered, the entry records the current game, the current character and the spells
    // selected in the place under test, as the menu would find them.
    QAction entry(QStringLiteral("Entrée"));
    connect(&entry, &QAction::triggered, &f, [&] {
        gameSeen = f.currentGame();
        characterSeen = f.currentCharacter();
        spellsSeen = f.selectedSpells(place);
    });
    f.addMenuAction(place, &entry);

    auto *view = f.findChild<QAbstractItemView *>(widget);
    QVERIFY(view);
    // The game and character lists are shown through commands 11 and 12 before their items are
    // located.
    if (place == fQUORV::Place::Games)
        f.B_Click(11);
    else if (place == fQUORV::Place::Characters)
        f.B_Click(12);
    QModelIndex index;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toString() == item)
            index = view->model()->index(row, 0);
    QVERIFY2(index.isValid(), qPrintable(item));
    const QPoint at = view->visualRect(index).center();
    bool menuShown = false;
    // A zero-delay timer runs only once the event loop turns, which here is while the menu is
    // open. It acts only on a popup holding the entry, so menuShown stays false if no such menu
    // appears.
    QTimer::singleShot(0, &f, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->actions().contains(&entry))
            return;
        menuShown = true;
        entry.trigger();
        menu->close();
    });
    // QTest's press and release do not raise a context menu event, so one is sent by hand at the
    // same point after them.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QVERIFY(menuShown);

    // A game entry finds the clicked game current. XENA's entry finds XENA current with her game
    // CTHULHU. A spell entry finds only Éclair selected, with ALDÉRIC still current.
    switch (place) {
    case fQUORV::Place::Games:
        QCOMPARE(gameSeen, item);
        break;
    case fQUORV::Place::Characters:
        QCOMPARE(characterSeen, item);
        QCOMPARE(gameSeen, QStringLiteral("CTHULHU"));
        break;
    default:
        QCOMPARE(spellsSeen, QList<int>{eclair});
        QCOMPARE(characterSeen, QStringLiteral("ALDÉRIC"));
        break;
    }
    // What the menu acted on is what the list shows highlighted.
    const QModelIndexList highlighted = view->selectionModel()->selectedIndexes();
    QCOMPARE(highlighted.size(), 1);
    QCOMPARE(highlighted.first().data().toString(), item);
}

QTEST_MAIN(TestWhatIsShown)
#include "tst_what_is_shown.moc"
