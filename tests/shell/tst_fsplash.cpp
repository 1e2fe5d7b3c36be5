// The start-up screen: its load, its timer and the ways it closes. The timer is
// stopped at once and driven by hand, so that each state is reached on purpose.

#include "../support/window_harness.h"

#include "shell/fsplash.h"
#include "shell/twips.h"

#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace quorv;
using quorv::testing::WindowHarness;

namespace
{

// Tests the start-up screen: its size and centred place, its label, its timer, and when a click, a
// key, F1 or a loss of focus closes it. Harness builds the main window through the shared window
// harness and creates the screen over it. It stops Timer1 at once, calls Form_Load by hand, then
// waits for the screen to be exposed and the main window active. Tests call Timer1_Timer directly
// to stand for each tick. The screen is held in a QPointer, which becomes null when the screen
// deletes itself on closing, so the destructor deletes only a screen still alive.
struct Harness : WindowHarness {
    fQUORV *main = &create();
    QPointer<fSplash> splash;

    Harness()
    {
        splash = new fSplash(main, help);
        // Stopped before the load so no real tick can come during a test; otherwise the one-second
        // timer could make the screen closable at an unplanned point.
        splash->Timer1->stop();
        splash->Form_Load();
        // A constructor cannot fail the test, so these waits only warn; a test that needs the
        // state then fails on its own checks.
        if (!QTest::qWaitForWindowExposed(splash.data()))
            qWarning("start-up screen not exposed");
        // The main window, shown last by the load, takes the focus once the window
        // system has answered; the first tick comes a second later.
        if (!QTest::qWaitForWindowActive(main))
            qWarning("main window not active");
    }
    ~Harness() { delete splash.data(); }

    // Asks for w to be activated and reports whether it became active within QTest's default wait,
    // so a test can check this step before relying on it.
    bool activate(QWidget *w)
    {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
};

} // namespace

class TestFSplash : public QObject
{
    Q_OBJECT
private slots:
    void loadPlacesAndShows();
    void labelShowsFiveLines();
    void timerTicksEverySecondFromCreation();
    void tickLeavesTopmostAndActivates();
    void closes_data();
    void closes();
    void f1OpensHelpThenCloses();
    void focusLossBeforeFirstTickKeepsItOpen();
    void focusLossAfterTickClosesIt();
    void keptFocusKeepsItOpen();
    void rightClickIsNoClick();
};

void TestFSplash::loadPlacesAndShows()
{
    Harness h;
    fSplash &s = *h.splash;
    // 286 × 198 pixels is the 4290 × 2970 twip size at 15 twips per pixel: 4290 / 15 = 286 and
    // 2970 / 15 = 198.
    QCOMPARE(s.size(), QSize(286, 198));
    const QRect screen = s.screen()->geometry();
    // The expected place is worked in twips: the screen size is multiplied by 15, centredTwips
    // gives the top left, and each coordinate is divided by 15, rounded and offset by the screen's
    // origin.
    const QPoint at = centredTwips(screen.size() * 15, 4290, 2970);
    QCOMPARE(s.pos(), screen.topLeft() + QPoint(qRound(at.x() / 15.0), qRound(at.y() / 15.0)));
    QVERIFY(s.isVisible());
    // Topmost is checked both on the widget and on the window handle's stay-on-top hint, so the
    // state and what the window system was given agree.
    QVERIFY(s.isTopmost());
    QVERIFY(s.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(s.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(s.windowFlags().testFlag(Qt::Tool)); // not in the task bar
    // Before the first tick peutFermer is false; the tests below show that then only a loss of
    // focus fails to close the screen.
    QVERIFY(!s.peutFermer());
    // The main window is shown and loaded by the start-up screen's load.
    QVERIFY(h.main->isVisible());
    QVERIFY(h.main->isLoaded());
}

void TestFSplash::labelShowsFiveLines()
{
    Harness h;
    QLabel *label = h.splash->L;
    QCOMPARE(label->text(), QStringLiteral("QUORV\r\n\r\nTivko\r\n\r\nVersion 1.0"));
    // A top of 500 twips lands on the nearest pixel, 33 (500 / 15 ≈ 33.3), which reads back as 33
    // × 15 = 495 twips.
    QCOMPARE(twipsGeometry(label), QRectF(0, 495, 4290, 2970)); // 500 twips, nearest pixel
    QCOMPARE(label->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(label->font().pointSizeF(), 14.25);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The label fills no background, so the window's picture shows behind its white text.
    QVERIFY(!label->autoFillBackground());
}

void TestFSplash::timerTicksEverySecondFromCreation()
{
    WindowHarness h;
    // A screen that is created but not loaded, with its timer left alone, shows that the timer
    // already runs from the constructor.
    fSplash s(&h.create(), h.help);
    QVERIFY(s.Timer1->isActive());
    QCOMPARE(s.Timer1->interval(), 1000);
    // This screen lives on the stack, so delete-on-close is turned off to keep any close from
    // deleting it before it leaves scope.
    s.setAttribute(Qt::WA_DeleteOnClose, false);
}

void TestFSplash::tickLeavesTopmostAndActivates()
{
    Harness h;
    QVERIFY(h.main->isActiveWindow());
    QVERIFY(h.splash); // losing the focus before the first tick does not close it
    // A tick makes the screen closable, drops it from the top and activates it, taking the focus
    // back from the main window.
    h.splash->Timer1_Timer();
    QVERIFY(h.splash);
    QVERIFY(h.splash->peutFermer());
    QVERIFY(!h.splash->isTopmost());
    QVERIFY(!h.splash->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(h.splash->isVisible());
    // Activation goes through the window system, so it is waited for with QTRY instead of checked
    // at once.
    QTRY_VERIFY(h.splash->isActiveWindow());
    // Every further tick does the same.
    h.splash->Timer1_Timer();
    QVERIFY(h.splash && h.splash->peutFermer() && h.splash->isVisible());
}

void TestFSplash::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ticked");
    // Clicks and key releases close the screen both before and after a tick; only the focus-loss
    // rule depends on the tick.
    QTest::newRow("click on the surface during the first second") << "click surface" << false;
    QTest::newRow("click on the label during the first second") << "click label" << false;
    QTest::newRow("click on the label after a tick") << "click label" << true;
    QTest::newRow("key release during the first second") << "key A" << false;
    QTest::newRow("Escape released after a tick") << "key Escape" << true;
}

void TestFSplash::closes()
{
    QFETCH(QString, how);
    QFETCH(bool, ticked);
    Harness h;
    if (ticked)
        h.splash->Timer1_Timer();
    if (how == QLatin1String("click surface"))
        QTest::mouseClick(h.splash.data(), Qt::LeftButton, {}, QPoint(10, 10));
    else if (how == QLatin1String("click label"))
        QTest::mouseClick(h.splash->L, Qt::LeftButton, {}, QPoint(140, 40));
    else if (how == QLatin1String("key A"))
        QTest::keyRelease(h.splash.data(), Qt::Key_A);
    else
        QTest::keyRelease(h.splash.data(), Qt::Key_Escape);
    // Closing deletes the screen, so the QPointer turns null; the main window stays shown and no
    // help was asked for.
    QTRY_VERIFY(h.splash.isNull());
    QVERIFY(h.main->isVisible());
    QVERIFY(h.help.owners.isEmpty());
}

void TestFSplash::f1OpensHelpThenCloses()
{
    Harness h;
    fSplash *s = h.splash;
    // F1 is handled as a key release too: it first opens the help with the screen as its owner,
    // then closes the screen like any other key.
    QTest::keyRelease(s, Qt::Key_F1);
    QCOMPARE(h.help.owners.size(), 1);
    QCOMPARE(h.help.owners.first().data(), s);
    QTRY_VERIFY(h.splash.isNull());
    QVERIFY(h.main->isVisible());
}

void TestFSplash::focusLossBeforeFirstTickKeepsItOpen()
{
    Harness h;
    // The screen is activated and then the main window, so a real focus loss happens before any
    // tick; the click on the main window adds another.
    QVERIFY(h.activate(h.splash.data()));
    QVERIFY(h.activate(h.main));
    QTest::mouseClick(h.main, Qt::LeftButton, {}, QPoint(46, 100));
    // A short wait gives any delayed close the chance to happen before the screen is checked.
    QTest::qWait(20);
    QVERIFY(h.splash);
    QVERIFY(h.splash->isVisible());
}

void TestFSplash::focusLossAfterTickClosesIt()
{
    Harness h;
    h.splash->Timer1_Timer();
    // The tick's activation must land first; only then does moving the focus to the main window
    // close the screen.
    QTRY_VERIFY(h.splash->isActiveWindow());
    QVERIFY(h.activate(h.main));
    QTRY_VERIFY(h.splash.isNull());
    QVERIFY(h.main->isVisible());
}

void TestFSplash::keptFocusKeepsItOpen()
{
    Harness h;
    // Three ticks with the focus kept on the screen: ticks alone never close it.
    for (int tick = 0; tick < 3; ++tick)
        h.splash->Timer1_Timer();
    QTest::qWait(50);
    QVERIFY(h.splash);
    QVERIFY(h.splash->isVisible());
    QVERIFY(h.splash->isActiveWindow());
}

void TestFSplash::rightClickIsNoClick()
{
    Harness h;
    // Right clicks on the screen and on its label must both leave it open; only the left button
    // closes it.
    QTest::mouseClick(h.splash.data(), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(h.splash->L, Qt::RightButton, {}, QPoint(140, 40));
    QTest::qWait(20);
    QVERIFY(h.splash);
    QVERIFY(h.splash->isVisible());
}

QTEST_MAIN(TestFSplash)
#include "tst_fsplash.moc"
