// The windows as a keyboard-only user and a screen reader meet them: every picture
// button a named button that Tab reaches and Space and Return press, the lists
// named, nothing hidden in the focus chain, focus marks that can be seen.

#include "../support/window_harness.h"

#include "commands/bquorv.h"

#include "search/fchercher.h"
#include "shell/picture_button.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace quorv;
using quorv::testing::ui;
using MainHarness = quorv::testing::WindowHarness;

namespace
{

// Wraps plain text in a minimal RTF document, the form spell texts are stored in; the "\'e9"
// escape in Lumière's text comes back as "é" in the search result checked below.
QString rtf(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi %1\\par}").arg(text);
}

double luminance(QRgb rgb)
{
    // sRGB relative luminance: each channel is linearised, then weighted; white gives 1, black 0.
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // Contrast ratio (lighter + 0.05) / (darker + 0.05): white on black gives 1.05 / 0.05 = 21, a
    // colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    // Stops the whole test run, so no caller has to handle a null interface.
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// The windows of a scene, and the one a row of the tables is about.
enum class Window { Main, Editor, Search };

const QString Game = QStringLiteral("ARS MAGICA");

// The program's windows over a catalogue with a game of two spells and a character
// of that game, the main window shown.
struct Harness : MainHarness {
    int spell(const QString &name, const QString &text, const QString &game = Game)
    {
        // The new spell's number, or 0 when the catalogue refuses it.
        return data.catalogue.addSpell(game, name, text).valueOr(0);
    }
    // Loads the game through the same command the program uses.
    void chooseGame(const QString &game = Game) { bQuorv::ChargerJeu(*window, services, game); }
    // As the modify command opens a spell: load, title, Ouvrir, the main window hidden.
    bool open(int num)
    {
        editor->Form_Load();
        editor->setWindowTitle(QStringLiteral("Modification de Sort"));
        if (!editor->Ouvrir(window->currentGame(), QString::number(num)))
            return false;
        window->hide();
        return QTest::qWaitForWindowExposed(editor.get());
    }
};

// Everything a row may look at: the main window with a game, a character and
// spells; the editor opened on a spell; the search window opened on a query.
struct Scene {
    Harness h;
    int lumiere = 0, ombre = 0;
    fChercher *search = nullptr;

    Scene()
    {
        lumiere =
            h.spell(QStringLiteral("Lumière"), rtf(QStringLiteral("Une boule de clart\\'e9.")));
        ombre = h.spell(QStringLiteral("Ombre"), rtf(QStringLiteral("Un voile noir.")));
        // ALDO knows Ombre: his sheet has something to show.
        h.data.character(QStringLiteral("ALDO"), Game, {ombre});
        h.show();
    }

    fQUORV &main() { return *h.window; }

    void activate(QWidget *w)
    {
        // The window must be active before keys are sent, or they may go elsewhere.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void openEditor()
    {
        h.chooseGame();
        QVERIFY(h.open(lumiere));
    }

    void openSearch()
    {
        activate(&main());
        // Ctrl+F from the game's spell list opens the search window, a child of the main window.
        QTest::keyClick(ui(main()).LS[0], Qt::Key_F, Qt::ControlModifier);
        search = main().findChild<fChercher *>();
        QVERIFY(search);
        QVERIFY(QTest::qWaitForWindowExposed(search));
    }

    // The control named, in the window of the row (opened for it).
    QWidget *control(Window window, const QString &name)
    {
        // Asking for an editor or search control opens that window first, as a side effect.
        switch (window) {
        case Window::Main:
            // Only direct children, so nested widgets of the same name do not match.
            return main().findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        case Window::Editor:
            if (!h.editor->isVisible())
                openEditor();
            return h.editor->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        case Window::Search:
            if (!search)
                openSearch();
            if (!search)
                return nullptr;
            // The search window's controls carry no object names: its buttons are
            // found by what they are called.
            for (PictureControl *c : search->findChildren<PictureControl *>())
                if (c->accessibleName() == name)
                    return c;
            // Fields and lists of the search window are found by their accessible names as well.
            for (QWidget *w : search->findChildren<QWidget *>())
                if (w->accessibleName() == name)
                    return w;
            return nullptr;
        }
        return nullptr;
    }
};

// The stops of Tab from the focus widget of a window until it comes back round.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *first = QApplication::focusWidget();
    if (!first)
        return stops;
    QWidget *at = first;
    // At most 60 presses; the walk ends when focus returns to the first stop (not listed twice),
    // leaves the window or is lost.
    for (int i = 0; i < 60; ++i) {
        stops.append(at);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || at == first || at->window() != window)
            break;
    }
    return stops;
}

QString nameOf(QWidget *w)
{
    return accessible(w)->text(QAccessible::Name);
}

// Whether the control is seen: shown, and what stands at its middle is itself.
bool isSeen(QWidget *w)
{
    if (!w->isVisible())
        return false;
    QWidget *window = w->window();
    // What is drawn at the centre is w itself or one of its children; any widget covering it makes
    // the control unseen.
    QWidget *there = window->childAt(w->mapTo(window, w->rect().center()));
    for (; there; there = there->parentWidget())
        if (there == w)
            return true;
    return false;
}

// The least contrast, over the points of a mark's path, between the mark and what
// was there before it: at each point the better of the pixels across the mark's
// width counts.
double leastRingContrast(const QImage &before, const QImage &after, const QRect &edge, int depth)
{
    // Starts high, so an edge too small to have points between its corners returns 1e9.
    double least = 1e9;
    auto across = [&](QPoint at, QPoint inward) {
        double best = 0;
        for (int d = 0; d < depth; ++d) {
            const QPoint p = at + inward * d;
            // At each point the best of depth pixels counts: with depth 3 on the top edge, rows
            // top, top + 1 and top + 2 are compared before and after.
            best = std::max(best, contrast(before.pixel(p), after.pixel(p)));
        }
        least = std::min(least, best);
    };
    // Each side skips depth pixels at both ends, where the corners' curves would be measured.
    for (int x = edge.left() + depth; x <= edge.right() - depth; ++x) {
        across(QPoint(x, edge.top()), QPoint(0, 1));
        across(QPoint(x, edge.bottom()), QPoint(0, -1));
    }
    for (int y = edge.top() + depth; y <= edge.bottom() - depth; ++y) {
        across(QPoint(edge.left(), y), QPoint(1, 0));
        across(QPoint(edge.right(), y), QPoint(-1, 0));
    }
    return least;
}

QImage grabbed(QWidget *w)
{
    // One pixel format for both grabs, so pixels and whole images compare as equal when they look
    // the same.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(Window)

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QStandardPaths test mode keeps the tests away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // Without this the widgets would report no accessibility state.
        QAccessible::setActive(true);
    }

    void pictureControlsAreButtons_data();
    void pictureControlsAreButtons();
    void fieldsAndListsAreNamed_data();
    void fieldsAndListsAreNamed();
    void windowsAreFramesWithTheirTitles();
    void focusChainStopsOnlyOnWhatIsSeen_data();
    void focusChainStopsOnlyOnWhatIsSeen();
    void focusStartsInTheListInFront();
    void sheetLetsTabGo();
    void descriptionLetsCtrlTabGo();
    void listShortcutsBringTheListAndItsFocus();
    void buttonShortcutsRunTheirCommand_data();
    void buttonShortcutsRunTheirCommand();
    void returnOnASpellTeachesAndForgets();
    void selectActionChoosesTheGame();
    void toggleReportsItsState();
    void searchResultsSayNameGameAndSnippet();
    void focusMarksStandOut_data();
    void focusMarksStandOut();
};

void TestAccessibility::pictureControlsAreButtons_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys");

    const QAccessible::Role button = QAccessible::Button;
    const QAccessible::Role check = QAccessible::CheckBox;
    struct Row {
        const char *row;
        Window window;
        const char *control;
        QAccessible::Role role;
        const char16_t *name;
        const char16_t *keys;
    };
    // The main window's and editor's controls are found by object name, the search window's by
    // accessible name; the last column is the expected description, the shortcut or, for the scope
    // toggle, a sentence.
    const Row rows[] = {
        {"new game", Window::Main, "B0", button, u"Nouveau jeu", u"Alt+N"},
        {"rename game", Window::Main, "B1", button, u"Renommer le jeu", u"Alt+M"},
        {"delete game", Window::Main, "B2", button, u"Supprimer le jeu", u"Alt+S"},
        {"new character", Window::Main, "B3", button, u"Nouveau personnage", u"Alt+Maj+N"},
        {"rename character", Window::Main, "B4", button, u"Renommer le personnage", u"Alt+Maj+M"},
        {"delete character", Window::Main, "B5", button, u"Supprimer le personnage", u"Alt+Maj+S"},
        {"new spell", Window::Main, "B6", button, u"Nouveau sort", u"Ctrl+N"},
        {"modify spell", Window::Main, "B7", button, u"Modifier le sort", u"Ctrl+E"},
        {"delete spell", Window::Main, "B8", button, u"Supprimer le sort", u"Ctrl+Suppr"},
        {"sheet", Window::Main, "B9", check, u"Afficher la feuille", u"Alt+F"},
        {"print", Window::Main, "B10", button, u"Imprimer la feuille", u"Ctrl+P"},
        {"game list", Window::Main, "B11", button, u"Afficher la liste des jeux", u"Alt+J"},
        {"character list", Window::Main, "B12", button, u"Afficher la liste des personnages",
         u"Alt+P"},
        {"side by side", Window::Main, "B13", button, u"Listes de sorts côte à côte", u"Alt+V"},
        {"one above the other", Window::Main, "B14", button, u"Listes de sorts l'une sous l'autre",
         u"Alt+H"},
        {"close", Window::Main, "B15", button, u"Fermer QUORV", u"Ctrl+Q"},
        {"editor: save", Window::Editor, "B0", button, u"Enregistrer le sort", u"Ctrl+E"},
        {"editor: close", Window::Editor, "B1", button, u"Fermer l'éditeur", u"Échap"},
        {"editor: bold", Window::Editor, "P0", check, u"Gras", u"Ctrl+G"},
        {"editor: italic", Window::Editor, "P2", check, u"Italique", u"Ctrl+T"},
        {"editor: underline", Window::Editor, "P4", check, u"Souligné", u"Ctrl+U"},
        {"editor: centre", Window::Editor, "P10", check, u"Centrer", u"Ctrl+C"},
        {"editor: right", Window::Editor, "P8", check, u"Aligner à droite", u"Ctrl+D"},
        {"editor: colour", Window::Editor, "P12", button, u"Couleur du texte", u"Ctrl+Maj+C"},
        {"search: close", Window::Search, "Fermer la recherche", button, u"Fermer la recherche",
         u"Échap"},
        {"search: every game", Window::Search, "Chercher dans tous les jeux", check,
         u"Chercher dans tous les jeux", u"Sinon, seulement dans le jeu ARS MAGICA"},
    };
    // Names and descriptions are UTF-16 literals, for their accented letters.
    for (const Row &r : rows)
        QTest::newRow(r.row) << r.window << QString::fromLatin1(r.control) << r.role
                             << QString::fromUtf16(r.name) << QString::fromUtf16(r.keys);
}

void TestAccessibility::pictureControlsAreButtons()
{
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, keys);
    Scene s;
    // The search's scope toggle acts only with a game current.
    s.h.chooseGame();
    // Null when the control is missing or is not a picture control; QVERIFY2 names it.
    auto *w = qobject_cast<PictureControl *>(s.control(window, control));
    QVERIFY2(w, qPrintable(control));
    QAccessibleInterface *iface = accessible(w);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), keys);
    QVERIFY(iface->state().focusable);
    QVERIFY(!iface->state().invisible);
    // Checkable exactly for the check-box rows.
    QCOMPARE(bool(iface->state().checkable), role == QAccessible::CheckBox);
    // Reached by Tab, but never focused by a click.
    QVERIFY(w->focusPolicy() & Qt::TabFocus);
    // A mouse click leaves the focus where it was, so that the mouse user never sees
    // a focus mark appear.
    QVERIFY(!(w->focusPolicy() & Qt::ClickFocus));
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    QSignalSpy clicks(w, &PictureControl::clicked);
    // The press may close the window it is in; each press is counted on its own.
    QTest::keyClick(w, Qt::Key_Space);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), w->index());
    // Closing buttons may have hidden their window; the remaining presses need it shown.
    if (!w->isVisible())
        return; // the close button did its work
    if (window == Window::Editor && !s.h.editor->isVisible())
        return;
    // Return may delete the control; the QPointer tells that apart from a press that did nothing.
    QPointer<PictureControl> still(w);
    QTest::keyClick(w, Qt::Key_Return);
    QVERIFY(still);
    QCOMPARE(clicks.size(), 2);
    if (!w->isVisible())
        return;
    // The third press through the accessibility action, as a screen reader makes it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.size(), 3);
}

void TestAccessibility::fieldsAndListsAreNamed_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // What the name is heard as: the name, or for a drop-down box, which the desktop
    // names by its value, the description.
    QTest::addColumn<QAccessible::Text>("which");
    // Short name for the common case, where the name is what is heard.
    const QAccessible::Text N = QAccessible::Name;

    QTest::newRow("games") << Window::Main << "LM0" << QAccessible::List << "Jeux" << N;
    QTest::newRow("characters") << Window::Main << "LM1" << QAccessible::List << "Personnages" << N;
    QTest::newRow("game's spells")
        << Window::Main << "LS0" << QAccessible::List << "Sorts du jeu" << N;
    QTest::newRow("character's spells")
        << Window::Main << "LS1" << QAccessible::List << "Sorts du personnage" << N;
    QTest::newRow("sheet") << Window::Main << "R" << QAccessible::EditableText
                           << "Feuille du personnage" << N;
    QTest::newRow("editor: name") << Window::Editor << "T" << QAccessible::EditableText
                                  << "Nom du sort" << N;
    QTest::newRow("editor: description")
        << Window::Editor << "R" << QAccessible::EditableText << "Description du sort" << N;
    // A drop-down box is checked by its description, which holds its name and shortcut.
    QTest::newRow("editor: font") << Window::Editor << "C0" << QAccessible::ComboBox
                                  << "Police, Ctrl+Maj+P" << QAccessible::Description;
    QTest::newRow("editor: size") << Window::Editor << "C1" << QAccessible::ComboBox
                                  << "Taille de la police, Ctrl+Maj+E" << QAccessible::Description;
    QTest::newRow("search: query") << Window::Search << "Mots à chercher"
                                   << QAccessible::EditableText << "Mots à chercher" << N;
    QTest::newRow("search: results")
        << Window::Search << "Sorts trouvés" << QAccessible::List << "Sorts trouvés" << N;
}

void TestAccessibility::fieldsAndListsAreNamed()
{
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QAccessible::Text, which);
    Scene s;
    QWidget *w = s.control(window, control);
    QVERIFY2(w, qPrintable(control));
    QAccessibleInterface *iface = accessible(w);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(which), name);
}

void TestAccessibility::windowsAreFramesWithTheirTitles()
{
    Scene s;
    QAccessibleInterface *main = accessible(&s.main());
    QCOMPARE(main->role(), QAccessible::Window);
    // The main window's accessible name is "QUORV" until a game is chosen, then the game's name.
    QCOMPARE(main->text(QAccessible::Name), QStringLiteral("QUORV"));
    s.h.chooseGame();
    QCOMPARE(main->text(QAccessible::Name), Game);
    s.openSearch();
    QAccessibleInterface *search = accessible(s.search);
    QCOMPARE(search->role(), QAccessible::Window);
    QCOMPARE(search->text(QAccessible::Name), QStringLiteral("Chercher un sort"));
    s.search->close();
    s.openEditor();
    QAccessibleInterface *editor = accessible(s.h.editor.get());
    QCOMPARE(editor->role(), QAccessible::Window);
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Modification de Sort"));
}

void TestAccessibility::focusChainStopsOnlyOnWhatIsSeen_data()
{
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<int>("listInFront");
    QTest::addColumn<bool>("sideBySide");
    QTest::addColumn<QStringList>("stops");

    // The left column of buttons, always reached first from B0.
    const QStringList column = {QStringLiteral("Nouveau jeu"),
                                QStringLiteral("Renommer le jeu"),
                                QStringLiteral("Supprimer le jeu"),
                                QStringLiteral("Nouveau personnage"),
                                QStringLiteral("Renommer le personnage"),
                                QStringLiteral("Supprimer le personnage"),
                                QStringLiteral("Nouveau sort"),
                                QStringLiteral("Modifier le sort"),
                                QStringLiteral("Supprimer le sort"),
                                QStringLiteral("Afficher la feuille"),
                                QStringLiteral("Imprimer la feuille"),
                                QStringLiteral("Afficher la liste des jeux"),
                                QStringLiteral("Afficher la liste des personnages")};
    // The top row and the spell lists; none of them is a stop while the sheet covers them.
    const QStringList top = {QStringLiteral("Listes de sorts côte à côte"),
                             QStringLiteral("Listes de sorts l'une sous l'autre"),
                             QStringLiteral("Sorts du jeu"), QStringLiteral("Sorts du personnage"),
                             QStringLiteral("Fermer QUORV")};
    // Expected stops: the column, then the list in front, then either the top row or, with the
    // sheet shown, the sheet alone.
    QTest::newRow("at start: characters in front, no sheet")
        << false << 1 << true << column + QStringList{QStringLiteral("Personnages")} + top;
    QTest::newRow("games in front, no sheet")
        << false << 0 << true << column + QStringList{QStringLiteral("Jeux")} + top;
    QTest::newRow("lists one above the other")
        << false << 1 << false << column + QStringList{QStringLiteral("Personnages")} + top;
    QTest::newRow("sheet shown, characters in front")
        << true << 1 << true
        << column +
               QStringList{QStringLiteral("Personnages"), QStringLiteral("Feuille du personnage")};
    QTest::newRow("sheet shown, games in front")
        << true << 0 << true
        << column + QStringList{QStringLiteral("Jeux"), QStringLiteral("Feuille du personnage")};
}

void TestAccessibility::focusChainStopsOnlyOnWhatIsSeen()
{
    QFETCH(bool, sheet);
    QFETCH(int, listInFront);
    QFETCH(bool, sideBySide);
    QFETCH(QStringList, stops);
    Scene s;
    fQUORV &f = s.main();
    // ALDO is chosen in the characters list so that the sheet has something to show.
    s.h.click(1, QStringLiteral("ALDO"));
    // Buttons 13 and 14 arrange the spell lists; 11 + listInFront brings the games list (11) or
    // the characters list (12) in front; 9 toggles the sheet.
    f.B_Click(sideBySide ? 13 : 14);
    f.B_Click(11 + listInFront);
    if (sheet)
        f.B_Click(9);
    QCOMPARE(f.isSheetShown(), sheet);
    s.activate(&f);
    // Focus given as by Tab, so the walk starts where Tab would.
    ui(f).B[0]->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), ui(f).B[0]);
    const QList<QWidget *> walked = tabStops(&f);
    QStringList names;
    for (QWidget *w : walked) {
        names.append(nameOf(w));
        QVERIFY2(isSeen(w), qPrintable(nameOf(w) + QStringLiteral(" is not seen")));
        QVERIFY2(!accessible(w)->state().invisible, qPrintable(nameOf(w)));
    }
    QCOMPARE(names, stops);
    // Tab came round to the first stop again.
    QCOMPARE(QApplication::focusWidget(), ui(f).B[0]);
    // What is covered says so to a screen reader.
    QVERIFY(accessible(ui(f).LM[1 - listInFront])->state().invisible);
    QCOMPARE(bool(accessible(ui(f).LS[0])->state().invisible), sheet);
    QCOMPARE(bool(accessible(ui(f).B[9])->state().checked), sheet);
}

void TestAccessibility::focusStartsInTheListInFront()
{
    Scene s;
    s.activate(&s.main());
    // At start the characters list has the focus.
    QCOMPARE(QApplication::focusWidget(), ui(s.main()).LM[1]);
    // The keys there choose characters seen, never a game behind.
    const QString before = s.h.session.game();
    QTest::keyClick(ui(s.main()).LM[1], Qt::Key_Return);
    QCOMPARE(s.h.session.character(), QStringLiteral("ALDO"));
    QCOMPARE(s.h.session.game(), Game);
    QVERIFY(before.isEmpty());
}

void TestAccessibility::sheetLetsTabGo()
{
    Scene s;
    fQUORV &f = s.main();
    s.h.click(1, QStringLiteral("ALDO"));
    f.B_Click(9);
    QVERIFY(f.isSheetShown());
    s.activate(&f);
    RichTextBox *sheet = ui(f).R;
    sheet->setFocus(Qt::TabFocusReason);
    // Tab must leave the sheet's text untouched and move on to B0; Shift+Tab from there comes
    // back.
    const QString text = sheet->Text();
    QTest::keyClick(sheet, Qt::Key_Tab);
    QCOMPARE(sheet->Text(), text);
    QCOMPARE(QApplication::focusWidget(), ui(f).B[0]);
    QTest::keyClick(ui(f).B[0], Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), sheet);
}

void TestAccessibility::descriptionLetsCtrlTabGo()
{
    Scene s;
    s.openEditor();
    fModif &e = *s.h.editor;
    s.activate(&e);
    RichTextBox *description = ui(e).R;
    description->setFocus(Qt::OtherFocusReason);
    // In the description Tab types a tab; only Ctrl+Tab and Ctrl+Shift+Tab move the focus out, to
    // B0 and to the name field T.
    const QString text = description->Text();
    // Tab writes a tab: the description may hold them.
    QTest::keyClick(description, Qt::Key_Tab);
    QCOMPARE(description->Text().count(u'\t'), text.count(u'\t') + 1);
    QCOMPARE(QApplication::focusWidget(), description);
    QTest::keyClick(description, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), ui(e).B[0]);
    description->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(description, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), ui(e).T);
    // The colour, which has no image key of its own, has Ctrl+Maj+C.
    description->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(description, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // One colour request, and the focus stays in the description.
    QCOMPARE(s.h.colours.requests.size(), 1);
    QCOMPARE(QApplication::focusWidget(), description);
}

void TestAccessibility::listShortcutsBringTheListAndItsFocus()
{
    Scene s;
    fQUORV &f = s.main();
    s.activate(&f);
    // Alt+J shows the games list, hides the characters list and focuses it; Alt+P does the same
    // the other way.
    QTest::keyClick(&f, Qt::Key_J, Qt::AltModifier);
    QVERIFY(isSeen(ui(f).LM[0]));
    QVERIFY(ui(f).LM[1]->isHidden());
    QCOMPARE(QApplication::focusWidget(), ui(f).LM[0]);
    QTest::keyClick(ui(f).LM[0], Qt::Key_Return);
    QCOMPARE(s.h.session.game(), Game);
    QTest::keyClick(&f, Qt::Key_P, Qt::AltModifier);
    QVERIFY(isSeen(ui(f).LM[1]));
    QVERIFY(ui(f).LM[0]->isHidden());
    QCOMPARE(QApplication::focusWidget(), ui(f).LM[1]);
    QTest::keyClick(ui(f).LM[1], Qt::Key_Return);
    QCOMPARE(s.h.session.character(), QStringLiteral("ALDO"));
    // The sheet's shortcut shows it, and again hides it.
    QTest::keyClick(&f, Qt::Key_F, Qt::AltModifier);
    QVERIFY(f.isSheetShown());
    QTest::keyClick(&f, Qt::Key_F, Qt::AltModifier);
    QVERIFY(!f.isSheetShown());
}

void TestAccessibility::buttonShortcutsRunTheirCommand_data()
{
    // Stored as an int and turned back with fromCombined below.
    QTest::addColumn<int>("keys"); // a QKeyCombination as int
    QTest::addColumn<int>("button");
    QTest::newRow("Alt+N") << QKeyCombination(Qt::ALT | Qt::Key_N).toCombined() << 0;
    QTest::newRow("Alt+M") << QKeyCombination(Qt::ALT | Qt::Key_M).toCombined() << 1;
    QTest::newRow("Alt+S") << QKeyCombination(Qt::ALT | Qt::Key_S).toCombined() << 2;
    QTest::newRow("Alt+Maj+N") << QKeyCombination(Qt::ALT | Qt::SHIFT | Qt::Key_N).toCombined()
                               << 3;
    QTest::newRow("Alt+Maj+M") << QKeyCombination(Qt::ALT | Qt::SHIFT | Qt::Key_M).toCombined()
                               << 4;
    QTest::newRow("Alt+Maj+S") << QKeyCombination(Qt::ALT | Qt::SHIFT | Qt::Key_S).toCombined()
                               << 5;
    QTest::newRow("Ctrl+N") << QKeyCombination(Qt::CTRL | Qt::Key_N).toCombined() << 6;
    QTest::newRow("Ctrl+E") << QKeyCombination(Qt::CTRL | Qt::Key_E).toCombined() << 7;
    QTest::newRow("Ctrl+Suppr") << QKeyCombination(Qt::CTRL | Qt::Key_Delete).toCombined() << 8;
    QTest::newRow("Alt+F") << QKeyCombination(Qt::ALT | Qt::Key_F).toCombined() << 9;
}

void TestAccessibility::buttonShortcutsRunTheirCommand()
{
    QFETCH(int, keys);
    QFETCH(int, button);
    Harness h;
    // No real commands: each one is replaced below by a recorder of its index.
    h.create(Harness::Commands::None);
    QList<int> ran;
    for (int i = 0; i < fQUORV::CommandCount; ++i)
        h.window->setCommand(i, [&ran, i] { ran.append(i); });
    h.show(Harness::Commands::None);
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // From wherever the focus is in the window: here a spell list.
    ui(*h.window).LS[0]->setFocus(Qt::OtherFocusReason);
    const QKeyCombination combination = QKeyCombination::fromCombined(keys);
    QTest::keyClick(ui(*h.window).LS[0], combination.key(), combination.keyboardModifiers());
    // The keys ran exactly one command, the one of the expected button.
    QCOMPARE(ran, QList<int>{button});
}

void TestAccessibility::returnOnASpellTeachesAndForgets()
{
    Scene s;
    fQUORV &f = s.main();
    s.h.click(1, QStringLiteral("ALDO"));
    s.activate(&f);
    SpellList *game = ui(f).LS[0];
    SpellList *known = ui(f).LS[1];
    game->setFocus(Qt::TabFocusReason);
    // ALDO starts with Ombre only.
    QCOMPARE(f.knownSpells(), QList<int>{s.ombre});
    // Ombre, the last in order, is known already: Return says so, as a double click.
    QTest::keyClick(game, Qt::Key_End);
    QTest::keyClick(game, Qt::Key_Return);
    QCOMPARE(s.h.dialogs.shown.size(), 1);
    QCOMPARE(s.h.dialogs.shown.last().text, QStringLiteral("ALDO connaît déjà ce sort."));
    QCOMPARE(f.knownSpells(), QList<int>{s.ombre});
    QTest::keyClick(game, Qt::Key_Home);
    // Keypad Enter acts as Return: Home then Enter teaches Lumière.
    QTest::keyClick(game, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.knownSpells(), (QList<int>{s.lumiere, s.ombre}));
    // Known spells are stored as numbers padded to four digits, each followed by a comma: spells 1
    // and 2 give "0001,0002,".
    QCOMPARE(s.h.data.catalogue.chosenOf(QStringLiteral("ALDO"))
                 .valueOr(std::nullopt)
                 .value_or(QString()),
             QStringLiteral("%1,%2,")
                 .arg(s.lumiere, 4, 10, QChar(u'0'))
                 .arg(s.ombre, 4, 10, QChar(u'0')));
    // Return on a known spell forgets it.
    known->setFocus(Qt::TabFocusReason);
    QTest::keyClick(known, Qt::Key_Home);
    QTest::keyClick(known, Qt::Key_Return);
    QCOMPARE(f.knownSpells(), QList<int>{s.ombre});
}

void TestAccessibility::selectActionChoosesTheGame()
{
    Scene s;
    // A second game, chosen so that ARS MAGICA is not current when its item is toggled.
    s.h.spell(QStringLiteral("Brume"), rtf(QStringLiteral("Gris.")), QStringLiteral("BRUME"));
    fQUORV &f = s.main();
    s.h.chooseGame(QStringLiteral("BRUME"));
    f.B_Click(11);
    ChoiceList *games = ui(f).LM[0];
    QAccessibleInterface *list = accessible(games);
    QAccessibleInterface *item = nullptr;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Name) == Game)
            item = list->child(i);
    QVERIFY(item);
    QAccessibleActionInterface *actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Toggling the item must choose the game, select it and show its spells.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(s.h.session.game(), Game);
    QCOMPARE(games->currentItem()->text(), Game);
    QCOMPARE(f.gameSpellsShown(), (QList<int>{s.lumiere, s.ombre}));
}

void TestAccessibility::toggleReportsItsState()
{
    Scene s;
    s.h.chooseGame();
    s.openSearch();
    auto *toggle = qobject_cast<PictureControl *>(
        s.control(Window::Search, QStringLiteral("Chercher dans tous les jeux")));
    QVERIFY(toggle);
    QAccessibleInterface *iface = accessible(toggle);
    // Off at first; the toggle action turns it on, and Space turns it off again, the state
    // following each time.
    QVERIFY(!iface->state().checked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(s.search->allGames());
    QVERIFY(iface->state().checked);
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!s.search->allGames());
    QVERIFY(!iface->state().checked);
}

void TestAccessibility::searchResultsSayNameGameAndSnippet()
{
    Scene s;
    s.h.chooseGame();
    s.openSearch();
    s.search->setQuery(QStringLiteral("boule"));
    // Results may come after the query is set, hence the retrying check.
    QTRY_VERIFY(!s.search->shownSpells().isEmpty());
    auto *results =
        qobject_cast<QListWidget *>(s.control(Window::Search, QStringLiteral("Sorts trouvés")));
    QVERIFY(results);
    QAccessibleInterface *list = accessible(results);
    QVERIFY(list->childCount() >= 1);
    // Each result is heard as name, game and a plain-text snippet of the description.
    QCOMPARE(list->child(0)->text(QAccessible::Name),
             QStringLiteral("Lumière, ARS MAGICA : Une boule de clarté."));
}

void TestAccessibility::focusMarksStandOut_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("depth");
    // Depth is how many pixels across a mark is measured: 3 for stone buttons, 2 for lists and
    // fields.
    QTest::newRow("stone button") << "B0" << 3;
    QTest::newRow("long stone button") << "B9" << 3;
    QTest::newRow("selected spell") << "LS0" << 2;
    QTest::newRow("character list, nothing chosen") << "LM1" << 2;
    QTest::newRow("empty list of known spells") << "LS1" << 2;
    QTest::newRow("search query") << "query" << 2;
}

void TestAccessibility::focusMarksStandOut()
{
    QFETCH(QString, control);
    QFETCH(int, depth);
    Scene s;
    fQUORV &f = s.main();
    s.h.chooseGame();
    QWidget *window = &f;
    QWidget *target = nullptr;
    if (control == QStringLiteral("query")) {
        s.openSearch();
        window = s.search;
        target = s.control(Window::Search, QStringLiteral("Mots à chercher"));
    } else {
        target = f.findChild<QWidget *>(control, Qt::FindDirectChildrenOnly);
        s.activate(&f);
    }
    QVERIFY(target);
    QWidget *painted = target;
    // A list paints in its viewport; LS0 is given a current item so its mark runs along that item.
    auto *list = qobject_cast<QListView *>(target);
    if (list) {
        painted = list->viewport();
        if (control == QStringLiteral("LS0"))
            list->setCurrentIndex(list->model()->index(0, 0));
    }
    // Away from the control first, then back to it with Tab, as the user goes.
    for (int i = 0; i < 40 && QApplication::focusWidget() == target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != target);
    const QImage before = grabbed(painted);
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    // A list's mark runs along the item the keys stand on, or along its inside.
    const QRect edge = !list                            ? target->rect()
                       : list->currentIndex().isValid() ? list->visualRect(list->currentIndex())
                                                        : painted->rect();
    const QImage after = grabbed(painted);
    QCOMPARE(after.size(), before.size());
    QVERIFY(after != before);
    const double least = leastRingContrast(before, after, edge, depth);
    // Every point of the mark's path must stand at least 3:1 against what was there before it.
    QVERIFY2(least >= 3.0, qPrintable(QString::number(least)));
    // A click hides the mark again: the mouse user sees what was always there.
    if (!list && control != QStringLiteral("query")) {
        // A click in the window's corner, for buttons and fields other than the query; the control
        // must then look exactly as it did before the focus came.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(grabbed(painted), before);
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
