// The baselines of the start-up benchmark: a plain Qt program that shows one
// 800 × 600 window and leaves as soon as its event loop runs, as quorv does
// with --exit-after-start. With --text the window shows one line of text, so
// that the font system starts as it must in any window with words on it.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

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
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
