// The spell editor's window driven directly: its controls and their places, opening,
// saving and abandoning against a real catalogue file, the closing's question, the
// state kept between openings, the window-level keys and the drag.

#include "scripted_doubles.h"
#include "fmodif_harness.h"

#include "shell/dialogs.h"
#include "shell/help_opener.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

using namespace quorv;
using namespace quorv::testing;

class TestFModif : public QObject
{
    Q_OBJECT
private slots:
    void windowAndControls();
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void toolTipsAndPointers();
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
    void ctrlEInDescriptionSaves();
    void ctrlEInNameBoxDoesNothing();
    void windowKeys_data();
    void windowKeys();
    void escapeThatClosesAListKeepsTheEditor();
    void escapeActsOnlyWhenItWentDownInTheEditor_data();
    void escapeActsOnlyWhenItWentDownInTheEditor();
    void dragsApartFromTheMainWindow_data();
    void dragsApartFromTheMainWindow();
    void buttonsLookPressedWhileHeld();
};

void TestFModif::windowAndControls()
{
    Harness h;
    // A number of -1 opens the editor on a new spell, which is why the title is "Nouveau Sort".
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    QCOMPARE(e.size(), QSize(640, 480));
    QCOMPARE(e.windowTitle(), QStringLiteral("Nouveau Sort"));
    QVERIFY(e.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(e.font().family(), QStringLiteral("Verdana"));
    QCOMPARE(e.font().pointSizeF(), 8.25);
    QCOMPARE(ui(e).T->maxLength(), 100);
    QCOMPARE(ui(e).T->palette().color(QPalette::Base), QColor(247, 233, 170));
    QCOMPARE(ui(e).R->palette().color(QPalette::Base), QColor(247, 233, 170));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(ui(e).C[i]->palette().color(QPalette::Base), QColor(128, 128, 128));
        QCOMPARE(ui(e).C[i]->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(ui(e).C[i]->font().family(), QStringLiteral("Arial"));
        QCOMPARE(ui(e).C[i]->font().pointSizeF(), 8.25);
    }
    QVERIFY(!ui(e).C[0]->isEditable());
    QVERIFY(ui(e).C[1]->isEditable());
    // Centred by the rule: 300 twips (20 pixels) above the screen's centre.
    const QRect screen = e.screen()->geometry();
    // For example, a 1920x1080 screen at the origin gives x = (1920-640)/2 = 640 and y =
    // (1080-480)/2-20 = 280.
    QCOMPARE(e.x(), screen.x() + (screen.width() - 640) / 2);
    QCOMPARE(e.y(), screen.y() + (screen.height() - 480) / 2 - 20);
    // The focus order of the controls that take the focus.
    QList<QWidget *> order;
    // The loop walks the focus chain from the name box round to itself. It keeps only the editor's
    // direct children that are shown and take Tab focus, so hidden images and widgets nested
    // inside a control drop out.
    QWidget *w = ui(e).T;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &e && !w->isHidden())
            order.append(w);
        w = w->nextInFocusChain();
    } while (w != ui(e).T);
    // The name, the description, the two buttons, the two boxes, then the images
    // shown, from left to right: bold, italic, underline, left, centre, right, colour.
    QList<QWidget *> expected{ui(e).T, ui(e).R, ui(e).B[0], ui(e).B[1], ui(e).C[0], ui(e).C[1]};
    // Images 0 to 11 come in pairs, with the off image at the even index and the on image at the
    // odd one, and only one of each pair is shown. Taking 10 before 8 puts the centre pair ahead
    // of the right pair, which matches their left-to-right places.
    for (int off : {0, 2, 4, 6, 10, 8})
        expected.append(ui(e).P[ui(e).P[off]->isHidden() ? off + 1 : off]);
    expected.append(ui(e).P[12]);
    QCOMPARE(order, expected);
}

void TestFModif::controlsStandAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // Places are in twips, at 15 twips per pixel, so a width of 1155 is 77 pixels.
    QTest::newRow("nom picture") << "L0" << QRect(120, 120, 1155, 315);
    QTest::newRow("effet picture") << "L1" << QRect(120, 660, 1155, 315);
    QTest::newRow("name box") << "T" << QRect(1320, 105, 5775, 315);
    QTest::newRow("écrire") << "B0" << QRect(7140, 120, 1155, 315);
    QTest::newRow("sortir") << "B1" << QRect(8340, 120, 1155, 315);
    QTest::newRow("description") << "R" << QRect(120, 1020, 9360, 6060);
    QTest::newRow("font box") << "C0" << QRect(4140, 660, 2055, 330);
    QTest::newRow("size box") << "C1" << QRect(6180, 660, 855, 330);
    // Both images of a pair share one rectangle, so the one shown covers its partner. The centre
    // pair stands at 8460, to the left of the right pair at 8820.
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
    QCOMPARE(ui(e).B[0]->toolTip(), QStringLiteral(" Ctrl+E "));
    QCOMPARE(ui(e).B[1]->toolTip(), QStringLiteral(" Echap "));
    QCOMPARE(ui(e).C[0]->toolTip(), QStringLiteral(" Police (Ctrl+Maj+P) "));
    QCOMPARE(ui(e).C[1]->toolTip(), QStringLiteral(" Taille de la police (Ctrl+Maj+E) "));
    const QStringList tips = {u" Gras (Ctrl+G) "_qs,     u" Italique (Ctrl+T) "_qs,
                              u" Souligné (Ctrl+U) "_qs, u" Gauche (Ctrl+L) "_qs,
                              u" Droite (Ctrl+D) "_qs,   u" Centré (Ctrl+C) "_qs};
    // Images 2k and 2k+1 share tooltip k. For example, P[9] gets " Droite (Ctrl+D) ".
    for (int i = 0; i < 12; ++i)
        QCOMPARE(ui(e).P[i]->toolTip(), tips.at(i / 2));
    QCOMPARE(ui(e).P[12]->toolTip(), QStringLiteral(" Couleur "));

    // The window shows the four-way pointer because its bare wall drags it, while every control
    // keeps the plain arrow.
    QCOMPARE(e.cursor().shape(), Qt::SizeAllCursor);
    const EditorParts parts = ui(e);
    QList<QWidget *> arrows = {parts.L[0], parts.L[1], parts.T,   parts.B[0],
                               parts.B[1], parts.C[0], parts.C[1]};
    for (ToolbarImage *p : parts.P)
        arrows.append(p);
    for (QWidget *w : arrows)
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
}

void TestFModif::newSpellStartsEmpty()
{
    Harness h;
    h.chooseGame();
    QVERIFY(h.open(-1));
    fModif &e = *h.editor;
    // The spell number is held as text, and a new spell is "-1".
    QCOMPARE(e.numSort(), QStringLiteral("-1"));
    QCOMPARE(e.nomSauve(), QString());
    QCOMPARE(ui(e).T->text(), QString());
    QCOMPARE(ui(e).R->Text(), QString());
    // The saved RTF is the empty box's own rendering, so untouched work compares equal when the
    // editor closes.
    QCOMPARE(e.rtfSauve(), ui(e).R->TextRTF());
    QVERIFY(e.rtfSauve().startsWith(QLatin1String("{\\rtf1")));
    QCOMPARE(e.focusWidget(), ui(e).T);
    // Before the toolbar first follows the selection: off images, no font, no size.
    QCOMPARE(h.shownImages(), QStringLiteral("0 2 4 6 8 10 12"));
    QCOMPARE(ui(e).C[0]->currentIndex(), -1);
    QCOMPARE(ui(e).C[1]->currentText(), QString());
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::openingFillsAndFocusesDescription()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Boule de feu"), description("Br\\'fble tout."));
    // openStored gives 0 when it fails, so a nonzero value means the spell was stored and opened.
    QVERIFY(num);
    fModif &e = *h.editor;
    QCOMPARE(e.windowTitle(), QStringLiteral("Modification de Sort"));
    QCOMPARE(ui(e).T->text(), QStringLiteral("Boule de feu"));
    QCOMPARE(ui(e).R->Text(), QStringLiteral("Brûle tout."));
    QCOMPARE(e.focusWidget(), ui(e).R);
    QCOMPARE(e.numSort(), QString::number(num));
    QCOMPARE(e.nomSauve(), QStringLiteral("Boule de feu"));
    // The box's own rendering is kept, not the stored text.
    QCOMPARE(e.rtfSauve(), ui(e).R->TextRTF());
}

void TestFModif::escapeRightAfterOpeningAsksNothing()
{
    Harness h;
    const QString rtf = description("Rien.");
    const int num = h.openStored(QStringLiteral("Lumière"), rtf);
    QVERIFY(num);
    // The main window is hidden while the editor is open, and closing brings it back.
    QVERIFY(!h.main->isVisible());
    QTest::keyClick(ui(*h.editor).R, Qt::Key_Escape);
    QVERIFY(h.dialogs.shown.isEmpty());
    QVERIFY(!h.editor->isVisible());
    QVERIFY(h.main->isVisible());
    QVERIFY(!h.editor->isLoaded());
    // The record is unchanged, and no list reload happens because the name did not change.
    QCOMPARE(h.stored(num)->description, rtf);
    QCOMPARE(h.stored(num)->name, QStringLiteral("Lumière"));
    QVERIFY(h.reloads.isEmpty());
}

void TestFModif::missingSpellIsReported()
{
    Harness h;
    h.chooseGame();
    // Form_Load is called directly, without h.open, so that Ouvrir meets a number the catalogue
    // lacks.
    h.editor->Form_Load();
    QVERIFY(!h.editor->Ouvrir(Game, QStringLiteral("4242")));
    QVERIFY(!h.editor->isVisible());
    // A failed opening leaves the editor neither shown nor loaded, and reports once with an error
    // box.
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
    // Typing then erasing back to the same text counts as unchanged, so the comparison is on
    // content and not on edit history.
    QTest::newRow("name typed then restored exactly") << "xyz" << 3 << ""
                                                      << "" << false;
    // A change in letter case alone counts as a change, so the comparison with the saved name is
    // case-sensitive.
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
    ui(e).T->setFocus();
    ui(e).T->end(false);
    QTest::keyClicks(ui(e).T, typed);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(ui(e).T, Qt::Key_Backspace);
    if (!newName.isEmpty())
        ui(e).T->setText(newName);
    if (!appended.isEmpty()) {
        ui(e).R->moveCursor(QTextCursor::End);
        QTest::keyClicks(ui(e).R, appended);
    }
    // A yes answer is queued ahead, so any question abandons the work. The rows that ask nothing
    // leave the answer unused.
    h.dialogs.questionAnswers.enqueue(true);
    // Escape goes to the window itself, not to a control.
    QTest::keyClick(&e, Qt::Key_Escape);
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
    ui(e).T->setText(QStringLiteral("Soins légers"));
    // The guarded pointer shows that answering no keeps the same description box and does not
    // rebuild the controls.
    QPointer<RichTextBox> box = ui(e).R;
    for (int round = 1; round <= 2; ++round) {
        // The first round closes through the "sortir" button and the second through Escape. Each
        // one asks once, and a no leaves both the editor and the typed name in place.
        h.dialogs.questionAnswers.enqueue(false);
        if (round == 1)
            QTest::mouseClick(ui(e).B[1], Qt::LeftButton);
        else
            QTest::keyClick(ui(e).T, Qt::Key_Escape);
        QCOMPARE(h.dialogs.shown.size(), round);
        QVERIFY(e.isVisible());
        QVERIFY(!h.main->isVisible());
        QCOMPARE(ui(e).T->text(), QStringLiteral("Soins légers"));
        QCOMPARE(ui(e).R, box.data());
        QCOMPARE(ui(e).R->Text(), QStringLiteral("Soigne."));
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
    ui(e).T->setText(QStringLiteral("Boule de Feu"));
    ui(e).R->moveCursor(QTextCursor::End);
    ui(e).R->insertPlainText(QStringLiteral(" Très chaud."));
    const QString written = ui(e).R->TextRTF();
    QTest::mouseClick(ui(e).B[0], Qt::LeftButton);
    QVERIFY(h.dialogs.shown.isEmpty());
    const std::optional<Spell> s = h.stored(num);
    QVERIFY(s);
    QCOMPARE(s->name, QStringLiteral("Boule de Feu"));
    QCOMPARE(s->description, written);
    // The save files the spell under the current game, replacing "ANCIEN".
    QCOMPARE(s->game, Game);
    QCOMPARE(h.stored(other)->name, QStringLiteral("Autre"));
    QCOMPARE(h.data.catalogue.spellCount(), 2);
    QVERIFY(e.nomChange());
    QCOMPARE(e.nomSauve(), QStringLiteral("Boule de Feu"));
    // One entry per reload, naming the game whose list was reloaded. It happens here because the
    // name changed.
    QCOMPARE(h.reloads, QStringList{Game});
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
    QCOMPARE(ui(*h.main).LS[0]->count(), 2);
}

void TestFModif::saveOfNewSpell_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reloads");
    // A spell with an empty name is still added but not listed, so nomChange stays false and the
    // main list keeps one entry. A name made of spaces counts as a name.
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
    ui(e).T->insert(name);
    ui(e).R->setFocus();
    QTest::keyClicks(ui(e).R, QStringLiteral("Zap."));
    QTest::mouseClick(ui(e).B[0], Qt::LeftButton);
    QVERIFY(h.dialogs.shown.isEmpty());
    QCOMPARE(h.data.catalogue.spellCount(), 2);
    const QList<SpellRef> spells = *h.data.catalogue.spellsOfGame(Game);
    QCOMPARE(spells.size(), 2);
    int added = 0;
    // The other spell is "Boule de feu", so the one matching the typed name is the new spell, even
    // when that name is empty.
    for (const SpellRef &s : spells)
        if (s.name == name)
            added = s.num;
    QVERIFY(added > 0);
    const std::optional<Spell> s = h.stored(added);
    QCOMPARE(s->game, Game);
    // A fresh box reads the stored RTF back as plain text.
    RichTextBox check;
    check.setTextRTF(s->description);
    QCOMPARE(check.Text(), QStringLiteral("Zap."));
    QCOMPARE(e.nomChange(), reloads);
    QCOMPARE(h.reloads.size(), reloads ? 1 : 0);
    QCOMPARE(ui(*h.main).LS[0]->count(), reloads ? 2 : 1);
}

void TestFModif::nameChangeReloadsAtEveryLaterClosing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    ui(*h.editor).T->setText(QStringLiteral("Soins majeurs"));
    // Ctrl+E in the description saves. The name change sets nomChange and causes the first reload.
    QTest::keyClick(ui(*h.editor).R, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(h.reloads.size(), 1);
    QVERIFY(h.editor->nomChange());
    // Later openings: closed without saving, by Escape and by "sortir"; then a save
    // that changes no name. Each closing reloads.
    QVERIFY(h.open(num));
    QTest::keyClick(h.editor.get(), Qt::Key_Escape);
    QCOMPARE(h.reloads.size(), 2);
    QVERIFY(h.open(-1));
    QTest::mouseClick(ui(*h.editor).B[1], Qt::LeftButton);
    QCOMPARE(h.reloads.size(), 3);
    QVERIFY(h.open(num));
    QTest::mouseClick(ui(*h.editor).B[0], Qt::LeftButton);
    QCOMPARE(h.reloads.size(), 4);
    QCOMPARE(h.reloads, QStringList(4, Game));
    QVERIFY(h.dialogs.shown.isEmpty());
}

void TestFModif::descriptionLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    // The limit is inclusive: 65000 characters of RTF pass and 65001 do not.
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
    ui(e).R->setText(QString(1000, u'a'));
    // For example, if 1000 letters render as 1150 characters of RTF, the overhead is 150, so a
    // target of 65000 needs 64850 letters.
    const int overhead = int(ui(e).R->TextRTF().size()) - 1000;
    ui(e).R->setText(QString(length - overhead, u'a'));
    QCOMPARE(int(ui(e).R->TextRTF().size()), length);
    // The focus is moved away first, so the refusal's return of the focus to the description can
    // be seen.
    ui(e).T->setFocus();
    QTest::mouseClick(ui(e).B[0], Qt::LeftButton);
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
    // A refused save writes nothing and leaves the editor open with the text as typed.
    QCOMPARE(h.stored(num)->description, description("Court."));
    QVERIFY(e.isVisible());
    QCOMPARE(e.focusWidget(), ui(e).R);
    QCOMPARE(int(ui(e).R->Text().size()), length - overhead);
}

void TestFModif::stateSurvivesClosingsControlsDoNot()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    QList<QPointer<QWidget>> controls = {ui(*h.editor).T,    ui(*h.editor).R,
                                         ui(*h.editor).C[0], ui(*h.editor).P[3],
                                         ui(*h.editor).B[0], ui(*h.editor).L[1]};
    const QString rtf = h.editor->rtfSauve();
    QTest::keyClick(h.editor.get(), Qt::Key_Escape);
    // Posted deferred deletes are flushed, so controls released on closing are actually destroyed
    // before the guarded pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget> &c : controls)
        QVERIFY(c.isNull());
    QVERIFY(!h.editor->isLoaded());
    // The form object outlives its controls. The number, saved name and saved RTF stay as they
    // were at the last opening, until the next opening replaces them.
    QCOMPARE(h.editor->numSort(), QString::number(num));
    QCOMPARE(h.editor->nomSauve(), QStringLiteral("Soins"));
    QCOMPARE(h.editor->rtfSauve(), rtf);
    QVERIFY(!h.editor->syncEnCours());
    // The next opening starts afresh.
    QVERIFY(h.open(-1));
    QCOMPARE(ui(*h.editor).T->text(), QString());
    QCOMPARE(ui(*h.editor).R->Text(), QString());
    QCOMPARE(h.editor->numSort(), QStringLiteral("-1"));
}

void TestFModif::longStoredNameIsKept()
{
    Harness h;
    // A stored name of 130 characters is shown and saved whole, even though the name box is
    // limited to 100. The limit only holds typing, which stops at 100 of 120 letters.
    const QString name(130, u'n');
    const int num = h.openStored(name, description("x"));
    QVERIFY(num);
    QCOMPARE(ui(*h.editor).T->text(), name);
    QTest::mouseClick(ui(*h.editor).B[0], Qt::LeftButton);
    QCOMPARE(h.stored(num)->name, name);
    // Typing is still held to 100 characters for a name that is not longer.
    QVERIFY(h.open(-1));
    QTest::keyClicks(ui(*h.editor).T, QString(120, u'x'));
    QCOMPARE(ui(*h.editor).T->text().size(), 100);
}

void TestFModif::ctrlEInDescriptionSaves()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    fModif &e = *h.editor;
    ui(e).R->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui(e).R, QStringLiteral(" Bien."));
    const QString written = ui(e).R->TextRTF();
    // Released without Ctrl: nothing; with Ctrl and Shift: nothing; with Ctrl: saved.
    QTest::keyRelease(ui(e).R, Qt::Key_E);
    QTest::keyRelease(ui(e).R, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(e.isVisible());
    QCOMPARE(h.stored(num)->description, description("Soigne."));
    QTest::keyRelease(ui(e).R, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!e.isVisible());
    QVERIFY(h.dialogs.shown.isEmpty());
    QCOMPARE(h.stored(num)->description, written);
    // The name is unchanged, so this save sets no reload.
    QVERIFY(!e.nomChange());
}

void TestFModif::ctrlEInNameBoxDoesNothing()
{
    Harness h;
    const int num = h.openStored(QStringLiteral("Soins"), description("Soigne."));
    QVERIFY(num);
    ui(*h.editor).T->setFocus();
    // Typing one character gives the name box something to save, so only the focus decides that
    // Ctrl+E does nothing here.
    QTest::keyClicks(ui(*h.editor).T, QStringLiteral("!"));
    QTest::keyRelease(ui(*h.editor).T, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(h.editor->isVisible());
    QCOMPARE(h.stored(num)->name, QStringLiteral("Soins"));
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
    // The size box is editable, so keys reach its line edit, which holds the focus.
    if (focus == QLatin1String("C1"))
        target = ui(e).C[1]->lineEdit();
    // F1 acts on release from any control and opens help owned by the editor window.
    QTest::keyRelease(target, Qt::Key_F1);
    QCOMPARE(h.help.owners.size(), 1);
    QCOMPARE(h.help.owners.first().data(), &e);
    QVERIFY(e.isVisible());
    // F2, Return and a letter released anywhere do nothing at the window level.
    for (Qt::Key other : {Qt::Key_F2, Qt::Key_Return, Qt::Key_A})
        QTest::keyRelease(target, other);
    QVERIFY(e.isVisible());
    QCOMPARE(h.help.owners.size(), 1);
    // Nothing was changed, so Escape closes without a question.
    QTest::keyClick(target, Qt::Key_Escape);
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
        ui(e).C[i]->setFocus();
        ui(e).C[i]->showPopup();
        QWidget *list = ui(e).C[i]->view();
        QTRY_VERIFY(list->isVisible());
        // The press goes to the open list and closes it. The release then reaches the box, and the
        // editor must stay open because the press was not its own.
        QTest::keyPress(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QTest::keyRelease(ui(e).C[i], Qt::Key_Escape);
        QVERIFY(e.isVisible());
    }
    // The next Escape closes the editor.
    QTest::keyClick(ui(e).C[1], Qt::Key_Escape);
    QVERIFY(!e.isVisible());
    QVERIFY(h.main->isVisible());
}

void TestFModif::escapeActsOnlyWhenItWentDownInTheEditor_data()
{
    QTest::addColumn<QString>("pressedIn"); // the window that got the press
    QTest::addColumn<bool>("changed");      // the description was changed first
    QTest::addColumn<bool>("closes");
    QTest::newRow("pressed in the editor: it closes") << "editor" << false << true;
    QTest::newRow("pressed in a message box on top, unchanged work stays open")
        << "message box" << false << false;
    QTest::newRow("pressed in a message box on top, changed work asks nothing")
        << "message box" << true << false;
    QTest::newRow("pressed in the colour dialog") << "colour dialog" << true << false;
    QTest::newRow("pressed in an input box") << "input box" << false << false;
    QTest::newRow("pressed in another window") << "other window" << false << false;
}

// A hand holds Escape for a moment: the box on top closes on the press, and the
// release reaches the editor below.
void TestFModif::escapeActsOnlyWhenItWentDownInTheEditor()
{
    QFETCH(QString, pressedIn);
    QFETCH(bool, changed);
    QFETCH(bool, closes);
    Harness h;
    QVERIFY(h.openStored(QStringLiteral("Soins"), description("Soigne.")));
    fModif &e = *h.editor;
    if (changed) {
        ui(e).R->moveCursor(QTextCursor::End);
        QTest::keyClicks(ui(e).R, QStringLiteral(" mot"));
    }
    // The real box, modal over the editor: Escape goes down in it and closes it.
    const auto pressInModal = [] {
        // The zero-delay timer fires inside the modal box's own loop, because error, input and
        // ChoisirCouleur block until it closes. Only the press is sent there; the release goes to
        // the editor afterwards.
        QTimer::singleShot(0, [] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
            QTest::keyPress(target, Qt::Key_Escape);
        });
    };
    if (pressedIn == QLatin1String("editor")) {
        QTest::keyPress(ui(e).R, Qt::Key_Escape);
    } else if (pressedIn == QLatin1String("message box")) {
        pressInModal();
        MessageBoxDialogs(&e).error(QStringLiteral("Le description comporte trop de caractères."),
                                    QStringLiteral("Quorv"));
    } else if (pressedIn == QLatin1String("input box")) {
        pressInModal();
        // An input box dismissed by Escape gives back an empty string.
        QCOMPARE(MessageBoxDialogs(&e).input(QStringLiteral("Nom\u00A0:"), QStringLiteral("Q"),
                                             QStringLiteral("x")),
                 QString());
    } else if (pressedIn == QLatin1String("colour dialog")) {
        pressInModal();
        PlatformColourDialog platform;
        QCOMPARE(bColorDlg::ChoisirCouleur(platform, ui(e).R), -1);
    } else {
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::keyPress(&other, Qt::Key_Escape);
    }
    // The release is sent only once the modal box has gone, as a hand lifting the key would do.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::keyRelease(ui(e).R, Qt::Key_Escape);
    // The editor closes only when the press went down in it. With changed work, a release alone
    // still asks nothing.
    QCOMPARE(!e.isVisible(), closes);
    QCOMPARE(h.main->isVisible(), closes);
    QVERIFY(h.dialogs.shown.isEmpty());
    if (!closes) {
        // The next Escape, pressed and released in the editor, closes it as ever.
        h.dialogs.questionAnswers.enqueue(true);
        QTest::keyClick(ui(e).R, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        // The follow-up asks only when the description was changed.
        QCOMPARE(h.dialogs.shown.size(), changed ? 1 : 0);
    }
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
    // The point (40, 37) is bare wall between the two word pictures, which the check on childAt
    // confirms.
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
    // Events are sent to the native window, so the press is handled at window level as a real drag
    // would be.
    QTest::mousePress(native, Qt::RightButton, {}, at);
    QCOMPARE(e.enDeplacement(), moves);
    QVERIFY(!h.main->enDeplacement());
    QTest::mouseMove(native, at + QPoint(-30, 20));
    // A window that moved has the pressed point under the pointer again.
    QTest::mouseRelease(native, Qt::RightButton, {}, moves ? at : at + QPoint(-30, 20));
    // Only the editor moves by (-30, 20). The main window stays where it was, and neither is left
    // in a dragging state.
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
        QTest::mousePress(ui(e).B[i], Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(ui(e).B[i]->looksPressed());
        // Released away from the button: the border comes off and nothing runs.
        QTest::mouseRelease(ui(e).B[i], Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!ui(e).B[i]->looksPressed());
        QVERIFY(e.isVisible());
    }
    QCOMPARE(h.data.catalogue.spellCount(), 0);
}

QTEST_MAIN(TestFModif)
#include "tst_fmodif.moc"
