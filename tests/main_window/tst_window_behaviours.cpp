// The borderless main window: dragging by the bare surface, pointers, and the
// pressed look of the picture buttons. Mouse events go through the native window,
// as the platform delivers them, so that presses land on whatever lies under them.

#include "../support/window_harness.h"

#include <QTest>
#include <QWindow>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

// A point of the window that no control covers: between the first two button columns.
const QPoint Bare(46, 100);

struct Harness : WindowHarness {
    QList<int> ran;

    Harness()
    {
        data.spell(QStringLiteral("ARS MAGICA"), QStringLiteral("Lumière"));
        data.character(QStringLiteral("ALDO"), QStringLiteral("ARS MAGICA"));
        create();
        for (int i = 0; i < fQUORV::CommandCount; ++i)
            window->setCommand(i, [this, i] { ran.append(i); });
        show();
    }
    QWindow *native() { return window->windowHandle(); }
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
};

void TestWindowBehaviours::bareSurfaceIsBare()
{
    Harness h;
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
    QCOMPARE(h.window->priseX(), Bare.x() * 15.0);
    QCOMPARE(h.window->priseY(), Bare.y() * 15.0);
    QTest::mouseMove(h.native(), to);
    // The pressed point of the window stays under the pointer.
    QCOMPARE(h.window->pos(), start + (to - Bare));
    QCOMPARE(h.window->size(), QSize(800, 600));
    QTest::mouseRelease(h.native(), button, {}, Bare);
    QVERIFY(!h.window->enDeplacement());
    const QPoint dropped = h.window->pos();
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
    PictureButton *b = ui(*h.window).B[4];
    const QPoint at = h.centreOf(b);
    QVERIFY(!b->looksPressed());
    QTest::mousePress(h.native(), button, {}, at);
    QVERIFY(b->looksPressed());
    QVERIFY(h.ran.isEmpty());
    QTest::mouseMove(h.native(), at + releaseOffset);
    QVERIFY(b->looksPressed());
    QTest::mouseRelease(h.native(), button, {}, at + releaseOffset);
    QVERIFY(!b->looksPressed());
    QCOMPARE(h.ran, clicks ? QList<int>{4} : QList<int>{});
    QVERIFY(!h.window->enDeplacement());
}

QTEST_MAIN(TestWindowBehaviours)
#include "tst_window_behaviours.moc"
