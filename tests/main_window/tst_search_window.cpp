// The spell search as the user meets it: Ctrl+F or the spell lists' right-click
// entry in the main window, typing, Enter, Ctrl+Enter and Escape in the search window.

#include "../support/result_testing.h"
#include "../support/window_harness.h"

#include "search/fchercher.h"
#include "shell/picture_button.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextDocument>

using namespace quorv;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

// Drives the spell search window through real keys and clicks, on a harness holding four spells
// across two games and one character of the first game. rtf wraps a text in a minimal RTF document
// for spell descriptions. openSearch activates the main window, presses Ctrl+F there and returns
// the fChercher child it finds, or null. type and key send input to whatever has focus inside that
// window, so they need it open first. The tests cover result lists, status text, the scope toggle,
// placement, limits, and what Enter, Ctrl+Enter, Escape and double clicks do to the main window.
QString rtf(const QString &text)
{
    return QStringLiteral("{\\rtf1\\ansi %1\\par}").arg(text);
}

class Scene : public WindowHarness
{
public:
    // Ids returned by addSpell; each stays zero if its add failed.
    int boule = 0, follet = 0, eclair = 0, brume = 0;

    Scene()
    {
        Catalogue &c = data.catalogue;
        boule = c.addSpell("ALDO", "Boule de feu", rtf("Une sph\\'e8re qui ralentit.")).valueOr(0);
        follet = c.addSpell("ALDO", "Feu follet", rtf("Une boule de lumi\\'e8re.")).valueOr(0);
        // scopeToggle expects the unaccented query "eclair" to find this spell, whose name and
        // description both carry the accent.
        eclair = c.addSpell("BRUME", QStringLiteral("ÉCLAIR"), rtf("Lancer un \\'e9clair."))
                     .valueOr(0);
        brume = c.addSpell("BRUME", "Brume", rtf("Un brouillard \\'e9pais.")).valueOr(0);
        // KAEL is given no spells, which doubleClickShowsAndNeverTeaches relies on when it expects
        // an empty chosen list.
        data.character(QStringLiteral("KAEL"), QStringLiteral("ALDO"));
    }

    fChercher *search() const { return window->findChild<fChercher *>(); }

    // Ctrl+F from the main window.
    fChercher *openSearch()
    {
        // The main window is activated first so the key lands in it and its Ctrl+F shortcut fires;
        // the wait's result is ignored.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        QTest::keyClick(quorv::testing::ui(*window).LS[0], Qt::Key_F, Qt::ControlModifier);
        fChercher *s = search();
        // Null when no search window was created; every caller checks with QVERIFY before use.
        if (s)
            (void)QTest::qWaitForWindowExposed(s);
        return s;
    }

    void type(const QString &text)
    {
        // Needs the search window open, since it dereferences search() directly.
        QWidget *focus = search()->focusWidget();
        QTest::keyClicks(focus, text);
    }

    // A click on the "tous les jeux" toggle.
    void setAllGamesByClick()
    {
        // The toggle is found by its tooltip text, and every button with that tooltip is clicked
        // at (8, 8).
        for (PictureButton *b : search()->findChildren<PictureButton *>())
            if (b->toolTip() == QStringLiteral("Chercher dans tous les jeux"))
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 8));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(search()->focusWidget(), k, modifiers);
    }
};

} // namespace

class TestSearchWindow : public QObject
{
    Q_OBJECT
private slots:
    // A result's tooltip shows the text of its description as it is: markup that a
    // shared game's description holds is read as text, never followed.
    void tooltipsShowTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::newRow("an image") << "<img src=\"file:///etc/passwd\">";
        QTest::newRow("bold") << "<b>gras</b>";
        QTest::newRow("an entity") << "&lt;&amp;";
        QTest::newRow("a link") << "<a href=\"https://example.org\">ici</a>";
    }
    void tooltipsShowTheTextAsItIs()
    {
        QFETCH(QString, markup);
        Scene h;
        // The unaccented "Sortilege" lets the query typed below match it exactly.
        h.data.catalogue.addSpell("ALDO", "Piège", rtf(QStringLiteral("Sortilege ") + markup))
            .valueOr(0);
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(QStringLiteral("sortilege"));
        auto *results = s->findChild<QListWidget *>();
        QVERIFY(results);
        QCOMPARE(results->count(), 1);
        // Read as a tooltip reads it: as markup when it looks like markup.
        const QString tip = results->item(0)->toolTip();
        // mightBeRichText makes the same guess a tooltip makes, so the plain text equals the
        // stored text only if the markup reaches the tooltip escaped.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText().trimmed(), QStringLiteral("Sortilege ") + markup);
    }

    void ctrlFOpensAndResultsFollowTyping()
    {
        Scene h;
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        QVERIFY(s->isVisible());
        // With no game chosen yet, the search starts over all games.
        QVERIFY(s->allGames()); // no current game yet
        h.type(QStringLiteral("bou"));
        // "bou" finds Boule de feu by its name and Feu follet through "boule" in its description.
        QCOMPARE(s->shownSpells(), (QList<int>{h.boule, h.follet}));
        // The query is now "bou fe". Both spells still match, though Feu follet has "bou" only in
        // its description and "fe" only in its name.
        h.type(QStringLiteral(" fe"));
        QCOMPARE(s->shownSpells(), (QList<int>{h.boule, h.follet}));
        QCOMPARE(s->status(), QStringLiteral("2 sorts trouvés"));
        // The query becomes "bou feu x", and neither spell contains the trailing "x".
        h.type(QStringLiteral("u x"));
        QCOMPARE(s->shownSpells(), QList<int>{});
        QCOMPARE(s->status(), QStringLiteral("Aucun sort trouvé"));
    }

    // Back in the search window after a change made in the main window, the results
    // show it; the chosen result stays chosen.
    void resultsFollowChangesMadeMeanwhile()
    {
        Scene h;
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(QStringLiteral("bou"));
        QCOMPARE(s->shownSpells(), (QList<int>{h.boule, h.follet}));
        // Down moves the choice from the first result to the second.
        h.key(Qt::Key_Down);
        QCOMPARE(s->currentSpell(), h.follet);

        QApplication::setActiveWindow(h.window.get());
        // QTRY_VERIFY keeps checking until the main window has taken focus.
        QTRY_VERIFY(!s->isActiveWindow());
        // Still over all games, the new Boucle matches "bou" and takes the place of the deleted
        // Boule de feu, ahead of Feu follet.
        const Result<int> boucle = h.data.catalogue.addSpell("BRUME", "Boucle", rtf("Un anneau."));
        QVERIFY(boucle);
        QUORV_VERIFY_OK(h.data.catalogue.deleteSpell(h.boule));
        QApplication::setActiveWindow(s);
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCOMPARE(s->shownSpells(), (QList<int>{*boucle, h.follet}));
        QCOMPARE(s->currentSpell(), h.follet);
    }

    // The search window sits on the main window, within its edges, its right edge
    // on the main window's, wherever the main window is.
    void opensWithinTheMainWindow_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("main window at the top left") << QPoint(0, 0);
        QTest::newRow("main window moved") << QPoint(137, 61);
    }
    void opensWithinTheMainWindow()
    {
        QFETCH(QPoint, at);
        Scene h;
        h.show();
        // The move happens after show, so the search must follow the window's current place, not
        // its first one.
        h.window->move(at);
        fChercher *s = h.openSearch();
        QVERIFY(s);
        const QRect main = h.window->frameGeometry();
        const QRect search = s->frameGeometry();
        QVERIFY2(main.contains(search), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                       .arg(search.x()).arg(search.y())
                                                       .arg(search.width()).arg(search.height())
                                                       .arg(main.x()).arg(main.y())
                                                       .arg(main.width()).arg(main.height())));
        // The right edges of the two frames must be the same column, not merely one inside the
        // other.
        QCOMPARE(search.right(), main.right());
    }

    void menuEntryOfTheSpellLists_data()
    {
        QTest::addColumn<fQUORV::Place>("place");
        QTest::newRow("game's spells") << fQUORV::Place::GameSpells;
        QTest::newRow("known spells") << fQUORV::Place::KnownSpells;
    }
    void menuEntryOfTheSpellLists()
    {
        QFETCH(fQUORV::Place, place);
        Scene h;
        h.show();
        QAction *entry = nullptr;
        // If several entries carry this text, the last one is kept.
        for (QAction *a : h.window->menuActions(place))
            if (a->text() == QStringLiteral("Chercher un sort…"))
                entry = a;
        QVERIFY(entry);
        QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        entry->trigger();
        QVERIFY(h.search() && h.search()->isVisible());
    }

    void enterShowsTheSpellInItsGame()
    {
        Scene h;
        h.show();
        // BRUME becomes the current game, so the search opens limited to it.
        h.click(0, QStringLiteral("BRUME"));
        QCOMPARE(h.window->currentGame(), QStringLiteral("BRUME"));
        fChercher *s = h.openSearch();
        QVERIFY(s);
        QVERIFY(!s->allGames());
        // Feu follet belongs to ALDO, so it is found only once the scope covers all games. Enter
        // then switches the main window to ALDO and selects it there.
        h.setAllGamesByClick();
        h.type(QStringLiteral("lumi"));
        QCOMPARE(s->shownSpells(), QList<int>{h.follet});
        h.key(Qt::Key_Return);
        QCOMPARE(h.window->currentGame(), QStringLiteral("ALDO"));
        QCOMPARE(h.window->selectedSpells(fQUORV::Place::GameSpells), QList<int>{h.follet});
        QVERIFY(s->isVisible());

        // Down, then Enter: the next result.
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.type(QStringLiteral("feu"));
        QCOMPARE(s->shownSpells(), (QList<int>{h.boule, h.follet}));
        h.key(Qt::Key_Down);
        // The keypad Enter key is checked as well as Return.
        h.key(Qt::Key_Enter);
        QCOMPARE(h.window->selectedSpells(fQUORV::Place::GameSpells), QList<int>{h.follet});
    }

    void scopeToggle()
    {
        Scene h;
        h.show();
        // With ALDO current, the BRUME spell stays hidden until the toggle widens the scope, and
        // it disappears again when the toggle is clicked a second time.
        h.click(0, QStringLiteral("ALDO"));
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(QStringLiteral("eclair"));
        QCOMPARE(s->shownSpells(), QList<int>{});
        h.setAllGamesByClick();
        QVERIFY(s->allGames());
        QCOMPARE(s->shownSpells(), QList<int>{h.eclair});
        h.setAllGamesByClick();
        QVERIFY(!s->allGames());
        QCOMPARE(s->shownSpells(), QList<int>{});
    }

    // A double click on a result shows it; it never teaches the current character.
    void doubleClickShowsAndNeverTeaches()
    {
        Scene h;
        h.show();
        h.click(1, QStringLiteral("KAEL"));
        QCOMPARE(h.window->currentCharacter(), QStringLiteral("KAEL"));
        fChercher *s = h.openSearch();
        QVERIFY(s);
        // The unaccented "sphere" matches "sphère" in Boule de feu's description.
        h.type(QStringLiteral("sphere"));
        auto *list = s->findChild<QListWidget *>();
        QVERIFY(list && list->count() == 1);
        const QRect r = list->visualItemRect(list->item(0));
        int chosen = 0;
        connect(s, &fChercher::chosen, s, [&chosen] { ++chosen; });
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(chosen, 1);
        QCOMPARE(h.window->selectedSpells(fQUORV::Place::GameSpells), QList<int>{h.boule});
        // KAEL's chosen list stays empty and nothing is selected among the known spells, so the
        // double click taught nothing.
        QCOMPARE(h.data.chosen(QStringLiteral("KAEL")), QString());
        QCOMPARE(h.window->selectedSpells(fQUORV::Place::KnownSpells), QList<int>{});
    }

    void ctrlEnterOpensTheEditor()
    {
        Scene h;
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(QStringLiteral("brouil"));
        QCOMPARE(s->shownSpells(), QList<int>{h.brume});
        // Ctrl+Return opens the editor on the chosen spell, makes its game current, and hides both
        // the search window and the main window.
        h.key(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(h.editor->isVisible());
        QCOMPARE(h.editor->numSort(), QString::number(h.brume));
        QCOMPARE(ui(*h.editor).T->text(), QStringLiteral("Brume"));
        QCOMPARE(h.window->currentGame(), QStringLiteral("BRUME"));
        QVERIFY(!s->isVisible());
        QVERIFY(!h.window->isVisible());
    }

    void helpPageTellsHowToSearch()
    {
        // Reads the help page from the source tree, using a path relative to the test data folder.
        QFile page(QStringLiteral(QUORV_TEST_DATA "/../../src/resources/quorv.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY(text.contains(QStringLiteral("<kbd>Ctrl</kbd>+<kbd>F</kbd>")));
        QVERIFY(text.contains(QStringLiteral("« Chercher un sort… »")));
    }

    void escapeCloses()
    {
        Scene h;
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(QStringLiteral("feu"));
        h.key(Qt::Key_Escape);
        QVERIFY(!s->isVisible());
        // Escape leaves the current game as it was: still none.
        QCOMPARE(h.window->currentGame(), QString());
        // Opened again: the last query, selected, and its results.
        QVERIFY(h.openSearch()->isVisible());
        QCOMPARE(s->shownSpells(), (QList<int>{h.boule, h.follet}));
        h.type(QStringLiteral("brume"));
        QCOMPARE(s->shownSpells(), QList<int>{h.brume});
    }

    // A limit reached is said where the count of results stands, whole: the results
    // cut at the most a search gives, the query at the most the box takes.
    void limitsReachedAreSaid_data()
    {
        // At 100 spells or more the status shows the cut notice, and at 99 it shows the count. The
        // box keeps 200 characters, so 204 typed leave 200.
        QTest::addColumn<int>("spells"); // more spells of the game ALDO that hold "rune"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query"); // what the box keeps
        QTest::addColumn<QString>("status");
        const QString cut = QStringLiteral("Les 100 premiers sorts trouvés\u00A0; précisez la "
                                           "recherche pour voir les autres.");
        const QString full = QString(200, u'z');
        QTest::newRow("results cut") << 120 << "rune"
                                     << "rune" << cut;
        QTest::newRow("exactly the most results") << 100 << "rune"
                                                  << "rune" << cut;
        QTest::newRow("fewer results than the most") << 99 << "rune"
                                                     << "rune"
                                                     << "99 sorts trouvés";
        QTest::newRow("199 characters")
            << 0 << QString(199, u'z') << QString(199, u'z') << "Aucun sort trouvé";
        QTest::newRow("200 characters")
            << 0 << full << full << "Aucun sort trouvé. La recherche s'arrête à 200 caractères.";
        QTest::newRow("typed past 200 characters")
            << 0 << full + "zzzz" << full
            << "Aucun sort trouvé. La recherche s'arrête à 200 caractères.";
        // "rune" plus 196 spaces is exactly 200 characters. The two spells are still found, and
        // both the count and the length notice appear.
        QTest::newRow("200 characters that find spells")
            << 2 << QStringLiteral("rune") + QString(196, u' ')
            << QStringLiteral("rune") + QString(196, u' ')
            << "2 sorts trouvés. La recherche s'arrête à 200 caractères.";
    }

    void limitsReachedAreSaid()
    {
        QFETCH(int, spells);
        QFETCH(QString, typed);
        QFETCH(QString, query);
        QFETCH(QString, status);
        Scene h;
        // Names are padded to three digits, e.g. i = 7 gives "Rune 007", so they sort in the order
        // they were added.
        for (int i = 0; i < spells; ++i)
            QVERIFY(h.data.catalogue
                        .addSpell("ALDO", QStringLiteral("Rune %1").arg(i, 3, 10, QChar(u'0')),
                                  rtf("Une rune grav\\'e9e."))
                        .valueOr(0));
        h.show();
        fChercher *s = h.openSearch();
        QVERIFY(s);
        h.type(typed);
        auto *box = s->findChild<QLineEdit *>();
        QVERIFY(box);
        QCOMPARE(box->text(), query);
        QCOMPARE(s->status(), status);
        // The notice stands whole in its place, between the box and the results.
        QLabel *place = nullptr;
        // The notice is found by its text being exactly the expected status.
        for (QLabel *label : s->findChildren<QLabel *>())
            if (label->text() == status)
                place = label;
        QVERIFY(place);
        QVERIFY(place->isVisible());
        const QRect shown = place->contentsRect();
        // The text is measured with word wrap inside the label's own contents; a larger rectangle
        // than the label means part of the notice would be cut off.
        const QRect needed = place->fontMetrics().boundingRect(shown, Qt::TextWordWrap, status);
        QVERIFY2(
            shown.contains(needed),
            qPrintable(
                QStringLiteral("%1 px high for %2 px").arg(shown.height()).arg(needed.height())));
        auto *results = s->findChild<QListWidget *>();
        QVERIFY(results);
        // Y grows downward, so the label must start below the box and end above the results.
        QVERIFY(place->geometry().bottom() < results->geometry().top());
        QVERIFY(place->geometry().top() > box->geometry().bottom());
    }
};

QTEST_MAIN(TestSearchWindow)
#include "tst_search_window.moc"
