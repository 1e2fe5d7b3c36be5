// The spell editor driven directly: its window and toolbar, opening, saving and
// abandoning against a real catalogue file, the closing's question, the toolbar
// following the selection, the image clicks, the Ctrl shortcuts, the font and
// size boxes and the window-level keys.

#include "../support/window_harness.h"

#include "commands/bquorv.h"
#include "editor/bcolordlg.h"
#include "editor/fmodif.h"
#include "editor/toolbar_images.h"
#include "main_window/fquorv.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/twips.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWindow>

using namespace quorv;

namespace
{

const QString Game = QStringLiteral("ARS MAGICA");

// abcd / efgh / ij: Arial 10 with "cd" bold; centred Courier New 10.5 italic with
// "gh" red; right-aligned Arial 10 underlined.
const QString Formatted = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 ab\\b cd\\b0\\par\r\n"
    "\\pard\\qc\\i\\f1\\fs21 ef\\cf1 gh\\cf0\\i0\\par\r\n"
    "\\pard\\qr\\ul\\f0\\fs20 ij\\ulnone\\par\r\n}\r\n");

QString description(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                          "\\pard\\f0\\fs20 ") +
           text + QStringLiteral("\\par\r\n}\r\n");
}

struct Harness : quorv::testing::WindowHarness {
    fQUORV *main = nullptr;
    QStringList reloads;

    Harness()
    {
        show();
        main = window.get();
        // The reload the commands install, recorded.
        editor->setChargerJeu([this](const QString &jeu) {
            reloads.append(jeu);
            bQuorv::ChargerJeu(*main, services, jeu);
        });
    }

    int spell(const QString &name, const QString &rtf, const QString &game = Game)
    {
        return data.catalogue.addSpell(game, name, rtf).value_or(0);
    }

    void chooseGame(const QString &game = Game) { bQuorv::ChargerJeu(*main, services, game); }

    // Stores a spell of the game, loads the game in the main window and opens the
    // spell in the editor: the spell's number, or 0 when a step failed.
    int openStored(const QString &name, const QString &rtf)
    {
        const int num = spell(name, rtf);
        chooseGame();
        return open(num) ? num : 0;
    }

    // As the opening commands do: load, title, Ouvrir, then the main window hides.
    bool open(int num)
    {
        editor->Form_Load();
        editor->setWindowTitle(num < 0 ? QStringLiteral("Nouveau Sort")
                                       : QStringLiteral("Modification de Sort"));
        if (!editor->Ouvrir(QString::number(num)))
            return false;
        main->hide();
        return QTest::qWaitForWindowExposed(editor.get());
    }

    std::optional<Spell> stored(int num) { return data.catalogue.spell(num); }

    // The images of the toolbar shown, by index.
    QString shownImages() const
    {
        QStringList shown;
        for (int i = 0; i < 13; ++i)
            if (!editor->P[i]->isHidden())
                shown.append(QString::number(i));
        return shown.join(u' ');
    }

    void select(int start, int length)
    {
        editor->R->setSelStart(start);
        editor->R->setSelLength(length);
    }

    // Selects by document positions in one move, as a drag of the mouse ends.
    void selectAt(int start, int length)
    {
        QTextCursor c(editor->R->document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        editor->R->setTextCursor(c);
    }
};

// One key release, without the releases of the modifier keys that QTest adds.
void releaseKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(w, &release);
}

QRect twips(const QWidget *w)
{
    return twipsGeometry(w).toRect();
}

} // namespace

class TestFModif : public QObject
{
    Q_OBJECT
private slots:
    void windowAndControls();
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void toolTipsAndPointers();
    void toolbarImagesAreDrawn();
    void offImagesReadOnTheMortar_data();
    void offImagesReadOnTheMortar();
    void boxesAreFilled();
    void newSpellStartsEmpty();
    void openingFillsAndFocusesDescription();
    void escapeRightAfterOpeningAsksNothing();
    void missingSpellIsReported();
    void unchangedWork_data();
    void unchangedWork();
    void answeringNoKeepsEditing();
    void saveUpdatesTheRecord();
    void saveOfNewSpell_data();
    void saveOfNewSpell();
    void nameChangeReloadsAtEveryLaterClosing();
    void descriptionLimit_data();
    void descriptionLimit();
    void stateSurvivesClosingsControlsDoNot();
    void longStoredNameIsKept();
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
    void ctrlEInDescriptionSaves();
    void ctrlEInNameBoxDoesNothing();
    void shortcutPressesKeepTheText_data();
    void shortcutPressesKeepTheText();
    void ctrlShiftMovesToTheBoxes();
    void fontBoxChoice_data();
    void fontBoxChoice();
    void sizeBoxTyping_data();
    void sizeBoxTyping();
    void windowKeys_data();
    void windowKeys();
    void escapeThatClosesAListKeepsTheEditor();
    void dragsApartFromTheMainWindow_data();
    void dragsApartFromTheMainWindow();
    void buttonsLookPressedWhileHeld();
};

void TestFModif::windowAndControls()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QCOMPARE(e.size(), QSize(640, 480));
    QCOMPARE(e.windowTitle(), QStringLiteral("Nouveau Sort"));
    QVERIFY(e.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(e.font().family(), QStringLiteral("Verdana"));
    QCOMPARE(e.font().pointSizeF(), 8.25);
    QCOMPARE(e.T->maxLength(), 100);
    QCOMPARE(e.T->palette().color(QPalette::Base), QColor(247, 233, 170));
    QCOMPARE(e.R->palette().color(QPalette::Base), QColor(247, 233, 170));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(e.C[i]->palette().color(QPalette::Base), QColor(128, 128, 128));
        QCOMPARE(e.C[i]->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(e.C[i]->font().family(), QStringLiteral("Arial"));
        QCOMPARE(e.C[i]->font().pointSizeF(), 8.25);
    }
    QVERIFY(!e.C[0]->isEditable());
    QVERIFY(e.C[1]->isEditable());
    // Centred by the rule: 300 twips (20 pixels) above the screen's centre.
    const QRect screen = e.screen()->geometry();
    QCOMPARE(e.x(), screen.x() + (screen.width() - 640) / 2);
    QCOMPARE(e.y(), screen.y() + (screen.height() - 480) / 2 - 20);
    // The focus order of the controls that take the focus.
    QList<QWidget *> order;
    QWidget *w = e.T;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &e && !w->isHidden())
            order.append(w);
        w = w->nextInFocusChain();
    } while (w != e.T.data());
    QCOMPARE(order, (QList<QWidget *>{e.T, e.R, e.C[0], e.C[1]}));
}

void TestFModif::controlsStandAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::newRow("nom picture") << "L0" << QRect(120, 120, 1155, 315);
    QTest::newRow("effet picture") << "L1" << QRect(120, 660, 1155, 315);
    QTest::newRow("name box") << "T" << QRect(1320, 105, 5775, 315);
    QTest::newRow("écrire") << "B0" << QRect(7140, 120, 1155, 315);
    QTest::newRow("sortir") << "B1" << QRect(8340, 120, 1155, 315);
    QTest::newRow("description") << "R" << QRect(120, 1020, 9360, 6060);
    QTest::newRow("font box") << "C0" << QRect(4440, 660, 2055, 330);
    QTest::newRow("size box") << "C1" << QRect(6480, 660, 555, 330);
    const int lefts[13] = {7020, 7020, 7380, 7380, 7740, 7740, 8100,
                           8100, 8820, 8820, 8460, 8460, 9180};
    for (int i = 0; i < 13; ++i)
        QTest::addRow("image %d, at its partner's place", i)
            << QStringLiteral("P%1").arg(i) << QRect(lefts[i], 660, 345, 330);
}

void TestFModif::controlsStandAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    Harness h;
    QVERIFY(h.open(-1));
    QWidget *w = h.editor->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(twips(w), place);
}

void TestFModif::toolTipsAndPointers()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QCOMPARE(e.B[0]->toolTip(), QStringLiteral(" Ctrl+E "));
    QCOMPARE(e.B[1]->toolTip(), QStringLiteral(" Echap "));
    QCOMPARE(e.C[0]->toolTip(), QStringLiteral(" Police (Ctrl+Maj+P) "));
    QCOMPARE(e.C[1]->toolTip(), QStringLiteral(" Taille de la police (Ctrl+Maj+E) "));
    const QStringList tips = {u" Gras (Ctrl+G) "_qs,     u" Italique (Ctrl+T) "_qs,
                              u" Souligné (Ctrl+U) "_qs, u" Gauche (Ctrl+L) "_qs,
                              u" Droite (Ctrl+D) "_qs,   u" Centré (Ctrl+C) "_qs};
    for (int i = 0; i < 12; ++i)
        QCOMPARE(e.P[i]->toolTip(), tips.at(i / 2));
    QCOMPARE(e.P[12]->toolTip(), QStringLiteral(" Couleur "));

    QCOMPARE(e.cursor().shape(), Qt::SizeAllCursor);
    QList<QWidget *> arrows = {e.L[0], e.L[1], e.T, e.B[0], e.B[1], e.C[0], e.C[1]};
    for (auto &p : e.P)
        arrows.append(p);
    for (QWidget *w : arrows)
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
}

void TestFModif::toolbarImagesAreDrawn()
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

void TestFModif::offImagesReadOnTheMortar_data()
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
void TestFModif::offImagesReadOnTheMortar()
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

void TestFModif::boxesAreFilled()
{
    Harness h;
    QVERIFY(h.open(-1));
    QComboBox *fonts = h.editor->C[0];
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
    QComboBox *sizes = h.editor->C[1];
    QStringList sizeTexts;
    for (int i = 0; i < sizes->count(); ++i)
        sizeTexts.append(sizes->itemText(i));
    QCOMPARE(sizeTexts, QStringList({"8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18",
                                     "19", "20"}));
}

void TestFModif::newSpellStartsEmpty()
{
    Harness h;
    h.chooseGame();
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QCOMPARE(e.numSort(), QStringLiteral("-1"));
    QCOMPARE(e.nomSauve(), QString());
    QCOMPARE(e.T->text(), QString());
    QCOMPARE(e.R->Text(), QString());
    QCOMPARE(e.rtfSauve(), e.R->TextRTF());
    QVERIFY(e.rtfSauve().startsWith(QLatin1String("{\\rtf1")));
    QCOMPARE(e.focusWidget(), e.T.data());
    // Before the toolbar first follows the selection: off images, no font, no size.
    QCOMPARE(h.shownImages(), QStringLiteral("0 2 4 6 8 10 12"));
    QCOMPARE(e.C[0]->currentIndex(), -1);
    QCOMPARE(e.C[1]->currentText(), QString());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::openingFillsAndFocusesDescription()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Boule de feu"), description("Br\\'fble tout."));
    QVERIFY(num);
    fModif &e = *h.editor;
    QCOMPARE(e.windowTitle(), QStringLiteral("Modification de Sort"));
    QCOMPARE(e.T->text(), QStringLiteral("Boule de feu"));
    QCOMPARE(e.R->Text(), QStringLiteral("Brûle tout."));
    QCOMPARE(e.focusWidget(), e.R.data());
    QCOMPARE(e.numSort(), QString::number(num));
    QCOMPARE(e.nomSauve(), QStringLiteral("Boule de feu"));
    // The box's own rendering is kept, not the stored text.
    QCOMPARE(e.rtfSauve(), e.R->TextRTF());
}

void TestFModif::escapeRightAfterOpeningAsksNothing()
{
    Harness h;
    const QString rtf = description("Rien.");
    const int num = h.openStored(QStringLiteral("Lumière"), rtf);
    QVERIFY(num);
    QVERIFY(!h.main->isVisible());
    QTest::keyRelease(h.editor->R, Qt::Key_Escape);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(!h.editor->isVisible());
    QVERIFY(h.main->isVisible());
    QVERIFY(!h.editor->isLoaded());
    QCOMPARE(h.stored(num)->description, rtf);
    QCOMPARE(h.stored(num)->name, QStringLiteral("Lumière"));
    QVERIFY(h.reloads.isEmpty());
}

void TestFModif::missingSpellIsReported()
{
    Harness h;
    h.chooseGame();
    h.editor->Form_Load();
    QVERIFY(!h.editor->Ouvrir(QStringLiteral("4242")));
    QVERIFY(!h.editor->isVisible());
    QVERIFY(!h.editor->isLoaded());
    QCOMPARE(h.dialogs.shown.size(), 1);
    QCOMPARE(h.dialogs.shown.first().kind, ScriptedDialogs::Kind::Error);
    QCOMPARE(h.dialogs.shown.first().text, QStringLiteral("Ce sort n'est plus dans le catalogue."));
}

void TestFModif::unchangedWork_data()
{
    QTest::addColumn<QString>("typed");    // keys typed at the end of the name box
    QTest::addColumn<int>("backspaces");   // then erased
    QTest::addColumn<QString>("newName");  // or the name set as a whole (when not empty)
    QTest::addColumn<QString>("appended"); // text typed at the end of the description
    QTest::addColumn<bool>("asks");
    QTest::newRow("nothing touched") << "" << 0 << ""
                                     << "" << false;
    QTest::newRow("name typed then restored exactly") << "xyz" << 3 << ""
                                                      << "" << false;
    QTest::newRow("one letter's case changed") << "" << 0 << "boule de feu"
                                               << "" << true;
    QTest::newRow("a letter added to the name") << "s" << 0 << ""
                                                << "" << true;
    QTest::newRow("description typed in") << "" << 0 << ""
                                          << "!" << true;
}

void TestFModif::unchangedWork()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, newName);
    QFETCH(QString, appended);
    QFETCH(bool, asks);
    Harness h;
    const int num = h.openStored(QStringLiteral("Boule de feu"), description("Feu."));
    QVERIFY(num);
    fModif &e = *h.editor;
    e.T->setFocus();
    e.T->end(false);
    QTest::keyClicks(e.T, typed);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(e.T, Qt::Key_Backspace);
    if (!newName.isEmpty())
        e.T->setText(newName);
    if (!appended.isEmpty()) {
        e.R->moveCursor(QTextCursor::End);
        QTest::keyClicks(e.R, appended);
    }
    h.dialogs.questionAnswers.enqueue(true);
    QTest::keyRelease(&e, Qt::Key_Escape);
    if (asks) {
        QCOMPARE(h.dialogs.shown.size(), 1);
        const ScriptedDialogs::Box &box = h.dialogs.shown.first();
        QCOMPARE(box.kind, ScriptedDialogs::Kind::Question);
        QCOMPARE(box.text, QStringLiteral("Abandonner les modifications\u00A0?"));
        QCOMPARE(box.title, QStringLiteral("QUORV"));
    } else {
        QVERIFY(h.dialogs.shown.isEmpty());
    }
    // Abandoned: nothing written, the main window back.
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
    QCOMPARE(h.stored(num)->name, QStringLiteral("Boule de feu"));
    QCOMPARE(h.stored(num)->description, description("Feu."));
    QVERIFY(!e.nomChange());
}

void TestFModif::answeringNoKeepsEditing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    fModif &e = *h.editor;
    e.T->setText(QStringLiteral("Soins légers"));
    QPointer<RichTextBox> box = e.R.data();
    for (int round = 1; round <= 2; ++round) {
        h.dialogs.questionAnswers.enqueue(false);
        if (round == 1)
            QTest::mouseClick(e.B[1], Qt::LeftButton);
        else
            QTest::keyRelease(e.T, Qt::Key_Escape);
        QCOMPARE(h.dialogs.shown.size(), round);
        QVERIFY(e.isVisible());
        QVERIFY(!h.main->isVisible());
        QCOMPARE(e.T->text(), QStringLiteral("Soins légers"));
        QCOMPARE(e.R.data(), box.data());
        QCOMPARE(e.R->Text(), QStringLiteral("Soigne."));
    }
    QCOMPARE(h.stored(num)->name, QStringLiteral("Soins"));
}

void TestFModif::saveUpdatesTheRecord()
{
    Harness h;
    // The spell is filed under another game in the record; the save files it under
    // the current game, whose list it was chosen from.
    const int num = h.spell(QStringLiteral("Boule de feu"), description("Feu."), "ANCIEN");
    const int other = h.spell(QStringLiteral("Autre"), description("Autre."));
    h.chooseGame();
    QVERIFY(h.open(num));
    fModif &e = *h.editor;
    e.T->setText(QStringLiteral("Boule de Feu"));
    e.R->moveCursor(QTextCursor::End);
    e.R->insertPlainText(QStringLiteral(" Très chaud."));
    const QString written = e.R->TextRTF();
    QTest::mouseClick(e.B[0], Qt::LeftButton);
    QVERIFY(h.dialogs.shown.isEmpty());
    const std::optional<Spell> s = h.stored(num);
    QVERIFY(s);
    QCOMPARE(s->name, QStringLiteral("Boule de Feu"));
    QCOMPARE(s->description, written);
    QCOMPARE(s->game, Game);
    QCOMPARE(h.stored(other)->name, QStringLiteral("Autre"));
    QCOMPARE(h.data.catalogue.spellCount(), 2);
    QVERIFY(e.nomChange());
    QCOMPARE(e.nomSauve(), QStringLiteral("Boule de Feu"));
    QCOMPARE(h.reloads, QStringList{Game});
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
    QCOMPARE(h.main->LS[0]->count(), 2);
}

void TestFModif::saveOfNewSpell_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("empty name: added, no reload") << "" << false;
    QTest::newRow("with a name: added and listed") << "Éclair" << true;
    QTest::newRow("name of spaces, kept as typed") << "  " << true;
}

void TestFModif::saveOfNewSpell()
{
    QFETCH(QString, name);
    QFETCH(bool, reloads);
    Harness h;
    h.spell(QStringLiteral("Boule de feu"), description("Feu."));
    h.chooseGame();
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    e.T->insert(name);
    e.R->setFocus();
    QTest::keyClicks(e.R, QStringLiteral("Zap."));
    QTest::mouseClick(e.B[0], Qt::LeftButton);
    QVERIFY(h.dialogs.shown.isEmpty());
    QCOMPARE(h.data.catalogue.spellCount(), 2);
    const QList<SpellRef> spells = h.data.catalogue.spellsOfGame(Game);
    QCOMPARE(spells.size(), 2);
    int added = 0;
    for (const SpellRef &s : spells)
        if (s.name == name)
            added = s.num;
    QVERIFY(added > 0);
    const std::optional<Spell> s = h.stored(added);
    QCOMPARE(s->game, Game);
    RichTextBox check;
    check.setTextRTF(s->description);
    QCOMPARE(check.Text(), QStringLiteral("Zap."));
    QCOMPARE(e.nomChange(), reloads);
    QCOMPARE(h.reloads.size(), reloads ? 1 : 0);
    QCOMPARE(h.main->LS[0]->count(), reloads ? 2 : 1);
}

void TestFModif::nameChangeReloadsAtEveryLaterClosing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    h.editor->T->setText(QStringLiteral("Soins majeurs"));
    QTest::keyClick(h.editor->R, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(h.reloads.size(), 1);
    QVERIFY(h.editor->nomChange());
    // Later openings: closed without saving, by Escape and by "sortir"; then a save
    // that changes no name. Each closing reloads.
    QVERIFY(h.open(num));
    QTest::keyRelease(h.editor.get(), Qt::Key_Escape);
    QCOMPARE(h.reloads.size(), 2);
    QVERIFY(h.open(-1));
    QTest::mouseClick(h.editor->B[1], Qt::LeftButton);
    QCOMPARE(h.reloads.size(), 3);
    QVERIFY(h.open(num));
    QTest::mouseClick(h.editor->B[0], Qt::LeftButton);
    QCOMPARE(h.reloads.size(), 4);
    QCOMPARE(h.reloads, QStringList(4, Game));
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::descriptionLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    QTest::newRow("65000 characters of RTF are saved") << 65000 << true;
    QTest::newRow("65001 characters of RTF are refused") << 65001 << false;
}

void TestFModif::descriptionLimit()
{
    QFETCH(int, length);
    QFETCH(bool, saved);
    Harness h;
    const int num = h.openStored(QStringLiteral("Long"), description("Court."));
    QVERIFY(num);
    fModif &e = *h.editor;
    // The RTF grows by one character per plain letter: find the text of the length.
    e.R->setText(QString(1000, u'a'));
    const int overhead = int(e.R->TextRTF().size()) - 1000;
    e.R->setText(QString(length - overhead, u'a'));
    QCOMPARE(int(e.R->TextRTF().size()), length);
    e.T->setFocus();
    QTest::mouseClick(e.B[0], Qt::LeftButton);
    if (saved) {
        QVERIFY(h.dialogs.shown.isEmpty());
        QCOMPARE(h.stored(num)->description.size(), length);
        QVERIFY(!e.isVisible());
        return;
    }
    QCOMPARE(h.dialogs.shown.size(), 1);
    const ScriptedDialogs::Box &box = h.dialogs.shown.first();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::Error);
    QCOMPARE(box.text, QStringLiteral("Le description comporte trop de caractères."));
    QCOMPARE(box.title, QStringLiteral("Quorv"));
    QCOMPARE(h.stored(num)->description, description("Court."));
    QVERIFY(e.isVisible());
    QCOMPARE(e.focusWidget(), e.R.data());
    QCOMPARE(int(e.R->Text().size()), length - overhead);
}

void TestFModif::stateSurvivesClosingsControlsDoNot()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    QList<QPointer<QWidget>> controls = {h.editor->T.data(),    h.editor->R.data(),
                                         h.editor->C[0].data(), h.editor->P[3].data(),
                                         h.editor->B[0].data(), h.editor->L[1].data()};
    const QString rtf = h.editor->rtfSauve();
    QTest::keyRelease(h.editor.get(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget> &c : controls)
        QVERIFY(c.isNull());
    QVERIFY(!h.editor->isLoaded());
    QCOMPARE(h.editor->numSort(), QString::number(num));
    QCOMPARE(h.editor->nomSauve(), QStringLiteral("Soins"));
    QCOMPARE(h.editor->rtfSauve(), rtf);
    QVERIFY(!h.editor->syncEnCours());
    // The next opening starts afresh.
    QVERIFY(h.open(-1));
    QCOMPARE(h.editor->T->text(), QString());
    QCOMPARE(h.editor->R->Text(), QString());
    QCOMPARE(h.editor->numSort(), QStringLiteral("-1"));
}

void TestFModif::longStoredNameIsKept()
{
    Harness h;
    const QString name(130, u'n');
    const int num = h.openStored(name, description("x"));
    QVERIFY(num);
    QCOMPARE(h.editor->T->text(), name);
    QTest::mouseClick(h.editor->B[0], Qt::LeftButton);
    QCOMPARE(h.stored(num)->name, name);
    // Typing is still held to 100 characters for a name that is not longer.
    QVERIFY(h.open(-1));
    QTest::keyClicks(h.editor->T, QString(120, u'x'));
    QCOMPARE(h.editor->T->text().size(), 100);
}

void TestFModif::toolbarFollowsSelection_data()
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

void TestFModif::toolbarFollowsSelection()
{
    QFETCH(QPoint, before);
    QFETCH(QPoint, after);
    QFETCH(QString, font);
    QFETCH(QString, size);
    QFETCH(QString, images);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    QCOMPARE(h.editor->R->Text(), QStringLiteral("abcd\r\nefgh\r\nij"));
    h.selectAt(before.x(), before.y());
    h.selectAt(after.x(), after.y());
    QCOMPARE(h.editor->C[0]->currentText(), font);
    QCOMPARE(h.editor->C[1]->currentText(), size);
    QCOMPARE(h.shownImages(), images);
    QVERIFY(!h.editor->syncEnCours());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::fontThatIsNotInstalled()
{
    Harness h;
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Police Introuvable;}}"
                       "\\pard\\f0\\fs24 Texte\\par\r\n}\r\n");
    const int num = h.openStored(QStringLiteral("Exotique"), rtf);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 5);
    QCOMPARE(e.C[0]->currentText(), QStringLiteral("Police Introuvable"));
    QCOMPARE(e.C[1]->currentText(), QStringLiteral("12"));
    // The editor goes on working: bold applies and the font name stays in the RTF.
    QTest::keyRelease(e.R, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(e.R->SelBold(), std::optional<bool>(true));
    QVERIFY(e.R->TextRTF().contains(QLatin1String("Police Introuvable;")));
    h.select(0, 0);
    h.select(0, 5);
    QCOMPARE(e.C[0]->findText(QStringLiteral("Police Introuvable")), e.C[0]->currentIndex());
    QTest::mouseClick(e.B[0], Qt::LeftButton);
    QVERIFY(h.stored(num)->description.contains(QLatin1String("Police Introuvable;")));
}

void TestFModif::imageClicks_data()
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

void TestFModif::imageClicks()
{
    QFETCH(int, image);
    QFETCH(QString, expected);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    e.T->setFocus();
    QTest::mouseClick(e.P[image], Qt::LeftButton);
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    const QString got = bit(e.R->SelBold()) + u' ' + bit(e.R->SelItalic()) + u' ' +
                        bit(e.R->SelUnderline()) + u' ' +
                        QString::number(e.R->SelAlignment().value_or(-1));
    QCOMPARE(got, expected);
    QCOMPARE(e.focusWidget(), e.R.data());
    // The toolbar followed: every shown image is the one of the state in force.
    const QStringList bits = expected.split(u' ');
    for (int pair = 0; pair < 3; ++pair)
        QCOMPARE(!e.P[2 * pair + 1]->isHidden(), bits.at(pair) == QLatin1String("1"));
    const int alignment = bits.at(3).toInt();
    for (int a = 0; a < 3; ++a)
        QCOMPARE(!e.P[7 + 2 * a]->isHidden(), a == alignment);
    // Clicking the on image of bold turns it back off.
    if (image <= 1) {
        QTest::mouseClick(e.P[1], Qt::LeftButton);
        QCOMPARE(e.R->SelBold(), std::optional<bool>(false));
        QVERIFY(!e.P[0]->isHidden());
    }
}

void TestFModif::onImageOfAlignmentInForceDoesNothing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    QVERIFY(!e.P[7]->isHidden());
    // Bold set behind the toolbar's back: a run of R_SelChange would show P(1).
    e.R->setSelBold(true);
    e.T->setFocus();
    for (int on : {7, 9, 11})
        e.P_Click(on);
    QCOMPARE(e.R->SelAlignment(), std::optional<int>(0));
    QVERIFY(e.P[1]->isHidden());
    QCOMPARE(e.focusWidget(), e.T.data());
    // An off image of another alignment sets it, and the toolbar follows.
    QTest::mouseClick(e.P[10], Qt::LeftButton);
    QCOMPARE(e.R->SelAlignment(), std::optional<int>(2));
    QCOMPARE(h.shownImages(), QStringLiteral("1 2 4 6 8 11 12"));
}

void TestFModif::colourImage_data()
{
    QTest::addColumn<std::optional<QColor>>("answer");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("cancelled: the colour stays red")
        << std::optional<QColor>() << QColor(255, 0, 0);
    QTest::newRow("black is applied") << std::optional<QColor>(QColor(0, 0, 0)) << QColor(0, 0, 0);
    QTest::newRow("blue is applied")
        << std::optional<QColor>(QColor(0, 0, 255)) << QColor(0, 0, 255);
}

void TestFModif::colourImage()
{
    QFETCH(std::optional<QColor>, answer);
    QFETCH(QColor, expected);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(8, 2);        // "gh", red
    e.R->setSelBold(true); // behind the toolbar's back
    e.T->setFocus();
    h.colours.answers.enqueue(answer);
    QTest::mouseClick(e.P[12], Qt::LeftButton);
    QCOMPARE(h.colours.requests.size(), 1);
    QCOMPARE(h.colours.requests.first().owner.data(), e.R.data());
    for (const QColor &c : h.colours.requests.first().customColours)
        QCOMPARE(c, QColor(Qt::black));
    QTextCursor c = e.R->textCursor();
    QCOMPARE(c.charFormat().foreground().color(), expected);
    QCOMPARE(e.focusWidget(), e.R.data());
    QVERIFY(!e.P[1]->isHidden()); // the toolbar was brought in line either way
    QVERIFY(e.R->TextRTF() != e.rtfSauve());
}

void TestFModif::shortcuts_data()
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

void TestFModif::shortcuts()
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
    e.R->setSelFontSize(14);
    releaseKey(e.R, key, modifiers);
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    const QString got = bit(e.R->SelBold()) + u' ' + bit(e.R->SelItalic()) + u' ' +
                        bit(e.R->SelUnderline()) + u' ' +
                        QString::number(e.R->SelAlignment().value_or(-1));
    QCOMPARE(got, expected);
    QCOMPARE(e.C[1]->currentText(), follows ? QStringLiteral("14") : QStringLiteral("10"));
    QVERIFY(e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::ctrlEInDescriptionSaves()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    fModif &e = *h.editor;
    e.R->moveCursor(QTextCursor::End);
    QTest::keyClicks(e.R, QStringLiteral(" Bien."));
    const QString written = e.R->TextRTF();
    // Released without Ctrl: nothing; with Ctrl and Shift: nothing; with Ctrl: saved.
    QTest::keyRelease(e.R, Qt::Key_E);
    QTest::keyRelease(e.R, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(e.isVisible());
    QCOMPARE(h.stored(num)->description, description("Soigne."));
    QTest::keyRelease(e.R, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
    QCOMPARE(h.stored(num)->description, written);
    QVERIFY(!e.nomChange());
}

void TestFModif::shortcutPressesKeepTheText_data()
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
void TestFModif::shortcutPressesKeepTheText()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    Harness h;
    const int num = h.spell(QStringLiteral("Soins"), description("Soigne les blessures."));
    h.chooseGame();
    QVERIFY(h.open(num));
    fModif &e = *h.editor;
    const QString before = e.R->Text();
    h.select(7, 3); // "les"
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(e.R, &press);
    releaseKey(e.R, key, Qt::ControlModifier);
    QCOMPARE(e.R->Text(), before);
    QCOMPARE(e.R->textCursor().selectedText(), QStringLiteral("les"));
    auto bit = [](std::optional<bool> v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    QCOMPARE(bit(e.R->SelBold()) + u' ' + bit(e.R->SelItalic()) + u' ' + bit(e.R->SelUnderline()) +
                 u' ' + QString::number(e.R->SelAlignment().value_or(-1)),
             expected);
}

void TestFModif::ctrlEInNameBoxDoesNothing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    h.editor->T->setFocus();
    QTest::keyClicks(h.editor->T, QStringLiteral("!"));
    QTest::keyRelease(h.editor->T, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(h.editor->isVisible());
    QCOMPARE(h.stored(num)->name, QStringLiteral("Soins"));
}

void TestFModif::ctrlShiftMovesToTheBoxes()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QVERIFY(QTest::qWaitForWindowActive(&e));
    e.R->setFocus();
    QTest::keyRelease(e.R, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), e.C[0].data());
    QTest::keyRelease(e.C[0], Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), e.C[1].data());
    // Ctrl+Maj+E in the size box saves nothing.
    QVERIFY(e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::fontBoxChoice_data()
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
    QTest::newRow("single space with an empty size box changes nothing") << " "
                                                                         << ""
                                                                         << "Arial" << 10.0;
    QTest::newRow("single space with a size box of letters changes nothing") << " "
                                                                             << "grand"
                                                                             << "Arial" << 10.0;
}

void TestFModif::fontBoxChoice()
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
    e.C[1]->setEditText(sizeText);
    const int index = e.C[0]->findText(font);
    QVERIFY(index >= 0);
    e.C[0]->setCurrentIndex(index);
    emit e.C[0]->activated(index);
    QCOMPARE(e.R->SelFontName(), std::optional<QString>(expectedFont));
    QCOMPARE(e.R->SelFontSize(), std::optional<double>(expectedSize));
    // The toolbar followed the selection afterwards.
    QCOMPARE(e.C[0]->currentText(), expectedFont);
    QCOMPARE(e.C[1]->currentText(), QString::number(int(expectedSize)));
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::sizeBoxTyping_data()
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

void TestFModif::sizeBoxTyping()
{
    QFETCH(QString, typed);
    QFETCH(QList<double>, sizes);
    Harness h;
    const int num = h.openStored(QStringLiteral("Mélange"), Formatted);
    QVERIFY(num);
    fModif &e = *h.editor;
    h.select(0, 2);
    QLineEdit *edit = e.C[1]->lineEdit();
    edit->setFocus();
    edit->clear();
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(edit, typed.mid(i, 1));
        QCOMPARE(e.R->SelFontSize(), std::optional<double>(sizes.at(i)));
    }
    // The toolbar is not brought in line and the focus stays in the box.
    QCOMPARE(e.C[1]->currentText(), typed);
    QCOMPARE(e.focusWidget(), e.C[1].data());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::windowKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("name box") << "T";
    QTest::newRow("description") << "R";
    QTest::newRow("font box") << "C0";
    QTest::newRow("size box") << "C1";
    QTest::newRow("window itself") << "";
}

void TestFModif::windowKeys()
{
    QFETCH(QString, focus);
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    fModif &e = *h.editor;
    QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(&e) : e.findChild<QWidget *>(focus);
    QVERIFY(target);
    if (focus == QLatin1String("C1"))
        target = e.C[1]->lineEdit();
    QTest::keyRelease(target, Qt::Key_F1);
    QCOMPARE(h.help.owners.size(), 1);
    QCOMPARE(h.help.owners.first().data(), &e);
    QVERIFY(e.isVisible());
    for (Qt::Key other : {Qt::Key_F2, Qt::Key_Return, Qt::Key_A})
        QTest::keyRelease(target, other);
    QVERIFY(e.isVisible());
    QCOMPARE(h.help.owners.size(), 1);
    QTest::keyRelease(target, Qt::Key_Escape);
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::escapeThatClosesAListKeepsTheEditor()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    for (int i = 0; i < 2; ++i) {
        e.C[i]->setFocus();
        e.C[i]->showPopup();
        QWidget *list = e.C[i]->view();
        QTRY_VERIFY(list->isVisible());
        QTest::keyPress(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QTest::keyRelease(e.C[i], Qt::Key_Escape);
        QVERIFY(e.isVisible());
    }
    // The next Escape closes the editor.
    QTest::keyClick(e.C[1], Qt::Key_Escape);
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
}

void TestFModif::dragsApartFromTheMainWindow_data()
{
    QTest::addColumn<QString>("pressOn"); // empty: the bare wall
    QTest::addColumn<bool>("moves");
    QTest::newRow("bare wall between the two word pictures") << "" << true;
    QTest::newRow("word picture") << "L1" << false;
    QTest::newRow("picture button") << "B1" << false;
    QTest::newRow("toolbar image") << "P12" << false;
    QTest::newRow("name box") << "T" << false;
}

void TestFModif::dragsApartFromTheMainWindow()
{
    QFETCH(QString, pressOn);
    QFETCH(bool, moves);
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QWindow *native = e.windowHandle();
    QPoint at(40, 37);
    if (!pressOn.isEmpty()) {
        QWidget *w = e.findChild<QWidget *>(pressOn);
        QVERIFY(w);
        at = w->mapTo(&e, w->rect().center());
    } else {
        QCOMPARE(e.childAt(at), nullptr);
    }
    const QPoint start = e.pos();
    const QPoint mainStart = h.main->pos();
    QTest::mousePress(native, Qt::RightButton, {}, at);
    QCOMPARE(e.enDeplacement(), moves);
    QVERIFY(!h.main->enDeplacement());
    QTest::mouseMove(native, at + QPoint(-30, 20));
    // A window that moved has the pressed point under the pointer again.
    QTest::mouseRelease(native, Qt::RightButton, {}, moves ? at : at + QPoint(-30, 20));
    QCOMPARE(e.pos(), moves ? start + QPoint(-30, 20) : start);
    QCOMPARE(h.main->pos(), mainStart);
    QVERIFY(!e.enDeplacement());
    QVERIFY(e.isVisible());
}

void TestFModif::buttonsLookPressedWhileHeld()
{
    Harness h;
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    for (int i = 0; i < 2; ++i) {
        QTest::mousePress(e.B[i], Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(e.B[i]->looksPressed());
        // Released away from the button: the border comes off and nothing runs.
        QTest::mouseRelease(e.B[i], Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!e.B[i]->looksPressed());
        QVERIFY(e.isVisible());
    }
    QCOMPARE(h.data.catalogue.spellCount(), 0);
}

QTEST_MAIN(TestFModif)
#include "tst_fmodif.moc"
