// Key releases seen by a borderless window before its controls: once per release,
// for every control of the window (also one made later, or inside another), and
// never for another window's controls. A key the window takes never reaches the
// control; any other key reaches it and goes up to its parents as usual.

#include "shell/borderless_window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace quorv;

namespace
{

// Tests the key preview of BorderlessWindow: before a control of the window gets a key release,
// the window's Form_KeyUp sees it, and a true return keeps the release from the control. Window is
// a test subclass. Its Form_KeyUp logs each call and takes only the key held in taken. Its own
// keyReleaseEvent logs what reaches the window by normal propagation. Control logs each release
// and ignores it, so it travels on to the parent. Every entry goes into one shared log, and order
// turns it into the list of receivers that each test compares.
struct Seen {
    QString who;
    int key;
    Qt::KeyboardModifiers modifiers;
};

class Window : public BorderlessWindow
{
public:
    // A plain 20 × 20 pixmap serves as the window's picture, enough for it to be built and shown.
    explicit Window(QList<Seen> &log) : BorderlessWindow(QPixmap(20, 20)), m_log(log) {}
    // Form_KeyUp returns true only for this key, F1 unless a test changes it, meaning the window
    // took the release.
    int taken = Qt::Key_F1;

protected:
    bool Form_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) override
    {
        m_log.append({QStringLiteral("window"), KeyCode, Shift});
        return KeyCode == taken;
    }
    // Logs the releases that reach the window by the usual route, whether sent to it directly or
    // passed up from an ignoring control.
    void keyReleaseEvent(QKeyEvent *event) override
    {
        m_log.append({QStringLiteral("window's own handler"), event->key(), event->modifiers()});
    }

private:
    QList<Seen> &m_log;
};

// A control that ignores key releases, so that they go on to its parent.
class Control : public QWidget
{
public:
    Control(const QString &name, QList<Seen> &log, QWidget *parent)
        : QWidget(parent), m_name(name), m_log(log)
    {
        // Strong focus lets the control hold the keyboard focus like a real input field.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        m_log.append({m_name, event->key(), event->modifiers()});
        // Ignoring marks the event for Qt to pass to the parent, which is how a release on a
        // nested control climbs to the window's own handler.
        event->ignore();
    }

private:
    QString m_name;
    QList<Seen> &m_log;
};

// Keeps only the receivers' names, joined by ", ", so tests compare the order of delivery; key and
// modifiers are checked separately.
QString order(const QList<Seen> &log)
{
    QStringList out;
    for (const Seen &s : log)
        out.append(s.who);
    return out.join(QStringLiteral(", "));
}

} // namespace

class TestKeyPreview : public QObject
{
    Q_OBJECT
private slots:
    void eachReleaseSeenOnceFirst_data();
    void eachReleaseSeenOnceFirst();
    void autoRepeatIsNotSeen();
    void otherWindowsKeysAreNotSeen();
    void modifiersArePassed();
};

void TestKeyPreview::eachReleaseSeenOnceFirst_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Each expected string lists receivers in order: the preview first, then the target, then each
    // ignoring parent up to the window's own handler.
    QTest::newRow("untaken key on a control: window, control, up to the window")
        << "outer" << int(Qt::Key_A) << "window, outer, window's own handler";
    QTest::newRow("untaken key on a nested control goes up through its parent")
        << "inner" << int(Qt::Key_A) << "window, inner, outer, window's own handler";
    QTest::newRow("untaken key on a control made after the window was shown")
        << "late" << int(Qt::Key_B) << "window, late, window's own handler";
    // A taken key ends at the preview: neither the control nor any parent sees it.
    QTest::newRow("taken key never reaches the control") << "inner" << int(Qt::Key_F1) << "window";
    QTest::newRow("key on the window itself")
        << "" << int(Qt::Key_A) << "window, window's own handler";
}

void TestKeyPreview::eachReleaseSeenOnceFirst()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QList<Seen> log;
    Window w(log);
    auto *outer = new Control(QStringLiteral("outer"), log, &w);
    auto *inner = new Control(QStringLiteral("inner"), log, outer);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Made after the window is shown, so the preview must also cover controls added later, not
    // only those present at show time.
    auto *late = new Control(QStringLiteral("late"), log, &w);
    late->show();
    QWidget *to = target == QLatin1String("outer")   ? outer
                  : target == QLatin1String("inner") ? inner
                  : target == QLatin1String("late")  ? static_cast<QWidget *>(late)
                                                     : &w;
    // sendEvent delivers straight to the chosen widget, ignoring focus, so each row can aim at any
    // control or at the window itself.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &release);
    QCOMPARE(order(log), expected);
    // The next release, from the same place in memory, is seen again.
    log.clear();
    // A second release must give the same sequence, so the window must not treat it as one it has
    // already handled.
    QKeyEvent again(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &again);
    QCOMPARE(order(log), expected);
}

void TestKeyPreview::autoRepeatIsNotSeen()
{
    QList<Seen> log;
    Window w(log);
    auto *control = new Control(QStringLiteral("control"), log, &w);
    w.show();
    // The last argument marks the release as auto-repeat; the preview skips it even for the taken
    // key, so it goes to the control and up as usual.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(control, &repeat);
    QCOMPARE(order(log), QStringLiteral("control, window's own handler"));
}

void TestKeyPreview::otherWindowsKeysAreNotSeen()
{
    QList<Seen> log;
    Window w(log);
    w.show();
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    // The line edit belongs to another top-level widget, so the window's log must stay empty: the
    // preview watches only its own window's controls.
    QTest::keyRelease(edit, Qt::Key_F1);
    QVERIFY(log.isEmpty());
}

void TestKeyPreview::modifiersArePassed()
{
    QList<Seen> log;
    Window w(log);
    auto *control = new Control(QStringLiteral("control"), log, &w);
    w.show();
    // Two modifiers together show that the whole set, not a single flag, reaches Form_KeyUp.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(control, &release);
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first().who, QStringLiteral("window"));
    QCOMPARE(log.first().key, int(Qt::Key_G));
    QCOMPARE(log.first().modifiers, Qt::ControlModifier | Qt::ShiftModifier);
}

QTEST_MAIN(TestKeyPreview)
#include "tst_key_preview.moc"
