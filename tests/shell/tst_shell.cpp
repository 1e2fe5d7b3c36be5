// Twips placement, the centring rule, the dialogs seam and the pictures.

#include "editor/bcolordlg.h"
#include "scripted_doubles.h"
#include "shell/borderless_window.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/help_window.h"
#include "shell/pictures.h"
#include "shell/twips.h"
#include "shell/window_watch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quorv;

namespace
{

// Runs check on the modal box as soon as it is shown; check closes it.
void whenBoxShows(std::function<void(QWidget *)> check)
{
    // Tests the shell's shared pieces. These are the twips rules for centring and placing widgets,
    // the dialogs seam with its scripted double and its real boxes, and the help opener and
    // window. They also cover the pictures and the rule that ends the program when no window is
    // left. A real box blocks the calling test. whenBoxShows therefore polls every 10 ms for the
    // active modal widget, then stops, schedules its own deletion and hands the box to check,
    // which must close it so the blocked call returns. The last slot changes application-wide quit
    // settings and is declared last, since QTest runs slots in declaration order.
    auto *poll = new QTimer(qApp);
    // The timer is the connection's context, so the lambda goes away with the timer once
    // deleteLater runs.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            // The poll is stopped before check runs, so no further timeout can hand the same box,
            // or a later one, to check.
            check(box);
        }
    });
    poll->start(10);
}

// Returns the texts in the order box->buttons() gives; tests sort them before comparing.
QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    return texts;
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test-only folders, so nothing lands in the user's own
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void centring_data();
    void centring();
    void placeTwipsRoundsOnce_data();
    void placeTwipsRoundsOnce();
    void scriptedDialogsRecordAndAnswer();
    void warningBox_data();
    void warningBox();
    void questionBox_data();
    void questionBox();
    void inputBox_data();
    void inputBox();
    void helpPageLivesBesideTheProgram();
    void inputPromptShowsNamesAsTyped();
    void f1InEveryBoxOpensTheHelp_data();
    void f1InEveryBoxOpensTheHelp();
    void helpWindowShowsThePageItsPicturesAndSendsOutsideLinksOut();
    void helpWindowOverAModalBoxCanBeUsed();
    void missingHelpPageIsSaidInTheWindow();
    void pictureSizes_data();
    void pictureSizes();
    void picturesAreNotBlank();
    void picturesAskedOnSeveralThreadsArePaintedOnce();
    void windowPaintsItsPictureWhenFirstPainted();
    void programEndsWhenNoWindowIsLeft(); // last: it changes the application's settings
};

void TestShell::centring_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QPoint>("expected");
    // The rows show the rule in integer twips: x = (screen width − window width) / 2 and y =
    // (screen height − window height) / 2 − 300; here (19200 − 12000) / 2 = 3600 and (15360 −
    // 9000) / 2 − 300 = 2880.
    QTest::newRow("main window on 1280 × 1024")
        << QSize(19200, 15360) << 12000.0 << 9000.0 << QPoint(3600, 2880);
    // (15360 − 4290) / 2 = 5535 and (11520 − 2970) / 2 − 300 = 3975.
    QTest::newRow("start-up screen on 1024 × 768")
        << QSize(15360, 11520) << 4290.0 << 2970.0 << QPoint(5535, 3975);
    // With a zero size, 1001 / 2 truncates to 500, and 500 − 300 gives 200.
    QTest::newRow("odd differences truncate")
        << QSize(1001, 1001) << 0.0 << 0.0 << QPoint(500, 200);
    // (1000 − 1255) / 2 = −127.5 truncates toward zero to −127, and −127 − 300 = −427.
    QTest::newRow("window larger than the screen truncates toward zero")
        << QSize(1000, 1000) << 1255.0 << 1255.0 << QPoint(-127, -427);
    // 0.6 rounds to 1 and 0.4 to 0 before dividing: (1000 − 1) / 2 = 499, and 1000 / 2 − 300 =
    // 200.
    QTest::newRow("fractions are rounded before the division")
        << QSize(1000, 1000) << 0.6 << 0.4 << QPoint(499, 200);
}

void TestShell::centring()
{
    QFETCH(QSize, screen);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QPoint, expected);
    QCOMPARE(centredTwips(screen, width, height), expected);
}

void TestShell::placeTwipsRoundsOnce_data()
{
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<QRect>("pixels");
    // At 15 twips per pixel: 1980 / 15 = 132, 720 / 15 = 48, 4890 / 15 = 326 and 8160 / 15 = 544.
    QTest::newRow("whole pixels") << QRectF(1980, 720, 4890, 8160) << QRect(132, 48, 326, 544);
    QTest::newRow("halves of a twip")
        << QRectF(1980.5, 720, 4889.5, 8160) << QRect(132, 48, 326, 544);
    // 7.5 / 15 = 0.5 rounds up to 1; likewise 22.5, 37.5 and 52.5 give 1.5, 2.5 and 3.5, which
    // round to 2, 3 and 4.
    QTest::newRow("half a pixel rounds up") << QRectF(7.5, 22.5, 37.5, 52.5) << QRect(1, 2, 3, 4);
    QTest::newRow("just under half a pixel rounds down")
        << QRectF(7.4, 22.4, 37.4, 52.4) << QRect(0, 1, 2, 3);
    // 11375 / 15 ≈ 758.3 rounds to 758; 120, 510 and 480 give 8, 34 and 32.
    QTest::newRow("button of 11375 twips") << QRectF(11375, 120, 510, 480) << QRect(758, 8, 34, 32);
}

void TestShell::placeTwipsRoundsOnce()
{
    QFETCH(QRectF, twips);
    QFETCH(QRect, pixels);
    QWidget parent;
    QWidget child(&parent);
    placeTwips(&child, twips.x(), twips.y(), twips.width(), twips.height());
    QCOMPARE(child.geometry(), pixels);
    // Reading back multiplies whole pixels by 15, so the fractional twips given to placeTwips are
    // not kept.
    QCOMPARE(twipsGeometry(&child), QRectF(pixels.x() * 15.0, pixels.y() * 15.0,
                                           pixels.width() * 15.0, pixels.height() * 15.0));
}

void TestShell::scriptedDialogsRecordAndAnswer()
{
    // The double answers from queues filled beforehand and records every call in shown, with its
    // kind, title, text and default text.
    ScriptedDialogs d;
    d.questionAnswers << true;
    d.inputAnswers << QStringLiteral("GURPS");
    d.warning(QStringLiteral("a"), QStringLiteral("T1"));
    d.error(QStringLiteral("b"), QStringLiteral("T2"));
    QCOMPARE(d.question(QStringLiteral("c ?"), QStringLiteral("T3")), true);
    // With no answer queued, question gives no and questionDefaultYes gives yes, each matching its
    // box's default button.
    QCOMPARE(d.question(QStringLiteral("d ?"), QStringLiteral("T4")), false); // none queued: "Non"
    QCOMPARE(d.input(QStringLiteral("e"), QStringLiteral("T5"), QStringLiteral("déf")),
             QStringLiteral("GURPS"));
    // An input call with no answer queued returns an empty string, the same result as a cancelled
    // box.
    QCOMPARE(d.input(QStringLiteral("f"), QStringLiteral("T6"), QString()), QString()); // cancelled
    // None queued: the default button, "Oui" here.
    QCOMPARE(d.questionDefaultYes(QStringLiteral("g ?"), QStringLiteral("T7")), true);
    d.questionAnswers << false;
    QCOMPARE(d.questionDefaultYes(QStringLiteral("h ?"), QStringLiteral("T8")), false);
    using K = ScriptedDialogs::Kind;
    // All eight calls are recorded in call order, so titles T1 to T8 match positions 0 to 7.
    const QList<K> kinds = {K::Warning, K::Error, K::Question,           K::Question,
                            K::Input,   K::Input, K::QuestionDefaultYes, K::QuestionDefaultYes};
    QCOMPARE(d.shown.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(d.shown[i].kind, kinds[i]);
        QCOMPARE(d.shown[i].title, QStringLiteral("T%1").arg(i + 1));
    }
    QCOMPARE(d.shown[2].text, QStringLiteral("c ?"));
    QCOMPARE(d.shown[4].defaultText, QStringLiteral("déf"));
}

void TestShell::warningBox_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("warning has the exclamation icon") << false << int(QMessageBox::Warning);
    QTest::newRow("error has the critical icon") << true << int(QMessageBox::Critical);
}

void TestShell::warningBox()
{
    QFETCH(bool, error);
    QFETCH(int, icon);
    // Real message boxes are built here; whenBoxShows must be armed before the call, since the
    // call blocks until the box closes.
    MessageBoxDialogs dialogs;
    QString seenText, seenTitle;
    QStringList seenButtons;
    int seenIcon = -1;
    whenBoxShows([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenButtons = buttonTexts(box);
        seenIcon = box->icon();
        // Clicking the only button closes the box and lets warning or error return.
        box->buttons().first()->click();
    });
    const QString text = QStringLiteral("Choisissez un personnage.");
    if (error)
        dialogs.error(text, QStringLiteral("QUORV"));
    else
        dialogs.warning(text, QStringLiteral("QUORV"));
    // Checks are made after the call returns, because a failing QCOMPARE inside the lambda would
    // only leave the lambda.
    QCOMPARE(seenText, text);
    QCOMPARE(seenTitle, QStringLiteral("QUORV"));
    QCOMPARE(seenButtons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seenIcon, icon);
}

void TestShell::questionBox_data()
{
    QTest::addColumn<bool>("yesIsDefault");
    QTest::addColumn<QString>("press"); // a button's text, or "Escape"
    QTest::addColumn<bool>("yes");
    QTest::newRow("Oui answers yes") << false << "Oui" << true;
    QTest::newRow("Non answers no") << false << "Non" << false;
    // Escape answers no in both forms, even with Oui as default; Return takes whichever button is
    // the default.
    QTest::newRow("Escape answers no") << false << "Escape" << false;
    QTest::newRow("Return takes the default, Non") << false << "Return" << false;
    QTest::newRow("Oui default: Return answers yes") << true << "Return" << true;
    QTest::newRow("Oui default: Non answers no") << true << "Non" << false;
    QTest::newRow("Oui default: Escape still answers no") << true << "Escape" << false;
}

void TestShell::questionBox()
{
    QFETCH(bool, yesIsDefault);
    QFETCH(QString, press);
    QFETCH(bool, yes);
    MessageBoxDialogs dialogs;
    QStringList seenButtons;
    QString defaultText;
    int seenIcon = -1;
    whenBoxShows([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        seenButtons = buttonTexts(box);
        seenIcon = box->icon();
        // defaultButton can be null, so its text is read only when one is set.
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (press == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (press == QLatin1String("Return"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            for (QAbstractButton *b : box->buttons())
                if (b->text() == press)
                    b->click();
    });
    const QString text = QStringLiteral("Supprimer le Perso ALDO\u00a0?");
    QCOMPARE(yesIsDefault ? dialogs.questionDefaultYes(text, QStringLiteral("QUORV"))
                          : dialogs.question(text, QStringLiteral("QUORV")),
             yes);
    seenButtons.sort();
    QCOMPARE(seenButtons, (QStringList{QStringLiteral("Non"), QStringLiteral("Oui")}));
    QCOMPARE(defaultText, yesIsDefault ? QStringLiteral("Oui") : QStringLiteral("Non"));
    // Both question forms show the warning icon.
    QCOMPARE(seenIcon, int(QMessageBox::Warning));
}

void TestShell::inputBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("result");
    // The typed text comes back unchanged, spaces included; a confirmed empty text and a cancel
    // both return an empty string.
    QTest::newRow("confirmed text") << " gurps " << true << " gurps ";
    QTest::newRow("confirmed empty text") << "" << true << "";
    QTest::newRow("cancelled") << "gurps" << false << "";
}

void TestShell::inputBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QString, result);
    MessageBoxDialogs dialogs;
    QString seenTitle, seenDefault;
    QStringList seenButtons;
    whenBoxShows([&](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenDefault = box->textValue();
        // QInputDialog has no list of its buttons, so they are found among its child push buttons.
        for (QPushButton *b : box->findChildren<QPushButton *>())
            seenButtons << b->text();
        box->setTextValue(typed);
        confirm ? box->accept() : box->reject();
    });
    QCOMPARE(dialogs.input(QStringLiteral("Nom du Jeu :"), QStringLiteral("Nouveau Jeu"),
                           QStringLiteral("ANCIEN")),
             result);
    QCOMPARE(seenTitle, QStringLiteral("Nouveau Jeu"));
    QCOMPARE(seenDefault, QStringLiteral("ANCIEN"));
    seenButtons.sort();
    QCOMPARE(seenButtons, (QStringList{QStringLiteral("Annuler"), QStringLiteral("OK")}));
}

void TestShell::helpPageLivesBesideTheProgram()
{
    // The page is looked for in the program's own folder, whatever the working directory.
    QCOMPARE(BrowserHelpOpener::helpPagePath(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorv.html")));
}

void TestShell::inputPromptShowsNamesAsTyped()
{
    // A game named "<b>ORCS": markup would show a bold ORCS, narrower than the name.
    const QString line = QStringLiteral("Entrez le nom du nouveau Perso de <b>ORCS\u00A0:");
    MessageBoxDialogs dialogs;
    int shownWidth = 0;
    int nameWidth = 0;
    whenBoxShows([&](QWidget *w) {
        for (QLabel *label : w->findChildren<QLabel *>()) {
            if (!label->text().contains(QStringLiteral("ORCS")))
                continue;
            // The label's size hint is compared with the width of the plain line in the label's
            // own font; shown as typed, it must be at least that wide.
            shownWidth = label->sizeHint().width();
            nameWidth = label->fontMetrics().horizontalAdvance(line);
        }
        static_cast<QDialog *>(w)->reject();
    });
    dialogs.input(QStringLiteral("\r\n\r\n\r\n\r\n\r\n") + line,
                  QStringLiteral("Nouveau Perso de <b>ORCS"), QString());
    QVERIFY(nameWidth > 0);
    QVERIFY2(shownWidth >= nameWidth, qPrintable(QStringLiteral("%1 < %2").arg(shownWidth).arg(nameWidth)));
}

void TestShell::f1InEveryBoxOpensTheHelp_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("warning") << "warning";
    QTest::newRow("error") << "error";
    QTest::newRow("question") << "question";
    QTest::newRow("input box") << "input";
    QTest::newRow("colour dialog") << "colour";
}

void TestShell::f1InEveryBoxOpensTheHelp()
{
    QFETCH(QString, box);
    ScriptedHelpOpener help;
    // Held for the whole test, the key binding sends F1 to the scripted opener, which records each
    // owner it is asked to open the help for.
    const HelpKey key(help);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The boxes have a shown owner window, yet the help must be opened for the box itself, the
    // modal window that got the key.
    MessageBoxDialogs dialogs(&owner);
    bool shown = false;
    bool ownedByTheBox = false;
    whenBoxShows([&](QWidget *w) {
        shown = true;
        // F1 goes to the focused child when there is one, as a real key press would.
        QWidget *target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, Qt::Key_F1);
        ownedByTheBox = help.owners.size() == 1 && help.owners.first().data() == w;
        // The box stays open.
        QVERIFY(w->isVisible());
        // Rejecting closes each kind of box, so the blocked call returns.
        static_cast<QDialog *>(w)->reject();
    });
    if (box == QLatin1String("warning"))
        dialogs.warning(QStringLiteral("Choisissez un jeu."), QStringLiteral("QUORV"));
    else if (box == QLatin1String("error"))
        dialogs.error(QStringLiteral("Ce Jeu existe déjà."), QStringLiteral("Nouveau Jeu"));
    else if (box == QLatin1String("question"))
        dialogs.question(QStringLiteral("Supprimer\u00A0?"), QStringLiteral("QUORV"));
    else if (box == QLatin1String("input"))
        dialogs.input(QStringLiteral("Nom\u00A0:"), QStringLiteral("Nouveau Jeu"), QString());
    else {
        PlatformColourDialog colours;
        // Closing the colour dialog without a choice gives −1.
        QCOMPARE(bColorDlg::ChoisirCouleur(colours, &owner), -1);
    }
    QVERIFY(shown);
    QCOMPARE(help.owners.size(), 1);
    QVERIFY(ownedByTheBox);
}

namespace
{

// Records the addresses that the desktop is asked to open.
class DesktopLinks : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to open, in order.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// A help page with a picture beside it, a link within the page and one outside.
QString writeHelpPage(const QTemporaryDir &dir)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(dir.filePath(QStringLiteral("fenetre.png")));
    QFile page(dir.filePath(QStringLiteral("quorv.html")));
    // An empty path tells the caller the page could not be written; tests check for it.
    if (!page.open(QIODevice::WriteOnly))
        return QString();
    // The page has a link to an anchor in itself and one leading outside; the anchor sits below a
    // 2000-pixel margin, so following the inner link must scroll.
    page.write("<html><body><h1>Aide de QUORV</h1><p><a href=\"#touches\">Touches</a> "
               "<a href=\"https://example.org/regles\">R\xc3\xa8gles</a></p>"
               "<img src=\"fenetre.png\"><p style=\"margin-top:2000px\"><a name=\"touches\">"
               "</a>F1 partout.</p></body></html>");
    return page.fileName();
}

} // namespace

void TestShell::helpWindowShowsThePageItsPicturesAndSendsOutsideLinksOut()
{
    QTemporaryDir dir;
    const QString page = writeHelpPage(dir);
    QVERIFY(!page.isEmpty());
    DesktopLinks desktop;
    // https addresses given to QDesktopServices go to DesktopLinks::open instead of the desktop;
    // the handler is removed again before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    BrowserHelpOpener help(page);
    help.open(nullptr);
    HelpWindow *w = help.window();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTextBrowser *browser = w->browser();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Aide de QUORV")));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Règles")));
    // The picture beside the page must be loaded as a document resource at its saved size of 40 ×
    // 30.
    const QVariant picture = browser->document()->resource(QTextDocument::ImageResource,
                                                           QUrl(QStringLiteral("fenetre.png")));
    QVERIFY(picture.isValid());
    QCOMPARE(qvariant_cast<QImage>(picture).size(), QSize(40, 30));

    // A link within the page moves in it; the one that leaves goes to the desktop.
    emit browser->anchorClicked(QUrl(QStringLiteral("#touches")));
    QVERIFY(desktop.opened.isEmpty());
    // Following the inner link scrolls down while the browser stays on the same page.
    QVERIFY(browser->verticalScrollBar()->value() > 0);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(page));
    emit browser->anchorClicked(QUrl(QStringLiteral("https://example.org/regles")));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/regles"))});
    // The outside link goes to the desktop, and the browser stays on the help page.
    QCOMPARE(browser->source(), QUrl::fromLocalFile(page));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // One window for the whole run.
    help.open(nullptr);
    // A second open reuses the existing window.
    QCOMPARE(help.window(), w);

    // Escape, in the page, puts it away; F1 brings it back.
    w->activateWindow();
    browser->setFocus();
    // Escape hides the window instead of deleting it, so the next open shows the same window.
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(w->isHidden());
    help.open(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(help.window(), w);
}

void TestShell::helpWindowOverAModalBoxCanBeUsed()
{
    QTemporaryDir dir;
    BrowserHelpOpener help(writeHelpPage(dir));
    const HelpKey key(help);
    MessageBoxDialogs dialogs;
    bool helpOnTop = false;
    whenBoxShows([&](QWidget *w) {
        // F1 pressed inside the modal box opens the help.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        QVERIFY(help.window() && help.window()->isVisible());
        // Modal over the box: the help is the window that takes the input now.
        helpOnTop = QApplication::activeModalWidget() == help.window();
        help.window()->close();
        // Closing the help hands input back to the box; the modal stack is updated through events,
        // hence QTRY.
        QTRY_COMPARE(QApplication::activeModalWidget(), w);
        static_cast<QDialog *>(w)->reject();
    });
    dialogs.warning(QStringLiteral("Choisissez un jeu."), QStringLiteral("QUORV"));
    QVERIFY(helpOnTop);
    // Opened again from no box, it lets every window be used.
    help.open(nullptr);
    // Opened with no owner, the help window is not modal.
    QCOMPARE(help.window()->windowModality(), Qt::NonModal);
}

void TestShell::missingHelpPageIsSaidInTheWindow()
{
    QTemporaryDir dir;
    // The path lies in an empty temporary folder, so the page cannot be found; the window still
    // opens and says so.
    BrowserHelpOpener help(dir.filePath(QStringLiteral("absente.html")));
    help.open(nullptr);
    QVERIFY(help.window()->isVisible());
    QVERIFY(help.window()->browser()->toPlainText().contains(QStringLiteral("introuvable")));
}

void TestShell::pictureSizes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("size");
    // The three backgrounds have their windows' pixel sizes; 286 × 198 is also the start-up screen
    // size.
    QTest::newRow("main window wall") << int(Picture::MainBackground) << QSize(800, 600);
    QTest::newRow("start-up wall") << int(Picture::SplashBackground) << QSize(286, 198);
    QTest::newRow("editor wall") << int(Picture::EditorBackground) << QSize(640, 480);
    // Six small tiles of 34 × 32 and four word tiles of 117 × 32, each row named by its enum
    // number.
    for (Picture p : {Picture::LetterN, Picture::LetterM, Picture::LetterS, Picture::VerticalBars,
                      Picture::HorizontalBars, Picture::Cross})
        QTest::addRow("small tile %d", int(p)) << int(p) << QSize(34, 32);
    for (Picture p :
         {Picture::WordFeuille, Picture::WordImprimer, Picture::WordJeu, Picture::WordPerso})
        QTest::addRow("word tile %d", int(p)) << int(p) << QSize(117, 32);
    QTest::newRow("window icon") << int(Picture::WindowIcon) << QSize(32, 32);
}

void TestShell::pictureSizes()
{
    QFETCH(int, which);
    QFETCH(QSize, size);
    QCOMPARE(pictureImage(Picture(which)).size(), size);
    // The image form and the picture form must have the same size.
    QCOMPARE(picture(Picture(which)).size(), size);
}

void TestShell::picturesAreNotBlank()
{
    // The tiles carry white lettering over grey stone; the three row tiles differ.
    for (Picture p : {Picture::LetterN, Picture::WordFeuille, Picture::Cross}) {
        const QImage image = pictureImage(p);
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += image.pixel(x, y) == qRgb(255, 255, 255);
        QVERIFY2(white > 10, qPrintable(QString::number(int(p))));
    }
    // Neighbouring letter tiles must differ, so one image is not reused for several letters.
    QVERIFY(pictureImage(Picture::LetterN) != pictureImage(Picture::LetterM));
    QVERIFY(pictureImage(Picture::LetterM) != pictureImage(Picture::LetterS));
}

void TestShell::picturesAskedOnSeveralThreadsArePaintedOnce()
{
    // At start the pictures are painted on a thread of their own while the windows
    // ask for them: every thread gets the one image of each picture.
    QList<Picture> all;
    for (int i = 0; i < int(Picture::Count); ++i)
        all.append(Picture(i));
    // One list per thread: index 0 for the test thread, 1 for the other.
    QList<QImage> seen[2];
    auto askAll = [&all](QList<QImage> &into) {
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            into.append(pictureImage(*it));
    };
    {
        // The background painter lives only in this block, which ends after the other thread has
        // finished.
        const PicturesInBackground background(all);
        std::unique_ptr<QThread> other(QThread::create([&] { askAll(seen[1]); }));
        other->start();
        askAll(seen[0]);
        // Waits up to 60 seconds for the other thread, so a hang fails the test instead of
        // blocking it forever.
        QVERIFY(other->wait(60000));
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Both lists were filled from the end of all, so index i maps back to all[size − 1 − i].
        const Picture p = all.at(all.size() - 1 - i);
        QVERIFY2(!seen[0].at(i).isNull(), qPrintable(QString::number(int(p))));
        // Comparing data pointers, not pixels, shows that both threads and a later call share one
        // painted image.
        QCOMPARE(seen[1].at(i).constBits(), seen[0].at(i).constBits());
        QCOMPARE(pictureImage(p).constBits(), seen[0].at(i).constBits());
    }
}

void TestShell::windowPaintsItsPictureWhenFirstPainted()
{
    // A fixed tool window sized to the start-up screen, so the grab covers exactly the picture.
    BorderlessWindow window(Picture::SplashBackground, BorderlessWindow::Movable::No, Qt::Tool);
    window.resize(286, 198);
    // Both sides are converted to RGB32, so the comparison looks at pixels, not at pixel formats.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, pictureImage(Picture::SplashBackground).convertToFormat(QImage::Format_RGB32));
}

void TestShell::programEndsWhenNoWindowIsLeft()
{
    int quits = 0;
    // After this call Qt's own last-window rule is off and the given function runs when the last
    // window goes.
    quitWhenNoWindowLeft([&quits] { ++quits; });
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    QWidget main;
    // A frameless tool window like the start-up screen; it must count as a window left open.
    QWidget splash(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    main.show();
    splash.show();
    // The main window closes first: the start-up screen still counts as a window.
    main.close();
    // The short waits let any queued check run before quits is read.
    QTest::qWait(20);
    QCOMPARE(quits, 0);
    // A window hidden while another is shown in its place (the editor) ends nothing.
    main.show();
    splash.close();
    QTest::qWait(20);
    QCOMPARE(quits, 0);
    main.close();
    // The function runs once, only after both windows are closed.
    QTRY_COMPARE(quits, 1);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
