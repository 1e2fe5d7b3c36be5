// The baseline of the start-up benchmark: a plain Qt program that shows one
// 800 × 600 window and leaves as soon as its event loop runs, as quorv does
// with --exit-after-start.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
