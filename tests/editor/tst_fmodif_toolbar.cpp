// The spell editor's formatting toolbar: its images and how they look, the toolbar
// following the selection, the image clicks, the Ctrl shortcuts, and the font and
// size boxes.

#include "fmodif_harness.h"

#include "editor/bcolordlg.h"
#include "editor/toolbar_images.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QStyleOptionComboBox>

#include <QPainter>
#include <QSet>
#include <cmath>

using namespace quorv;
using namespace quorv::testing;

class TestFModifToolbar : public QObject
{
    Q_OBJECT
private slots:
    void toolbarImagesAreDrawn();
    void offImagesReadOnTheMortar_data();
    void offImagesReadOnTheMortar();
    void boxesAreFilled();
    void toolbarFollowsSelection_data();
    void toolbarFollowsSelection();
    void fontThatIsNotInstalled();
    void imageClicks_data();
    void imageClicks();
    void onImageOfAlignmentInForceDoesNothing();
    void colourImage_data();
    void colourImage();
    void shortcuts_data();
    void shortcuts();
    void shortcutPressesKeepTheText_data();
    void shortcutPressesKeepTheText();
    void ctrlShiftMovesToTheBoxes();
    void formattingLetterPressesNeverReachTheBox_data();
    void formattingLetterPressesNeverReachTheBox();
    void boxReachedByShortcutTakesWhatIsTypedAndReturnGoesBack_data();
    void boxReachedByShortcutTakesWhatIsTypedAndReturnGoesBack();
    void fontBoxChoice_data();
    void fontBoxChoice();
    void sizeBoxTyping_data();
    void sizeBoxTyping();
    void sizeBoxShowsDecimalSizesWhole_data();
    void sizeBoxShowsDecimalSizesWhole();
    void fontNameReads();
};

void TestFModifToolbar::toolbarImagesAreDrawn()
{
    for (int i = 0; i < 13; ++i) {
        const QImage image = toolbarImage(i);
        QCOMPARE(image.size(), QSize(23, 22));
        int dark = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                dark += qAlpha(c) > 200 && qGray(c) < 60;
                clear += qAlpha(c) == 0;
            }
        QVERIFY2(dark > 8, qPrintable(QStringLiteral("image %1 shows a glyph").arg(i)));
        if (i % 2 == 0 && i < 12) {
            QVERIFY2(clear > 23 * 22 / 2, "an off image lets the wall show through");
        } else if (i < 12) {
            QCOMPARE(clear, 0); // the pressed ground covers the whole image
            // Dark edge along the top and the left, light along the bottom and right.
            QVERIFY(qGray(image.pixel(5, 0)) < 110 && qGray(image.pixel(0, 5)) < 110);
            QVERIFY(qGray(image.pixel(5, 21)) > 200 && qGray(image.pixel(22, 5)) > 200);
        }
    }
    // The colour square: red at the top, yellow at the right, blue at the bottom,
    // green at the left.
    const QImage square = toolbarImage(12);
    QCOMPARE(QColor(square.pixel(11, 5)), QColor(220, 0, 0));
    QCOMPARE(QColor(square.pixel(18, 11)), QColor(255, 220, 0));
    QCOMPARE(QColor(square.pixel(11, 18)), QColor(0, 60, 220));
    QCOMPARE(QColor(square.pixel(5, 11)), QColor(0, 170, 0));
}

void TestFModifToolbar::offImagesReadOnTheMortar_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("bold G") << 0;
    QTest::newRow("italic I") << 2;
    QTest::newRow("underlined S") << 4;
    QTest::newRow("lines flush left") << 6;
    QTest::newRow("lines flush right") << 8;
    QTest::newRow("centred lines") << 10;
}

// An off image stands on the brick wall, whose mortar lines are nearly as dark as
// the glyph: laid on such a line, the glyph keeps a light rim that outlines it.
void TestFModifToolbar::offImagesReadOnTheMortar()
{
    QFETCH(int, index);
    QImage onMortar(23, 22, QImage::Format_RGB32);
    onMortar.fill(QColor(64, 64, 64));
    {
        QPainter p(&onMortar);
        p.drawImage(0, 0, toolbarImage(index));
    }
    int light = 0, black = 0;
    for (int y = 0; y < onMortar.height(); ++y)
        for (int x = 0; x < onMortar.width(); ++x) {
            const int grey = qGray(onMortar.pixel(x, y));
            light += grey > 128;
            black += grey < 24;
        }
    QVERIFY2(black > 8, "the glyph is black");
    QVERIFY2(light > 20, "a light rim outlines the glyph");
    // The corners stay clear: the wall shows there.
    QCOMPARE(qAlpha(toolbarImage(index).pixel(0, 0)), 0);
    QCOMPARE(qAlpha(toolbarImage(index).pixel(22, 21)), 0);
}

void TestFModifToolbar::boxesAreFilled()
{
    Harness h;
    QVERIFY(h.open(-1));
    QComboBox *fonts = ui(*h.editor).C[0];
    QCOMPARE(fonts->itemText(0), QStringLiteral(" "));
    QStringList shown;
    for (int i = 1; i < fonts->count(); ++i)
        shown.append(fonts->itemText(i));
    // Every installed family is there once, under its own name, whatever foundries
    // provide it ("C059 [urw]" and "C059 [UKWN]" are the one font "C059").
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    for (const QString &f : QFontDatabase::families()) {
        const QString name = f.endsWith(u']') ? f.left(f.indexOf(QStringLiteral(" ["))) : f;
        QVERIFY2(shown.contains(name), qPrintable(f));
        QVERIFY2(!shown.contains(f) || f == name, qPrintable(f));
    }
    for (int i = 1; i + 1 < shown.size(); ++i)
        QVERIFY2(shown.at(i - 1).compare(shown.at(i), Qt::CaseInsensitive) <= 0 ||
                     shown.at(i - 1).localeAwareCompare(shown.at(i)) <= 0,
                 qPrintable(shown.at(i - 1) + " before " + shown.at(i)));
    QComboBox *sizes = ui(*h.editor).C[1];
    QStringList sizeTexts;
    for (int i = 0; i < sizes->count(); ++i)
        sizeTexts.append(sizes->itemText(i));
    QCOMPARE(sizeTexts, QStringList({"8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18",
                                     "19", "20"}));
}

void TestFModifToolbar::toolbarFollowsSelection_data()
{
    // Document positions: "abcd" 0-3, break 4, "efgh" 5-8, break 9, "ij" 10-11.
    QTest::addColumn<QPoint>("before"); // a first selection (start, length)
    QTest::addColumn<QPoint>("after");  // the selection looked at
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("images");
    QTest::newRow("plain left-aligned text") << QPoint(2, 2) << QPoint(0, 2) << "Arial"
                                             << "10"
                                             << "0 2 4 7 8 10 12";
    QTest::newRow("bold text") << QPoint(0, 2) << QPoint(2, 2) << "Arial"
                               << "10"
                               << "1 2 4 7 8 10 12";
    QTest::newRow("partly bold keeps the bold images as they were: on")
        << QPoint(2, 2) << QPoint(1, 2) << "Arial"
        << "10"
        << "1 2 4 7 8 10 12";
    QTest::newRow("partly bold keeps the bold images as they were: off")
        << QPoint(0, 1) << QPoint(1, 2) << "Arial"
        << "10"
        << "0 2 4 7 8 10 12";
    QTest::newRow("centred italic Courier 10.5 shows size 10")
        << QPoint(0, 2) << QPoint(5, 2) << "Courier New"
        << "10"
        << "0 3 4 6 8 11 12";
    QTest::newRow("right-aligned underlined") << QPoint(0, 2) << QPoint(10, 2) << "Arial"
                                              << "10"
                                              << "0 2 5 6 9 10 12";
    QTest::newRow("mixed fonts, sizes, italic and alignments after centred")
        << QPoint(5, 2) << QPoint(0, 7) << " "
        << ""
        << "0 3 4 6 8 11 12";
    QTest::newRow("mixed alignments after right leave the six images")
        << QPoint(10, 1) << QPoint(7, 5) << " "
        << ""
        << "0 2 5 6 9 10 12";
    QTest::newRow("caret after bold text") << QPoint(0, 2) << QPoint(3, 0) << "Arial"
                                           << "10"
                                           << "1 2 4 7 8 10 12";
    QTest::newRow("whole text after right") << QPoint(10, 2) << QPoint(0, 12) << " "
                                            << ""
                                            << "0 2 5 6 9 10 12";
}

void TestFModifToolbar::toolbarFollowsSelection()
{
    QFETCH(QPoint, before);
    QFETCH(QPoint, after);
    QFETCH(QString, font);
    QFETCH(QString, size);
    QFETCH(QString, images);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    QCOMPARE(ui(*h.editor).R->Text(), QStringLiteral("abcd\r\nefgh\r\nij"));
    h.selectAt(before.x(), before.y());
    h.selectAt(after.x(), after.y());
    QCOMPARE(ui(*h.editor).C[0]->currentText(), font);
    QCOMPARE(ui(*h.editor).C[1]->currentText(), size);
    QCOMPARE(h.shownImages(), images);
    QVERIFY(!h.editor->syncEnCours());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModifToolbar::fontThatIsNotInstalled()
{
    Harness h;
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Police Introuvable;}}"
                       "\\pard\\f0\\fs24 Texte\\par\r\n}\r\n");
    const int num = h.openStored(QStringLiteral("Exotique"), rtf);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 5);
    QCOMPARE(ui(e).C[0]->currentText(), QStringLiteral("Police Introuvable"));
    QCOMPARE(ui(e).C[1]->currentText(), QStringLiteral("12"));
    // The editor goes on working: bold applies and the font name stays in the RTF.
    QTest::keyRelease(ui(e).R, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(ui(e).R->SelBold(), std::optional<bool>(true));
    QVERIFY(ui(e).R->TextRTF().contains(QLatin1String("Police Introuvable;")));
    h.select(0, 0);
    h.select(0, 5);
    QCOMPARE(ui(e).C[0]->findText(QStringLiteral("Police Introuvable")), ui(e).C[0]->currentIndex());
    QTest::mouseClick(ui(e).B[0], Qt::LeftButton);
    QVERIFY(h.stored(num)->description.contains(QLatin1String("Police Introuvable;")));
}

void TestFModifToolbar::imageClicks_data()
{
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("expected"); // "bold italic underline alignment" of "ab"
    QTest::newRow("off image of bold turns bold on") << 0 << "1 0 0 0";
    QTest::newRow("on image of bold works as a toggle too") << 1 << "1 0 0 0";
    QTest::newRow("italic") << 2 << "0 1 0 0";
    QTest::newRow("on image of italic") << 3 << "0 1 0 0";
    QTest::newRow("underline") << 4 << "0 0 1 0";
    QTest::newRow("on image of underline") << 5 << "0 0 1 0";
    QTest::newRow("right") << 8 << "0 0 0 1";
    QTest::newRow("centre") << 10 << "0 0 0 2";
}

void TestFModifToolbar::imageClicks()
{
    QFETCH(int, image);
    QFETCH(QString, expected);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    ui(e).T->setFocus();
    QTest::mouseClick(ui(e).P[image], Qt::LeftButton);
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    const QString got = bit(ui(e).R->SelBold()) + u' ' + bit(ui(e).R->SelItalic()) + u' ' +
                        bit(ui(e).R->SelUnderline()) + u' ' +
                        QString::number(ui(e).R->SelAlignment().value_or(-1));
    QCOMPARE(got, expected);
    QCOMPARE(e.focusWidget(), ui(e).R);
    // The toolbar followed: every shown image is the one of the state in force.
    const QStringList bits = expected.split(u' ');
    for (int pair = 0; pair < 3; ++pair)
        QCOMPARE(!ui(e).P[2 * pair + 1]->isHidden(), bits.at(pair) == QLatin1String("1"));
    const int alignment = bits.at(3).toInt();
    for (int a = 0; a < 3; ++a)
        QCOMPARE(!ui(e).P[7 + 2 * a]->isHidden(), a == alignment);
    // Clicking the on image of bold turns it back off.
    if (image <= 1) {
        QTest::mouseClick(ui(e).P[1], Qt::LeftButton);
        QCOMPARE(ui(e).R->SelBold(), std::optional<bool>(false));
        QVERIFY(!ui(e).P[0]->isHidden());
    }
}

void TestFModifToolbar::onImageOfAlignmentInForceDoesNothing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    QVERIFY(!ui(e).P[7]->isHidden());
    // Bold set behind the toolbar's back: a run of R_SelChange would show P(1).
    ui(e).R->setSelBold(true);
    ui(e).T->setFocus();
    for (int on : {7, 9, 11})
        e.P_Click(on);
    QCOMPARE(ui(e).R->SelAlignment(), std::optional<int>(0));
    QVERIFY(ui(e).P[1]->isHidden());
    QCOMPARE(e.focusWidget(), ui(e).T);
    // An off image of another alignment sets it, and the toolbar follows.
    QTest::mouseClick(ui(e).P[10], Qt::LeftButton);
    QCOMPARE(ui(e).R->SelAlignment(), std::optional<int>(2));
    QCOMPARE(h.shownImages(), QStringLiteral("1 2 4 6 8 11 12"));
}

void TestFModifToolbar::colourImage_data()
{
    QTest::addColumn<std::optional<QColor>>("answer");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("cancelled: the colour stays red")
        << std::optional<QColor>() << QColor(255, 0, 0);
    QTest::newRow("black is applied") << std::optional<QColor>(QColor(0, 0, 0)) << QColor(0, 0, 0);
    QTest::newRow("blue is applied")
        << std::optional<QColor>(QColor(0, 0, 255)) << QColor(0, 0, 255);
}

void TestFModifToolbar::colourImage()
{
    QFETCH(std::optional<QColor>, answer);
    QFETCH(QColor, expected);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(8, 2);        // "gh", red
    ui(e).R->setSelBold(true); // behind the toolbar's back
    ui(e).T->setFocus();
    h.colours.answers.enqueue(answer);
    QTest::mouseClick(ui(e).P[12], Qt::LeftButton);
    QCOMPARE(h.colours.requests.size(), 1);
    QCOMPARE(h.colours.requests.first().owner.data(), ui(e).R);
    for (const QColor &c : h.colours.requests.first().customColours)
        QCOMPARE(c, QColor(Qt::black));
    QTextCursor c = ui(e).R->textCursor();
    QCOMPARE(c.charFormat().foreground().color(), expected);
    QCOMPARE(e.focusWidget(), ui(e).R);
    QVERIFY(!ui(e).P[1]->isHidden()); // the toolbar was brought in line either way
    QVERIFY(ui(e).R->TextRTF() != e.rtfSauve());
}

void TestFModifToolbar::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected"); // "bold italic underline alignment" of "ab"
    QTest::addColumn<bool>("follows");     // the toolbar was brought in line
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+C centres") << int(Qt::Key_C) << ctrl << "0 0 0 2" << true;
    QTest::newRow("Ctrl+D aligns right") << int(Qt::Key_D) << ctrl << "0 0 0 1" << true;
    QTest::newRow("Ctrl+G bolds") << int(Qt::Key_G) << ctrl << "1 0 0 0" << true;
    QTest::newRow("Ctrl+T italicises") << int(Qt::Key_T) << ctrl << "0 1 0 0" << true;
    QTest::newRow("Ctrl+U underlines") << int(Qt::Key_U) << ctrl << "0 0 1 0" << true;
    QTest::newRow("Ctrl+L aligns left") << int(Qt::Key_L) << ctrl << "0 0 0 0" << true;
    QTest::newRow("Ctrl+V only brings the toolbar in line")
        << int(Qt::Key_V) << ctrl << "0 0 0 0" << true;
    QTest::newRow("G without Ctrl does nothing")
        << int(Qt::Key_G) << Qt::KeyboardModifiers() << "0 0 0 0" << false;
    QTest::newRow("Ctrl+Shift+G does nothing")
        << int(Qt::Key_G) << (ctrl | Qt::ShiftModifier) << "0 0 0 0" << false;
    QTest::newRow("Ctrl+Alt+G does nothing")
        << int(Qt::Key_G) << (ctrl | Qt::AltModifier) << "0 0 0 0" << false;
    QTest::newRow("Shift+C does nothing")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "0 0 0 0" << false;
    QTest::newRow("Ctrl+Shift+U does nothing")
        << int(Qt::Key_U) << (ctrl | Qt::ShiftModifier) << "0 0 0 0" << false;
    QTest::newRow("letting Ctrl go does nothing")
        << int(Qt::Key_Control) << ctrl << "0 0 0 0" << false;
    QTest::newRow("letting Shift go with Ctrl held brings the toolbar in line")
        << int(Qt::Key_Shift) << (ctrl | Qt::ShiftModifier) << "0 0 0 0" << true;
}

void TestFModifToolbar::shortcuts()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);
    QFETCH(bool, follows);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(2, 2); // "cd", bold: the toolbar shows P(1)
    h.select(0, 2); // "ab": P(0)
    // Formats set behind the toolbar's back: only a run of R_SelChange shows them.
    ui(e).R->setSelFontSize(14);
    releaseKey(ui(e).R, key, modifiers);
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    const QString got = bit(ui(e).R->SelBold()) + u' ' + bit(ui(e).R->SelItalic()) + u' ' +
                        bit(ui(e).R->SelUnderline()) + u' ' +
                        QString::number(ui(e).R->SelAlignment().value_or(-1));
    QCOMPARE(got, expected);
    QCOMPARE(ui(e).C[1]->currentText(), follows ? QStringLiteral("14") : QStringLiteral("10"));
    QVERIFY(e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModifToolbar::shortcutPressesKeepTheText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected"); // bold italic underline alignment, as read back
    QTest::newRow("Ctrl+G bold") << int(Qt::Key_G) << "1 0 0 0";
    QTest::newRow("Ctrl+T italic") << int(Qt::Key_T) << "0 1 0 0";
    QTest::newRow("Ctrl+U underline") << int(Qt::Key_U) << "0 0 1 0";
    QTest::newRow("Ctrl+L left") << int(Qt::Key_L) << "0 0 0 0";
    QTest::newRow("Ctrl+D right") << int(Qt::Key_D) << "0 0 0 1";
}

// A whole key stroke, press and release, as a user types it: the press of a
// formatting shortcut's letter leaves the text as it was (on Linux desktops the
// text box binds Ctrl+U to deleting the line and Ctrl+D to deleting the selection).
void TestFModifToolbar::shortcutPressesKeepTheText()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    Harness h;
    const int num = h.spell(QStringLiteral("Soins"), description("Soigne les blessures."));
    h.chooseGame();
    QVERIFY(h.open(num));
    fModif &e = *h.editor;
    const QString before = ui(e).R->Text();
    h.select(7, 3); // "les"
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(ui(e).R, &press);
    releaseKey(ui(e).R, key, Qt::ControlModifier);
    QCOMPARE(ui(e).R->Text(), before);
    QCOMPARE(ui(e).R->textCursor().selectedText(), QStringLiteral("les"));
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    QCOMPARE(bit(ui(e).R->SelBold()) + u' ' + bit(ui(e).R->SelItalic()) + u' ' + bit(ui(e).R->SelUnderline()) +
                 u' ' + QString::number(ui(e).R->SelAlignment().value_or(-1)),
             expected);
}

void TestFModifToolbar::ctrlShiftMovesToTheBoxes()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QVERIFY(QTest::qWaitForWindowActive(&e));
    ui(e).R->setFocus();
    QTest::keyRelease(ui(e).R, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), ui(e).C[0]);
    QTest::keyRelease(ui(e).C[0], Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), ui(e).C[1]);
    // Ctrl+Maj+E in the size box saves nothing.
    QVERIFY(e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModifToolbar::formattingLetterPressesNeverReachTheBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("reaching"); // key presses the description box receives
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    for (const char letter : {'D', 'E', 'G', 'L', 'T', 'U'})
        QTest::addRow("Ctrl+%c is kept from the box", letter) << int(letter) << ctrl << 0;
    QTest::newRow("Ctrl+C still copies") << int(Qt::Key_C) << ctrl << 1;
    QTest::newRow("Ctrl+V still pastes") << int(Qt::Key_V) << ctrl << 1;
    QTest::newRow("G alone is typed") << int(Qt::Key_G) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Ctrl+Shift+G is the box's") << int(Qt::Key_G) << (ctrl | Qt::ShiftModifier)
                                               << 1;
}

// Counted where the box receives them: the offscreen platform binds fewer keys than a
// Linux desktop, so a press that reached the box might leave its text unchanged here.
void TestFModifToolbar::formattingLetterPressesNeverReachTheBox()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, reaching);
    Harness h;
    QVERIFY(h.openStored(QStringLiteral("Soins"), description("Soigne les blessures.")));
    fModif &e = *h.editor;
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++presses;
            return false;
        }
    } counter;
    ui(e).R->installEventFilter(&counter);
    const QString text = key >= 'A' && key <= 'Z' && !(modifiers & Qt::ControlModifier)
                             ? QString(QChar(key).toLower())
                             : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(ui(e).R, &press);
    QCOMPARE(counter.presses, reaching);
    ui(e).R->removeEventFilter(&counter);
}

void TestFModifToolbar::boxReachedByShortcutTakesWhatIsTypedAndReturnGoesBack_data()
{
    QTest::addColumn<int>("key");        // with Ctrl and Maj
    QTest::addColumn<QString>("typed");  // then typed in the box reached
    QTest::addColumn<double>("size");    // the size of "ab" afterwards
    QTest::newRow("Ctrl+Maj+E: 20 typed over 10 is 20") << int(Qt::Key_E) << "20" << 20.0;
    QTest::newRow("Ctrl+Maj+E: 9 typed over 10 is 9") << int(Qt::Key_E) << "9" << 9.0;
    QTest::newRow("Ctrl+Maj+P: nothing typed") << int(Qt::Key_P) << "" << 10.0;
}

void TestFModifToolbar::boxReachedByShortcutTakesWhatIsTypedAndReturnGoesBack()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(double, size);
    Harness h;
    QVERIFY(h.openStored(QStringLiteral("Mélange"), Formatted));
    fModif &e = *h.editor;
    QVERIFY(QTest::qWaitForWindowActive(&e));
    h.select(0, 2); // "ab", Arial 10
    QCOMPARE(ui(e).C[1]->currentText(), QStringLiteral("10"));
    releaseKey(ui(e).R, key, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget *box = key == Qt::Key_E ? static_cast<QWidget *>(ui(e).C[1]->lineEdit())
                                    : static_cast<QWidget *>(ui(e).C[0]);
    QVERIFY(box->hasFocus());
    if (key == Qt::Key_E)
        QCOMPARE(ui(e).C[1]->lineEdit()->selectedText(), QStringLiteral("10"));
    QTest::keyClicks(box, typed);
    QCOMPARE(ui(e).R->SelFontSize(), std::optional<double>(size));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ui(e).R);
    QCOMPARE(ui(e).R->textCursor().selectedText(), QStringLiteral("ab"));
    // Escape goes on closing the editor, from the boxes as from everywhere in it.
    releaseKey(ui(e).R, key, Qt::ControlModifier | Qt::ShiftModifier);
    h.dialogs.questionAnswers.enqueue(true);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!e.isVisible());
}

void TestFModifToolbar::fontBoxChoice_data()
{
    QTest::addColumn<QString>("font");     // entry chosen in the font box
    QTest::addColumn<QString>("sizeText"); // size box's text at that moment
    QTest::addColumn<QString>("expectedFont");
    QTest::addColumn<double>("expectedSize");
    // The first installed family, by its own name even where Qt adds a foundry.
    QString family = QFontDatabase::families().value(0);
    if (family.endsWith(u']'))
        family = family.left(family.indexOf(QStringLiteral(" [")));
    QTest::newRow("an installed font applies its name") << family << "10" << family << 10.0;
    QTest::newRow("single space reapplies the size") << " "
                                                     << "16"
                                                     << "Arial" << 16.0;
    QTest::newRow("single space reads a decimal point, rounded down") << " "
                                                                      << "16.5"
                                                                      << "Arial" << 16.0;
    QTest::newRow("single space reads a decimal comma, rounded down") << " "
                                                                      << "16,5"
                                                                      << "Arial" << 16.0;
    QTest::newRow("single space with an empty size box changes nothing") << " "
                                                                         << ""
                                                                         << "Arial" << 10.0;
    QTest::newRow("single space with a size box of letters changes nothing") << " "
                                                                             << "grand"
                                                                             << "Arial" << 10.0;
}

void TestFModifToolbar::fontBoxChoice()
{
    QFETCH(QString, font);
    QFETCH(QString, sizeText);
    QFETCH(QString, expectedFont);
    QFETCH(double, expectedSize);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    ui(e).C[1]->setEditText(sizeText);
    const int index = ui(e).C[0]->findText(font);
    QVERIFY(index >= 0);
    ui(e).C[0]->setCurrentIndex(index);
    emit ui(e).C[0]->activated(index);
    QCOMPARE(ui(e).R->SelFontName(), std::optional<QString>(expectedFont));
    QCOMPARE(ui(e).R->SelFontSize(), std::optional<double>(expectedSize));
    // The toolbar followed the selection afterwards.
    QCOMPARE(ui(e).C[0]->currentText(), expectedFont);
    QCOMPARE(ui(e).C[1]->currentText(), QString::number(int(expectedSize)));
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModifToolbar::sizeBoxTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("sizes"); // size of "ab" after each keystroke
    QTest::newRow("12 applies 1 then 12") << "12" << QList<double>{1, 12};
    QTest::newRow("letters change nothing") << "ab" << QList<double>{10, 10};
    QTest::newRow("a size outside 8 to 20 is applied") << "30" << QList<double>{3, 30};
    QTest::newRow("decimal comma rounds down") << "9,7" << QList<double>{9, 9, 9};
    QTest::newRow("zero is refused by the box") << "0" << QList<double>{10};
    QTest::newRow("a minus sign alone changes nothing") << "-5" << QList<double>{10, 10};
}

void TestFModifToolbar::sizeBoxTyping()
{
    QFETCH(QString, typed);
    QFETCH(QList<double>, sizes);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    QLineEdit *edit = ui(e).C[1]->lineEdit();
    edit->setFocus();
    edit->clear();
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(edit, typed.mid(i, 1));
        QCOMPARE(ui(e).R->SelFontSize(), std::optional<double>(sizes.at(i)));
    }
    // The toolbar is not brought in line and the focus stays in the box.
    QCOMPARE(ui(e).C[1]->currentText(), typed);
    QCOMPARE(e.focusWidget(), ui(e).C[1]);
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModifToolbar::sizeBoxShowsDecimalSizesWhole_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("whole") << "12";
    QTest::newRow("largest") << "1638";
    QTest::newRow("half point") << "10,5";
    QTest::newRow("quarter point") << "10,25";
}

// A size typed with the French decimal comma shows whole in the size box, which
// keeps its place in the toolbar.
void TestFModifToolbar::sizeBoxShowsDecimalSizesWhole()
{
    QFETCH(QString, size);
    Harness h;
    QVERIFY(h.open(-1));
    QComboBox *sizes = ui(*h.editor).C[1];
    QLineEdit *edit = sizes->lineEdit();
    QVERIFY(edit);
    edit->setText(size);
    // Where the line edit writes: its rectangle less its text margins and the
    // margin of 2 pixels it keeps on each side.
    const QMargins margins = edit->textMargins();
    const QRect text = edit->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0);
    const int needed = edit->fontMetrics().horizontalAdvance(size);
    QVERIFY2(
        text.width() >= needed,
        qPrintable(
            QStringLiteral("%1 px for %2 px of « %3 »").arg(text.width()).arg(needed).arg(size)));
    // The line edit stands inside the box, left of its arrow.
    QStyleOptionComboBox option;
    option.initFrom(sizes);
    option.editable = true;
    const QRect arrow = sizes->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, sizes);
    QVERIFY(sizes->rect().contains(edit->geometry()));
    QVERIFY2(!arrow.isValid() || edit->geometry().right() < arrow.left(),
             "the arrow stays visible");
    QVERIFY(edit->fontMetrics().height() <= edit->contentsRect().height());
}

namespace
{
double luminance(QColor c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace

// The font box's name reads on the box: its letters stand out from the ground
// they are drawn on by at least 4.5 to 1, as measured on the box as drawn.
void TestFModifToolbar::fontNameReads()
{
    Harness h;
    QVERIFY(h.openStored(QStringLiteral("Sort"), description(QStringLiteral("abc"))));
    QComboBox *fonts = ui(*h.editor).C[0];
    QCOMPARE(fonts->currentText(), QStringLiteral("Arial"));
    const QImage image = fonts->grab().toImage();
    QStyleOptionComboBox option;
    option.initFrom(fonts);
    const QRect field =
        fonts->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, fonts)
            .intersected(QRect(QPoint(0, 0), image.size() / image.devicePixelRatio()));
    // The ground: the most frequent colour of the field; the letters: the colour
    // of the field farthest from it.
    QHash<QRgb, int> counts;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    double best = 1;
    QRgb letters = ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Ignore the odd pixel of anti-aliasing: letters are drawn with several.
        if (it.value() < 4)
            continue;
        const double c = contrast(QColor(it.key()), QColor(ground));
        if (c > best) {
            best = c;
            letters = it.key();
        }
    }
    QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                         .arg(QColor(letters).name(), QColor(ground).name())
                                         .arg(best)));
}

QTEST_MAIN(TestFModifToolbar)
#include "tst_fmodif_toolbar.moc"
