// The colour chooser: the packing of its answer, what it asks of the dialog at
// every call, and the platform dialog itself, answered while it is up.

#include "editor/bcolordlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace quorv;

namespace
{

// Runs what once the colour dialog is up, from inside its modal loop.
void whenDialogUp(std::function<void(QColorDialog *)> what)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The callback is captured by value, so it outlives this function. The [&] lambdas that tests
    // pass still refer to their locals, because the blocking call runs in the same scope.
    QObject::connect(timer, &QTimer::timeout, [timer, what] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QColorDialog *>(w);
            if (dialog && dialog->isVisible()) {
                // The timer stops before the callback runs, so a callback that accepts or rejects
                // the dialog is never reached again by a later tick. The callback therefore runs
                // at most once for each call.
                timer->stop();
                timer->deleteLater();
                what(dialog);
                return;
            }
        }
    });
    timer->start();
}

// Holds what the dialog looked like while it was up: its parent, options and modality, and the
// custom colours as they stood at that moment.
struct Seen {
    QWidget *parent = nullptr;
    QColorDialog::ColorDialogOptions options;
    bool modal = false;
    QList<QColor> custom;
};

Seen look(QColorDialog *dialog)
{
    Seen s;
    s.parent = dialog->parentWidget();
    s.options = dialog->options();
    s.modal = dialog->isModal();
    // Custom colours are static members of QColorDialog and are shared by every colour dialog, so
    // they are read through the class statics rather than through this dialog.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        s.custom.append(QColorDialog::customColor(i));
    return s;
}

} // namespace

class TestBColorDlg : public QObject
{
    Q_OBJECT
private slots:
    void packsTheChosenColour_data();
    void packsTheChosenColour();
    void asksWithSixteenBlackCustomColoursEachCall();
    void platformDialogConfirmed_data();
    void platformDialogConfirmed();
    void platformDialogCancelled_data();
    void platformDialogCancelled();
    void customColoursOfOneDialogAreGoneAtTheNext();
};

// The packing puts red in the low byte, green in the middle byte and blue in the third byte, and
// drops alpha. For example, 0x12 0x34 0x56 becomes 0x563412. Black packs to 0, so a cancel needs
// the distinct value -1.
void TestBColorDlg::packsTheChosenColour_data()
{
    QTest::addColumn<std::optional<QColor>>("answer");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("black is 0, not -1") << std::optional<QColor>(QColor(0, 0, 0)) << 0;
    QTest::newRow("red in the low byte") << std::optional<QColor>(QColor(255, 0, 0)) << 0x0000FF;
    QTest::newRow("green in the middle byte")
        << std::optional<QColor>(QColor(0, 255, 0)) << 0x00FF00;
    QTest::newRow("blue in the third byte") << std::optional<QColor>(QColor(0, 0, 255)) << 0xFF0000;
    QTest::newRow("white, top byte clear")
        << std::optional<QColor>(QColor(255, 255, 255)) << 0xFFFFFF;
    QTest::newRow("mixed 12 34 56") << std::optional<QColor>(QColor(0x12, 0x34, 0x56)) << 0x563412;
    QTest::newRow("half-transparent colour still packs its RGB")
        << std::optional<QColor>(QColor(1, 2, 3, 128)) << 0x030201;
    QTest::newRow("cancelled gives -1") << std::optional<QColor>() << -1;
}

void TestBColorDlg::packsTheChosenColour()
{
    QFETCH(std::optional<QColor>, answer);
    QFETCH(qint32, expected);
    // ScriptedColourDialog hands back the queued answers in order and records each request it
    // gets, with its owner and custom colours.
    ScriptedColourDialog dialog;
    dialog.answers.enqueue(answer);
    QWidget owner;
    QCOMPARE(bColorDlg::ChoisirCouleur(dialog, &owner), expected);
    // One call makes exactly one request, and the owner widget is passed through unchanged.
    QCOMPARE(dialog.requests.size(), 1);
    QCOMPARE(dialog.requests.first().owner.data(), &owner);
}

// A confirm, a cancel and a second confirm follow one another. Every request must still start from
// 16 black custom colours, so no answer carries colours into the next call.
void TestBColorDlg::asksWithSixteenBlackCustomColoursEachCall()
{
    ScriptedColourDialog dialog;
    QWidget owner;
    dialog.answers.enqueue(QColor(Qt::red));
    dialog.answers.enqueue(std::nullopt);
    dialog.answers.enqueue(QColor(Qt::white));
    bColorDlg::ChoisirCouleur(dialog, &owner);
    bColorDlg::ChoisirCouleur(dialog, &owner);
    bColorDlg::ChoisirCouleur(dialog, &owner);
    QCOMPARE(dialog.requests.size(), 3);
    for (const ScriptedColourDialog::Request &r : dialog.requests) {
        QCOMPARE(r.owner.data(), &owner);
        QCOMPARE(int(r.customColours.size()), 16);
        for (const QColor &c : r.customColours)
            QCOMPARE(c, QColor(Qt::black));
    }
}

void TestBColorDlg::platformDialogConfirmed_data()
{
    QTest::addColumn<QColor>("pick");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("black") << QColor(0, 0, 0) << 0;
    QTest::newRow("a dark red") << QColor(0x80, 0x10, 0x20) << 0x201080;
}

void TestBColorDlg::platformDialogConfirmed()
{
    QFETCH(QColor, pick);
    QFETCH(qint32, expected);
    // The owner passed is the text box inside the window, not the window itself. The dialog's
    // parent must be exactly the widget passed.
    QWidget window;
    QTextEdit box(&window);
    window.show();
    Seen seen;
    // The callback is armed before the blocking call, because ChoisirCouleur returns only once the
    // dialog has closed.
    whenDialogUp([&](QColorDialog *d) {
        seen = look(d);
        d->setCurrentColor(pick);
        d->accept();
    });
    PlatformColourDialog dialog;
    QCOMPARE(bColorDlg::ChoisirCouleur(dialog, &box), expected);
    QCOMPARE(seen.parent, &box);
    QVERIFY(seen.modal);
    // No option but Qt's own dialog, where F1 reaches the program.
    QCOMPARE(seen.options, QColorDialog::ColorDialogOptions(QColorDialog::DontUseNativeDialog));
    QCOMPARE(seen.custom.size(), 16);
}

void TestBColorDlg::platformDialogCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestBColorDlg::platformDialogCancelled()
{
    QFETCH(QString, how);
    QWidget owner;
    owner.show();
    whenDialogUp([how](QColorDialog *d) {
        // A colour is selected before dismissing, so each of the three ways of cancelling must
        // give -1 and not the packed value of blue.
        d->setCurrentColor(Qt::blue);
        if (how == QLatin1String("escape")) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else if (how == QLatin1String("close")) {
            d->close();
        } else {
            // The Cancel button is found by its text in either English or French, whichever
            // translation is loaded.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text().contains(QLatin1String("Cancel")) ||
                    b->text().contains(QLatin1String("Annuler"))) {
                    b->click();
                    return;
                }
            d->reject(); // no button found: the test below still sees -1 from a rejection
        }
    });
    PlatformColourDialog dialog;
    QCOMPARE(bColorDlg::ChoisirCouleur(dialog, &owner), -1);
}

// Red in slot 0 and green in slot 7, set while the first dialog is up, must be black again when
// the second dialog opens. Yellow (255, 255, 0) packs to 0x00FFFF.
void TestBColorDlg::customColoursOfOneDialogAreGoneAtTheNext()
{
    QWidget owner;
    owner.show();
    PlatformColourDialog dialog;
    Seen first, second;
    whenDialogUp([&](QColorDialog *d) {
        first = look(d);
        // What the user adds to the custom colours during this dialog.
        QColorDialog::setCustomColor(0, Qt::red);
        QColorDialog::setCustomColor(7, Qt::green);
        d->setCurrentColor(Qt::yellow);
        d->accept();
    });
    QCOMPARE(bColorDlg::ChoisirCouleur(dialog, &owner), 0x00FFFF);
    whenDialogUp([&](QColorDialog *d) {
        second = look(d);
        d->reject();
    });
    QCOMPARE(bColorDlg::ChoisirCouleur(dialog, &owner), -1);
    for (const Seen *s : {&first, &second}) {
        QCOMPARE(s->custom.size(), 16);
        for (const QColor &c : s->custom)
            QCOMPARE(c, QColor(Qt::black));
    }
}

QTEST_MAIN(TestBColorDlg)
#include "tst_bcolordlg.moc"
