// Typing letters in the four lists of the main window: the first item whose name
// begins with them, in the French order, without regard to case or accents.

#include "../support/window_harness.h"

#include <QTest>

using namespace quorv;
using quorv::testing::entryOf;
using quorv::testing::selectedRowOf;
using quorv::testing::textAt;
using quorv::testing::ui;
using quorv::testing::WindowHarness;

namespace
{

const QString Ars = QStringLiteral("ARS MAGICA");
const QString Reve = QStringLiteral("RÊVE DE DRAGON");
const QString Oeil = QStringLiteral("ŒIL DU CYCLOPE");

// Returns the part of the selected row's text before the first tab, or the whole text when it has
// none; "<rien>" stands for no selected row, so a comparison with it checks that nothing is
// selected.
QString textOf(const QListView *list)
{
    const int row = selectedRowOf(list);
    return row >= 0 ? textAt(list, row).section(QLatin1Char('\t'), 0, 0)
                    : QStringLiteral("<rien>");
}

// The main window with its commands, on a catalogue of a few games, spells and characters.
class Scene : public WindowHarness
{
public:
    // Ars gets ten spells, listed out of order, so the expected matches depend on the lists' order
    // and not on the order of insertion. The other games get one spell each, and three characters'
    // names start with an accent, a plain E or a ligature.
    Scene()
    {
        // Keeps the number data.spell returns for each Ars spell, so that ALDO can be given four
        // of them by name.
        QHash<QString, int> num;
        // The literals hold accented letters, so each one is read as UTF-8 before it becomes a
        // spell name.
        for (const char *name : {"Lumière", "éclair", "Éclat", "Armure", "Zèle", "Œil de lynx",
                                 "oeil noir", "Boule de feu", "Boue", "Écran"})
            num[QString::fromUtf8(name)] = data.spell(Ars, QString::fromUtf8(name));
        data.spell(Reve, QStringLiteral("Sommeil"));
        data.spell(Oeil, QStringLiteral("Regard"));
        data.spell(QStringLiteral("ÉPÉES"), QStringLiteral("Lame"));
        // ALDO knows exactly four spells, so his known-spell list LS1 has four rows. Two of them,
        // Écran and Éclat, both start with "éc".
        data.character(QStringLiteral("ALDO"), Ars,
                       {num[QStringLiteral("Zèle")], num[QStringLiteral("Écran")],
                        num[QStringLiteral("Armure")], num[QStringLiteral("Éclat")]});
        data.character(QStringLiteral("ÉLODIE"), Reve);
        data.character(QStringLiteral("ELFE"), Oeil);
        data.character(QStringLiteral("ŒDIPE"), Reve);
        show();
    }

    // Maps a data-row name to a view: "LM0" and "LM1" give the two LM lists, "LS0" gives LS[0],
    // and any other string gives LS[1].
    QListView *list(const QString &which)
    {
        if (which == QLatin1String("LM0"))
            return ui(*window).LM[0];
        if (which == QLatin1String("LM1"))
            return ui(*window).LM[1];
        return ui(*window).LS[which == QLatin1String("LS0") ? 0 : 1];
    }
};

} // namespace

class TestTypeAhead : public QObject
{
    Q_OBJECT
private slots:
    void typedLettersSelectTheFirstMatch_data();
    void typedLettersSelectTheFirstMatch();
    void typingAGameMakesItCurrentAsAClickDoes();
    void typingACharacterMakesItCurrentAsAClickDoes();
    void aPauseOfASecondStartsANewSearch();
    void lettersMatchingNothingKeepTheSelection();
    void keyFoldingToNothingMovesNothing_data();
    void keyFoldingToNothingMovesNothing();
};

void TestTypeAhead::typedLettersSelectTheFirstMatch_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selected");

    // "ecl" matches both éclair and Éclat; éclair comes first because, with accents and case set
    // aside, "ecla-i" sorts before "ecla-t".
    QTest::newRow("spell: no accent typed finds the accented name") << "LS0"
                                                                    << "ecl"
                                                                    << "éclair";
    QTest::newRow("spell: upper case typed") << "LS0"
                                             << "ECLAT"
                                             << "Éclat";
    // Œ is matched as "oe", so both "Œil de lynx" and "oeil noir" match; the first wins because
    // "oeil d" sorts before "oeil n".
    QTest::newRow("spell: oe finds the ligature, first in order") << "LS0"
                                                                  << "oe"
                                                                  << "Œil de lynx";
    QTest::newRow("spell: space is typed too") << "LS0"
                                               << "boule "
                                               << "Boule de feu";
    // "bou" matches Boue, Boule de feu and nothing else; Boue comes first because its fourth
    // letter e sorts before l.
    QTest::newRow("spell: shorter prefix finds the first") << "LS0"
                                                           << "bou"
                                                           << "Boue";
    QTest::newRow("spell: last of the list") << "LS0"
                                             << "z"
                                             << "Zèle";
    QTest::newRow("known spell: accent and case ignored") << "LS1"
                                                          << "ecr"
                                                          << "Écran";
    // In ALDO's four known spells, "EC" matches Éclat and Écran; Éclat is first because l sorts
    // before r.
    QTest::newRow("known spell: first of two") << "LS1"
                                               << "EC"
                                               << "Éclat";
    QTest::newRow("game: accent typed plain") << "LM0"
                                              << "epe"
                                              << "ÉPÉES";
    QTest::newRow("game: ligature") << "LM0"
                                    << "oeil"
                                    << "ŒIL DU CYCLOPE";
    // ELFE comes before ÉLODIE because the third letters f and o decide once the accent on É is
    // set aside.
    QTest::newRow("character: accents ignored, order kept") << "LM1"
                                                            << "el"
                                                            << "ELFE";
    QTest::newRow("character: accented name") << "LM1"
                                              << "elo"
                                              << "ÉLODIE";
}

void TestTypeAhead::typedLettersSelectTheFirstMatch()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    Scene scene;
    // The known-spell list only fills once a character is current; the count of 4 confirms that
    // ALDO's spells are shown before typing starts.
    if (list == QLatin1String("LS1")) {
        scene.click(1, QStringLiteral("ALDO"));
        QCOMPARE(ui(*scene.window).LS[1]->count(), 4);
    }
    // The game-spell list shows the current game's spells, so Ars is made current first; the label
    // check confirms that the click took effect.
    if (list == QLatin1String("LS0")) {
        scene.click(0, Ars);
        QCOMPARE(ui(*scene.window).L[0]->text(), Ars);
    }
    // Command 11 is pressed before the game list is used; gameNamesShowWholeInTheirList checks
    // that LM0 is visible after it.
    if (list == QLatin1String("LM0"))
        scene.window->B_Click(11);
    QListView *target = scene.list(list);
    // The list is given focus, as it would have when a user types into it.
    target->setFocus();
    // keyClicks sends the letters one after another with no pause, so they all fall within one
    // search and add up to the whole prefix.
    QTest::keyClicks(target, typed);
    QCOMPARE(textOf(target), selected);
}

// Typing "rev" selects RÊVE DE DRAGON, and the checks show the same effects a click has: the game
// label names it, and its single spell, Sommeil, fills LS0.
void TestTypeAhead::typingAGameMakesItCurrentAsAClickDoes()
{
    Scene scene;
    scene.window->B_Click(11);
    QListView *games = ui(*scene.window).LM[0];
    games->setFocus();
    QTest::keyClicks(games, QStringLiteral("rev"));
    QCOMPARE(textOf(games), Reve);
    QCOMPARE(ui(*scene.window).L[0]->text(), Reve);
    QCOMPARE(ui(*scene.window).LS[0]->count(), 1);
    QCOMPARE(ui(*scene.window).LS[0]->spellAt(0).name, QStringLiteral("Sommeil"));
}

// ŒDIPE belongs to RÊVE DE DRAGON, so choosing him by typing also makes that game current and
// shows its one spell.
void TestTypeAhead::typingACharacterMakesItCurrentAsAClickDoes()
{
    Scene scene;
    QListView *characters = ui(*scene.window).LM[1];
    characters->setFocus();
    QTest::keyClicks(characters, QStringLiteral("oed"));
    QCOMPARE(textOf(characters), QStringLiteral("ŒDIPE"));
    QCOMPARE(ui(*scene.window).L[1]->text(), QStringLiteral("ŒDIPE"));
    QCOMPARE(ui(*scene.window).L[0]->text(), Reve);
    QCOMPARE(ui(*scene.window).LS[0]->count(), 1);
}

void TestTypeAhead::aPauseOfASecondStartsANewSearch()
{
    Scene scene;
    QListView *characters = ui(*scene.window).LM[1];
    characters->setFocus();
    QTest::keyClicks(characters, QStringLiteral("e"));
    QCOMPARE(textOf(characters), QStringLiteral("ELFE"));
    // 400 ms is under the one-second pause, so "lo" extends "e" into "elo", which matches ÉLODIE
    // and no longer matches ELFE.
    QTest::qWait(400);
    // Within the second: the letters add up.
    QTest::keyClicks(characters, QStringLiteral("lo"));
    QCOMPARE(textOf(characters), QStringLiteral("ÉLODIE"));
    // 1100 ms is over the second, so "a" starts a new search and finds ALDO. Had it been appended,
    // "eloa" would match nothing and ÉLODIE would stay selected.
    QTest::qWait(1100);
    QTest::keyClicks(characters, QStringLiteral("a"));
    QCOMPARE(textOf(characters), QStringLiteral("ALDO"));
    QCOMPARE(ui(*scene.window).L[1]->text(), QStringLiteral("ALDO"));
}

// "al" selects ALDO. "alx" matches no name, so the selection and the character label stay on ALDO,
// and no dialog is raised.
void TestTypeAhead::lettersMatchingNothingKeepTheSelection()
{
    Scene scene;
    QListView *characters = ui(*scene.window).LM[1];
    characters->setFocus();
    QTest::keyClicks(characters, QStringLiteral("al"));
    QCOMPARE(textOf(characters), QStringLiteral("ALDO"));
    QTest::keyClicks(characters, QStringLiteral("x"));
    QCOMPARE(textOf(characters), QStringLiteral("ALDO"));
    QCOMPARE(ui(*scene.window).L[1]->text(), QStringLiteral("ALDO"));
    QVERIFY(scene.dialogs.shown.isEmpty());
}

// Each row types a prefix that selects a name, then pauses, then presses a key that the French
// order ignores. The selection must not move; with nothing typed first, it must stay empty.
void TestTypeAhead::keyFoldingToNothingMovesNothing_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("first");  // typed first, then a pause
    QTest::addColumn<QString>("folded"); // a key whose letters weigh nothing
    QTest::addColumn<QString>("selected");
    QTest::newRow("apostrophe after a character") << "LM1" << "elf" << "'" << "ELFE";
    QTest::newRow("space after a character") << "LM1" << "elf" << " " << "ELFE";
    QTest::newRow("apostrophe after a spell") << "LS0" << "lum" << "'" << "Lumière";
    QTest::newRow("apostrophe after a game") << "LM0" << "rev" << "'" << Reve;
    QTest::newRow("apostrophe with nothing selected") << "LM1" << "" << "'" << "<rien>";
}

// A new search made only of what the French order ignores would match every name
// and jump to the first one.
void TestTypeAhead::keyFoldingToNothingMovesNothing()
{
    QFETCH(QString, list);
    QFETCH(QString, first);
    QFETCH(QString, folded);
    QFETCH(QString, selected);
    Scene scene;
    // Only the game-spell and game lists need something done before they can be used; the
    // character list LM1 is used as the window shows it.
    if (list == QLatin1String("LS0"))
        scene.click(0, Ars);
    if (list == QLatin1String("LM0"))
        scene.window->B_Click(11);
    QListView *target = scene.list(list);
    target->setFocus();
    // The 1100 ms wait, longer than a second, makes the ignored key start a new search instead of
    // extending "elf", "lum" or "rev".
    if (!first.isEmpty()) {
        QTest::keyClicks(target, first);
        QCOMPARE(textOf(target), selected);
        QTest::qWait(1100);
    }
    QTest::keyClicks(target, folded);
    QCOMPARE(textOf(target), selected);
}

QTEST_MAIN(TestTypeAhead)
#include "tst_type_ahead.moc"
