// The baselines of the start-up benchmark: a plain Qt program that shows one
// 800 × 600 window and leaves once the window has been painted, as quorv does
// with --exit-after-start. With --text the window shows one line of text, so
// that the font system starts as it must in any window with words on it.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace
{

// Leaves the event loop after the first paint of the window it watches.
class QuitAfterPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto *label = new QLabel(QStringLiteral("QUORV"), &window);
        label->move(10, 10);
        label->adjustSize(); // measured, as a window with words must be before it shows
    }
    QuitAfterPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
}
