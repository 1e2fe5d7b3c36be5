// The borderless main window: dragging by the bare surface, pointers, and the
// pressed look of the picture buttons. Mouse events go through the native window,
// as the platform delivers them, so that presses land on whatever lies under them.

#include "../support/window_harness.h"

#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::rectAt;
using quorv::testing::rowsOf;
using quorv::testing::textAt;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

// A point of the window that no control covers: between the first two button columns.
const QPoint Bare(46, 100);

// Records the index of every command that runs, so a test can check that a press started a drag
// and ran nothing, or ran exactly one command.
struct Harness : WindowHarness {
    QList<int> ran;

    Harness()
    {
        data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Lumière"));
        data.character(QStringLiteral("ALDO"), QStringLiteral("ARS MAGICA"));
        // The window is created before the commands are set and shown afterwards, so every command
        // from 0 up to CommandCount - 1 is replaced before any click.
        create();
        for (int i = 0; i < fQUORV::CommandCount; ++i)
            window->setCommand(i, [this, i] { ran.append(i); });
        show();
    }
    // Events sent to the window handle reach the window as the platform would deliver them, and
    // are then routed to the child under the point.
    QWindow *native() { return window->windowHandle(); }
    // Converts a widget's centre into window coordinates, the frame in which events on the native
    // window are given.
    QPoint centreOf(QWidget *w) { return w->mapTo(window.get(), w->rect().center()); }
};

} // namespace

class TestWindowBehaviours : public QObject
{
    Q_OBJECT
private slots:
    void bareSurfaceIsBare();
    void dragByAnyButton_data();
    void dragByAnyButton();
    void pressOnControlStartsNoDrag_data();
    void pressOnControlStartsNoDrag();
    void releasingOneButtonEndsDrag();
    void pointers();
    void pressedLook_data();
    void pressedLook();
    void namesShowAsTyped_data();
    void namesShowAsTyped();
    void namesTooLongForTheirListHaveATooltip_data();
    void namesTooLongForTheirListHaveATooltip();
};

void TestWindowBehaviours::bareSurfaceIsBare()
{
    Harness h;
    // The drag tests rely on Bare lying on no child widget; this test fails first if a control is
    // ever placed there.
    QCOMPARE(h.window->childAt(Bare), nullptr);
}

void TestWindowBehaviours::dragByAnyButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("left button") << Qt::LeftButton << QPoint(86, 130);
    QTest::newRow("right button") << Qt::RightButton << QPoint(86, 130);
    QTest::newRow("middle button") << Qt::MiddleButton << QPoint(86, 130);
    QTest::newRow("pointer outside the window, up and left") << Qt::LeftButton << QPoint(-200, -90);
    QTest::newRow("far beyond the right edge") << Qt::LeftButton << QPoint(2500, 100);
}

void TestWindowBehaviours::dragByAnyButton()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, to);
    Harness h;
    const QPoint start = h.window->pos();
    QTest::mousePress(h.native(), button, {}, Bare);
    QVERIFY(h.window->enDeplacement());
    // The grab point is kept at fifteen times the pixel position: for Bare, 46 × 15 = 690 and 100
    // × 15 = 1500.
    QCOMPARE(h.window->priseX(), Bare.x() * 15.0);
    QCOMPARE(h.window->priseY(), Bare.y() * 15.0);
    QTest::mouseMove(h.native(), to);
    // The pressed point of the window stays under the pointer.
    QCOMPARE(h.window->pos(), start + (to - Bare));
    QCOMPARE(h.window->size(), QSize(800, 600));
    QTest::mouseRelease(h.native(), button, {}, Bare);
    QVERIFY(!h.window->enDeplacement());
    const QPoint dropped = h.window->pos();
    // After the release, moving the pointer with no button held leaves the window where it was
    // dropped.
    QTest::mouseMove(h.native(), QPoint(300, 300));
    QCOMPARE(h.window->pos(), dropped);
    QVERIFY(h.ran.isEmpty());
}

void TestWindowBehaviours::pressOnControlStartsNoDrag_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("on a picture button") << "B6";
    QTest::newRow("on the game spells") << "LS0";
    QTest::newRow("on the character list") << "LM1";
    QTest::newRow("on a heading label") << "zL1";
    QTest::newRow("on the current game's label") << "L0";
}

void TestWindowBehaviours::pressOnControlStartsNoDrag()
{
    QFETCH(QString, control);
    Harness h;
    // Give the game label a text, so that it has a size to press on.
    ui(*h.window).L[0]->setText(QStringLiteral("ARS MAGICA"));
    // Controls are found by object name; each one must stop the press from becoming a drag, even
    // when the pointer then moves 60 by 40 pixels.
    auto *w = h.window->findChild<QWidget *>(control);
    QVERIFY(w);
    const QPoint start = h.window->pos();
    const QPoint at = h.centreOf(w);
    QTest::mousePress(h.native(), Qt::LeftButton, {}, at);
    QVERIFY(!h.window->enDeplacement());
    QTest::mouseMove(h.native(), at + QPoint(60, 40));
    QTest::mouseRelease(h.native(), Qt::LeftButton, {}, at + QPoint(60, 40));
    QCOMPARE(h.window->pos(), start);
}

void TestWindowBehaviours::releasingOneButtonEndsDrag()
{
    Harness h;
    const QPoint start = h.window->pos();
    // With two buttons held, releasing the right one ends the drag even though the left is still
    // down, so the later move and release change nothing.
    QTest::mousePress(h.native(), Qt::LeftButton, {}, Bare);
    QTest::mousePress(h.native(), Qt::RightButton, {}, Bare);
    QTest::mouseRelease(h.native(), Qt::RightButton, {}, Bare);
    QVERIFY(!h.window->enDeplacement());
    QTest::mouseMove(h.native(), Bare + QPoint(50, 50));
    QCOMPARE(h.window->pos(), start);
    QTest::mouseRelease(h.native(), Qt::LeftButton, {}, Bare + QPoint(50, 50));
    QCOMPARE(h.window->pos(), start);
}

void TestWindowBehaviours::pointers()
{
    Harness h;
    fQUORV &f = *h.window;
    // The bare surface shows the four-way pointer as the drag hint, while the lists, labels and
    // every picture button show the plain arrow.
    QCOMPARE(f.cursor().shape(), Qt::SizeAllCursor);
    QList<QWidget *> arrows = {ui(f).LS[0], ui(f).LS[1], ui(f).LM[0], ui(f).LM[1], ui(f).L[0], ui(f).L[1]};
    for (PictureButton *b : ui(f).B)
        arrows.append(b);
    for (QWidget *w : arrows)
        QVERIFY2(w->cursor().shape() == Qt::ArrowCursor, qPrintable(w->objectName()));
}

void TestWindowBehaviours::pressedLook_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("releaseOffset"); // from the button's centre
    QTest::addColumn<bool>("clicks");
    QTest::newRow("left press and release on it clicks") << Qt::LeftButton << QPoint(0, 0) << true;
    QTest::newRow("release away from it gives no click")
        << Qt::LeftButton << QPoint(300, 200) << false;
    QTest::newRow("right button presses it but gives no click")
        << Qt::RightButton << QPoint(0, 0) << false;
    QTest::newRow("middle button presses it but gives no click")
        << Qt::MiddleButton << QPoint(0, 0) << false;
}

void TestWindowBehaviours::pressedLook()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, releaseOffset);
    QFETCH(bool, clicks);
    Harness h;
    // B[4] is used, so a click must append exactly 4 to ran.
    PictureButton *b = ui(*h.window).B[4];
    const QPoint at = h.centreOf(b);
    QVERIFY(!b->looksPressed());
    QTest::mousePress(h.native(), button, {}, at);
    // Any mouse button gives the pressed look on press, and no command runs until release; the
    // look stays while the pointer moves away.
    QVERIFY(b->looksPressed());
    QVERIFY(h.ran.isEmpty());
    QTest::mouseMove(h.native(), at + releaseOffset);
    QVERIFY(b->looksPressed());
    QTest::mouseRelease(h.native(), button, {}, at + releaseOffset);
    QVERIFY(!b->looksPressed());
    // The command runs only for a left release over the button; other buttons, or a release
    // elsewhere, only undo the look.
    QCOMPARE(h.ran, clicks ? QList<int>{4} : QList<int>{});
    QVERIFY(!h.window->enDeplacement());
}

void TestWindowBehaviours::namesShowAsTyped_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("character");
    // "shown" is how the character list displays the character: markup and entities stay literal,
    // and a tab or line break becomes a space.
    QTest::addColumn<QString>("shown"); // how the label shows the character
    QTest::newRow("markup in the game's name") << "<b>ORCS" << "GRISHNAK" << "GRISHNAK";
    QTest::newRow("markup in the character's name")
        << "ORCS" << "GRISHNAK <i>LE" << "GRISHNAK <i>LE";
    QTest::newRow("an entity stays an entity") << "ORCS &amp; CIE" << "A&lt;B" << "A&lt;B";
    QTest::newRow("a stored tab and line break show as spaces")
        << "ORCS\tNOIRS" << "GRISH\nNAK" << "GRISH NAK";
}

// Names in the labels and the lists, as typed: never markup, one line each.
void TestWindowBehaviours::namesShowAsTyped()
{
    QFETCH(QString, game);
    QFETCH(QString, character);
    QFETCH(QString, shown);
    WindowHarness h;
    h.data.spell(game, QStringLiteral("Lumière"));
    h.data.character(character, game);
    h.data.character(QStringLiteral("ALDO"), game);
    h.show();
    // The character is clicked by its first four letters, which hold no tab or line break in any
    // row.
    h.click(1, character.left(4));
    for (int i = 0; i < 2; ++i) {
        QLabel *label = ui(*h.window).L[i];
        const QString expected = i == 0 ? game : character;
        QCOMPARE(label->text(), expected);
        // Markup read as such would be narrower than the name written out.
        const QString line = expected;
        // Names with a tab or line break are skipped here, because their measured width would not
        // match what the label shows.
        if (line.contains(u'\t') || line.contains(u'\n'))
            continue;
        QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(line),
                 qPrintable(expected));
    }
    // In the character list the name is one line, as tall as its neighbour's.
    ChoiceList *characters = ui(*h.window).LM[1];
    // The two characters are the one under test and ALDO; equal row heights show that a stored
    // line break does not make a row two lines tall.
    QCOMPARE(characters->count(), 2);
    QCOMPARE(characters->visualItemRect(characters->item(0)).height(),
             characters->visualItemRect(characters->item(1)).height());
    // displayText gives the text the delegate paints, and one of the two rows must match the
    // expected form.
    QStringList displayed;
    for (int row = 0; row < 2; ++row)
        displayed << static_cast<QStyledItemDelegate *>(characters->itemDelegate())->displayText(characters->item(row)->text(),
                                                             QLocale());
    QVERIFY2(displayed.contains(shown), qPrintable(displayed.join(u'|')));
    // In the game list as well, the painted name must carry no tab or line break.
    h.window->B_Click(11);
    const QString gameShown = static_cast<QStyledItemDelegate *>(ui(*h.window).LM[0]->itemDelegate())->displayText(
        ui(*h.window).LM[0]->item(0)->text(), QLocale());
    QVERIFY(!gameShown.contains(u'\t') && !gameShown.contains(u'\n'));
}

void TestWindowBehaviours::namesTooLongForTheirListHaveATooltip_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tooltip");
    // Wider than a spell list even side by side: a hundred characters, the most a
    // spell's name holds.
    const QString longSpell = QStringLiteral("Invocation majeure des esprits <b>anciens</b> du "
                                             "nord lointain et des montagnes de la Lune d'Argent");
    QTest::newRow("a spell name that fits has none") << "LS0" << "Lumière" << false;
    QTest::newRow("a spell name too long for the list") << "LS0" << longSpell << true;
    QTest::newRow("a known spell too long for its list") << "LS1" << longSpell << true;
    QTest::newRow("a character name that fits has none") << "LM1" << "ALDO" << false;
    QTest::newRow("a character name too long for the list")
        << "LM1" << "WWWWWWWWWWWWWWWWWWWW" << true;
    QTest::newRow("a game name too long for the list") << "LM0" << "MMMMMMMMMMMMMMMMMMMM" << true;
}

void TestWindowBehaviours::namesTooLongForTheirListHaveATooltip()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(bool, tooltip);
    WindowHarness h;
    // Only LS0 and LS1 are spell lists; for them the name under test becomes the spell's name, and
    // otherwise the spell is Lumière.
    const bool spell = list.startsWith(u'L') && list.at(1) == u'S';
    const QString game = list == QLatin1String("LM0") ? name : QStringLiteral("ORCS");
    const int num = h.data.spell(game, spell ? name : QStringLiteral("Lumière"));
    // The character, either the name under test or ALDO, knows the single spell, so the
    // known-spell list has a row for it.
    h.data.character(list == QLatin1String("LM1") ? name : QStringLiteral("ALDO"), game,
                     {num});
    h.show();
    QListView *target = nullptr;
    if (list == QLatin1String("LM0")) {
        h.window->B_Click(11);
        target = ui(*h.window).LM[0];
    } else {
        // Clicking the character by its first four letters fills the character list and both spell
        // lists.
        h.click(1, list == QLatin1String("LM1") ? name.left(4) : QStringLiteral("ALDO"));
        target = list == QLatin1String("LM1") ? static_cast<QListView *>(ui(*h.window).LM[1])
                 : list == QLatin1String("LS0") ? static_cast<QListView *>(ui(*h.window).LS[0])
                                                : static_cast<QListView *>(ui(*h.window).LS[1]);
    }
    // The row is found by its text starting with the name, since a row may carry more text after
    // the name.
    int item = -1;
    for (int row = 0; row < rowsOf(target); ++row)
        if (textAt(target, row).startsWith(name))
            item = row;
    QVERIFY(item >= 0);
    // No list scrolls sideways: a long name is cut within the list's width.
    QVERIFY(!target->horizontalScrollBar()->isVisible());
    QVERIFY(rectAt(target, item).right() < target->viewport()->width());
    // Any tooltip left open is hidden first, so that visibility afterwards comes only from the
    // help event sent here.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint at = rectAt(target, item).center();
    // The tooltip event is sent straight to the viewport at the item's centre, with its global
    // position, as a hover would send it.
    QHelpEvent help(QEvent::ToolTip, at, target->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(target->viewport(), &help);
    if (!tooltip) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QTRY_VERIFY(QToolTip::isVisible());
    // The whole name, as typed.
    QVERIFY2(QToolTip::text().contains(name.toHtmlEscaped()), qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

QTEST_MAIN(TestWindowBehaviours)
#include "tst_window_behaviours.moc"
