// Two programs on one catalogue: each change committed by one is shown by the other
// within moments, with the user's selection, scroll position and list in front kept.
// Run on a file, and again with the catalogue on the suite's server.
#include "command_scene.h"

#include "commands/live_refresh.h"
#include "main_window_parts.h"
#include "result_testing.h"
#include "search/fchercher.h"
#include "session/session.h"
#include "store/catalogue_watch.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace quorv;
using namespace quorv::testing;

namespace
{

enum class Change {
    SpellAdded,
    SpellRenamed,
    SpellDescribed,
    SpellDeleted,
    CharacterAdded,
    CharacterRenamed,
    CharacterDeleted,
    CharacterTaught,
    GameAdded,
    GameRenamed,
    GameDeleted,
};

// What the window showed, with the lines that change replaced (by their first
// word: "LS0", "L1"…) and those it shows only now, the note, added.
QStringList withChanges(QStringList shown, const QStringList &changed)
{
    // Each changed line is keyed on its whole first word plus a space, so "LS0 Armure/Soins*"
    // gives the key "LS0 " and "L1 " gives "L1 ". Every shown line starting with that key is
    // overwritten. A key that matches nothing, such as "note ", is appended at the end, in the
    // order the changed lines are given. An expected list therefore holds only the lines that
    // differ, and an empty list means the window must end exactly as before.
    for (const QString &line : changed) {
        const QString key = line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
        bool replaced = false;
        for (QString &w : shown)
            if (w.startsWith(key)) {
                w = line;
                replaced = true;
            }
        if (!replaced)
            shown << line;
    }
    return shown;
}

// What the scene's window shows, with the spells' numbers and the characters'
// games left out for readability.
QStringList readable(CommandScene &s)
{
    // Two cuts are made on each line. Each "#" followed by digits goes, so "Soins#12" reads
    // "Soins". Each run of four tabs goes, along with what follows it up to the next '/' or '*'.
    // Stopping there keeps the list separator and the selection star that follow that text.
    QStringList lines = s.shown();
    for (QString &line : lines)
        line.remove(QRegularExpression(QStringLiteral("#\\d+")))
            .remove(QRegularExpression(QStringLiteral("\t\t\t\t[^/*]*")));
    return lines;
}

// Generous: the watch looks four times a second, a server tells at once.
constexpr int Patience = 20000;

// The game list (0) or the character list (1), whichever is in front.
int listInFront(fQUORV &f)
{
    // The probe point is the centre of LM[0]'s geometry, passed to childAt on the window. The loop
    // walks up from the widget found there until it meets LM[0] or LM[1]. Both lists are probed at
    // that one point, so whichever of them is reached is the one in front. If neither is an
    // ancestor of the widget at that point, the result is -1.
    const MainWindowParts parts = ui(f);
    const QPoint centre = parts.LM[0]->geometry().center();
    for (QWidget *w = f.childAt(centre); w; w = w->parentWidget())
        for (int i = 0; i < 2; ++i)
            if (w == parts.LM[i])
                return i;
    return -1;
}

// Each value names a series of commits that the other catalogue makes back to back, with no return
// to the event loop in between. The window may therefore see the whole series in a single read.
enum class Sequence {
    GameRenamedTwice,
    GameRenamedThenSpellDeleted,
    GameRenamedThenNewGameTakesItsName,
    GameRenamedAndBack,
    CharacterRenamedThenTaught,
    CharacterRenamedThenGameRenamedThenSpellAdded,
    SpellAddedThenGameDeleted,
    CharacterRenamedTwiceThenDeleted,
};

} // namespace

// The declarations let QTest::addColumn and QFETCH carry Change and Sequence values in the data
// tables.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Sequence)

class TestLiveRefresh : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot fills the table for the slot of the same name, which QTest then runs once
    // per row.
    void changeMadeElsewhereIsShown_data();
    void changeMadeElsewhereIsShown();
    void changeThroughAnotherWindowIsShown();
    void severalChangesBetweenTwoReads_data();
    void severalChangesBetweenTwoReads();
    void scrollPositionAndListInFrontAreKept();
    void searchResultsFollowChangesMadeElsewhere();
    void searchWindowFollowsItsGame_data();
    void searchWindowFollowsItsGame();
    void ownChangesAreNotReported();
    void lockHeldElsewhereNeverFreezesTheWindow();
    void recordsCopiedElsewhereAreReported_data();
    void recordsCopiedElsewhereAreReported();
    void watchingFollowsTheWindow_data();
    void watchingFollowsTheWindow();
};

// Each row pairs one edit with the lines of readable() it alters. A trailing "*" marks the
// selected entry, so "Soins*" also checks that the selection was kept.
void TestLiveRefresh::changeMadeElsewhereIsShown_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected"); // lines of CommandScene::shown() that change
    // "Mur de glace" sorts between "Boule de feu" and "Soins", and the star stays on "Soins".
    QTest::newRow("spell added to the current game shows in its list, selection kept")
        << Change::SpellAdded
        << QStringList{QStringLiteral("LS0 Armure/Boule de feu/Mur de glace/Soins*")};
    // "Boule de feu" becomes "Souffle" and takes its sorted place after "Soins" in LS0. LS1 holds
    // the same two spells, so both lists change.
    QTest::newRow("spell renamed shows its new name in both lists, selection kept")
        << Change::SpellRenamed
        << QStringList{QStringLiteral("LS0 Armure/Soins*/Souffle"),
                       QStringLiteral("LS1 Soins/Souffle")};
    QTest::newRow("spell description changed leaves the lists as they were")
        << Change::SpellDescribed << QStringList{};
    QTest::newRow("spell deleted leaves both lists")
        << Change::SpellDeleted
        << QStringList{QStringLiteral("LS0 Armure/Soins*"), QStringLiteral("LS1 Soins")};
    QTest::newRow("character added shows in the character list")
        << Change::CharacterAdded << QStringList{QStringLiteral("LM1 ALDO*/BRUNE/CÉLIA/DORIAN")};
    QTest::newRow("current character renamed is followed")
        << Change::CharacterRenamed
        << QStringList{QStringLiteral("L1 ALDRIC"), QStringLiteral("LM1 ALDRIC*/BRUNE/CÉLIA")};
    // The character's label and its spell list empty, the character goes from LM1, and a note line
    // is appended naming the deleted character.
    QTest::newRow("current character deleted is current no more, a note on the wall says so")
        << Change::CharacterDeleted
        << QStringList{QStringLiteral("L1 "),
                       QStringLiteral("note Le personnage «\u00A0ALDO\u00A0» a été supprimé par "
                                      "un autre programme."),
                       QStringLiteral("LM1 BRUNE/CÉLIA"), QStringLiteral("LS1 ")};
    QTest::newRow("current character taught a spell shows it known")
        << Change::CharacterTaught << QStringList{QStringLiteral("LS1 Armure/Boule de feu/Soins")};
    QTest::newRow("game added shows in the game list")
        << Change::GameAdded << QStringList{QStringLiteral("LM0 DRAGONS/FÉES/RÊVE")};
    // The caption and L0 both take the new name. LM0 re-sorts, putting WYVERNES after RÊVE.
    QTest::newRow("current game renamed is followed, its lists kept")
        << Change::GameRenamed
        << QStringList{QStringLiteral("L0 WYVERNES"), QStringLiteral("caption WYVERNES"),
                       QStringLiteral("LM0 RÊVE/WYVERNES")};
    // With no current game the caption falls back to "QUORV". LM1 keeps only CÉLIA, and both spell
    // lists empty.
    QTest::newRow("current game deleted is current no more, a note on the wall says so")
        << Change::GameDeleted
        << QStringList{QStringLiteral("L0 "),
                       QStringLiteral("L1 "),
                       QStringLiteral("caption QUORV"),
                       QStringLiteral("note Le jeu «\u00A0DRAGONS\u00A0» a été supprimé par un "
                                      "autre programme."),
                       QStringLiteral("LM0 RÊVE"),
                       QStringLiteral("LM1 CÉLIA"),
                       QStringLiteral("LS0 "),
                       QStringLiteral("LS1 ")};
}

// The scene shows ALDO with "Soins" selected. A second connection commits one edit, and the test
// waits for the window's refresh. The whole readable() text must then equal the baseline with only
// the expected lines replaced.
void TestLiveRefresh::changeMadeElsewhereIsShown()
{
    QFETCH(Change, change);
    QFETCH(QStringList, expected);

    CommandScene s;
    QVERIFY(s.data.opened);
    // The other program: a catalogue of its own on the same file or database.
    Catalogue other;
    // Opening a separate Catalogue on the scene's location gives a second connection. Its commits
    // count as made by another program.
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    s.selectSpell(QStringLiteral("Soins"));
    // The character list is checked to be in front before the edit, so the same check afterwards
    // proves that it stayed there.
    QCOMPARE(listInFront(f), 1);
    auto *live = f.findChild<LiveRefresh *>();
    QVERIFY(live);
    // The spy is attached before the edit, so a refresh that follows quickly is still counted.
    QSignalSpy refreshed(live, &LiveRefresh::refreshed);

    auto shown = [&s] { return readable(s); };
    // The baseline is taken after the selection, so it already carries the star on "Soins".
    const QStringList before = shown();
    const QString rtf = QStringLiteral("{\\rtf1 x}");
    // Spell numbers are read from s.num by name; the updates and deletes below address spells by
    // number.
    const int soins = s.num.value(QStringLiteral("Soins"));
    const int boule = s.num.value(QStringLiteral("Boule de feu"));
    QString why; // the other program's failure, if any
    // failureOf turns the edit's result into a message, and each case calls done once, so why
    // holds that single edit's failure, if any.
    auto done = [&why](const auto &result) { why = failureOf(result); };
    switch (change) {
    case Change::SpellAdded:
        done(other.addSpell(Dragons, QStringLiteral("Mur de glace"), rtf));
        break;
    case Change::SpellRenamed:
        done(other.updateSpell(boule, Dragons, QStringLiteral("Souffle"), rtf));
        break;
    case Change::SpellDescribed:
        // Name and game stay the same and only the description changes, so the expected list is
        // empty.
        done(other.updateSpell(soins, Dragons, QStringLiteral("Soins"), rtf));
        break;
    case Change::SpellDeleted:
        done(other.deleteSpell(boule));
        break;
    case Change::CharacterAdded:
        done(other.addCharacter(QStringLiteral("DORIAN"), Dragons));
        break;
    case Change::CharacterRenamed:
        done(other.renameCharacter(QStringLiteral("ALDO"), QStringLiteral("ALDRIC")));
        break;
    case Change::CharacterDeleted:
        done(other.deleteCharacter(QStringLiteral("ALDO")));
        break;
    case Change::CharacterTaught:
        // ALDO is given three known spells, which LS1 shows sorted as "Armure/Boule de feu/Soins".
        done(other.setChosen(
            QStringLiteral("ALDO"),
            buildChosenList({boule, soins, s.num.value(QStringLiteral("Armure"))})));
        break;
    case Change::GameAdded:
        done(other.addGame(QStringLiteral("FÉES"), rtf));
        break;
    case Change::GameRenamed:
        done(other.renameGame(Dragons, QStringLiteral("WYVERNES")));
        break;
    case Change::GameDeleted:
        done(other.deleteGame(Dragons));
        break;
    }
    // The edit is checked before waiting, so a failed edit reports its own reason instead of a
    // timeout.
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // QTRY polls the spy while running the event loop for up to Patience milliseconds. The refresh
    // must have happened before the comparison.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    const QStringList want = withChanges(before, expected);
    QCOMPARE(shown(), want);
    // The character list stays in front, and no box interrupted the user.
    QCOMPARE(listInFront(f), 1);
    // QList::value(0) returns a default entry on an empty list, so the message expression is valid
    // even when no dialog was shown.
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
}


// Unlike the single-change rows, each row here is several commits. The expected lines describe
// only the net result.
void TestLiveRefresh::severalChangesBetweenTwoReads_data()
{
    QTest::addColumn<Sequence>("sequence");
    QTest::addColumn<QStringList>("expected"); // the lines of shown() that change
    // Only the last name, DRAKES, may show; the intermediate WYVERNES must not remain anywhere.
    QTest::newRow("game renamed twice: followed to its last name")
        << Sequence::GameRenamedTwice
        << QStringList{QStringLiteral("L0 DRAKES"), QStringLiteral("caption DRAKES"),
                       QStringLiteral("LM0 DRAKES/RÊVE")};
    QTest::newRow("game renamed, then one of its spells deleted")
        << Sequence::GameRenamedThenSpellDeleted
        << QStringList{QStringLiteral("L0 WYVERNES"), QStringLiteral("caption WYVERNES"),
                       QStringLiteral("LM0 RÊVE/WYVERNES"), QStringLiteral("LS0 Armure/Soins*"),
                       QStringLiteral("LS1 Soins")};
    // The window keeps following the renamed game (L0 WYVERNES), while the new game under the old
    // name only joins LM0.
    QTest::newRow("game renamed, then a new game takes its old name")
        << Sequence::GameRenamedThenNewGameTakesItsName
        << QStringList{QStringLiteral("L0 WYVERNES"), QStringLiteral("caption WYVERNES"),
                       QStringLiteral("LM0 DRAGONS/RÊVE/WYVERNES")};
    // The rename and its undo cancel out, so the added spell is the only line that changes.
    QTest::newRow("game renamed and back, then a spell added")
        << Sequence::GameRenamedAndBack
        << QStringList{QStringLiteral("LS0 Armure/Boule de feu/Mur de glace/Soins*")};
    QTest::newRow("character renamed, then taught a spell")
        << Sequence::CharacterRenamedThenTaught
        << QStringList{QStringLiteral("L1 ALDRIC"), QStringLiteral("LM1 ALDRIC*/BRUNE/CÉLIA"),
                       QStringLiteral("LS1 Armure/Boule de feu/Soins")};
    QTest::newRow("character renamed, its game renamed, a spell added there")
        << Sequence::CharacterRenamedThenGameRenamedThenSpellAdded
        << QStringList{QStringLiteral("L0 WYVERNES"),
                       QStringLiteral("L1 ALDRIC"),
                       QStringLiteral("caption WYVERNES"),
                       QStringLiteral("LM0 RÊVE/WYVERNES"),
                       QStringLiteral("LM1 ALDRIC*/BRUNE/CÉLIA"),
                       QStringLiteral("LS0 Armure/Boule de feu/Mur de glace/Soins*")};
    QTest::newRow("spell added, then the game deleted: a note says so")
        << Sequence::SpellAddedThenGameDeleted
        << QStringList{QStringLiteral("L0 "),
                       QStringLiteral("L1 "),
                       QStringLiteral("caption QUORV"),
                       QStringLiteral("note Le jeu «\u00A0DRAGONS\u00A0» a été supprimé par un "
                                      "autre programme."),
                       QStringLiteral("LM0 RÊVE"),
                       QStringLiteral("LM1 CÉLIA"),
                       QStringLiteral("LS0 "),
                       QStringLiteral("LS1 ")};
    // The note names ALDO, the name the window showed, not ALARIC, the name the character had when
    // it was deleted.
    QTest::newRow("character renamed twice, then deleted: a note names it as it was shown")
        << Sequence::CharacterRenamedTwiceThenDeleted
        << QStringList{QStringLiteral("L1 "),
                       QStringLiteral("note Le personnage «\u00A0ALDO\u00A0» a été supprimé par "
                                      "un autre programme."),
                       QStringLiteral("LM1 BRUNE/CÉLIA"), QStringLiteral("LS1 ")};
}

// The flow is the same as changeMadeElsewhereIsShown, except that several commits are made before
// the window next looks.
void TestLiveRefresh::severalChangesBetweenTwoReads()
{
    QFETCH(Sequence, sequence);
    QFETCH(QStringList, expected);

    CommandScene s;
    QVERIFY(s.data.opened);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    s.selectSpell(QStringLiteral("Soins"));
    auto *live = f.findChild<LiveRefresh *>();
    QVERIFY(live);
    QSignalSpy refreshed(live, &LiveRefresh::refreshed);
    auto shown = [&s] { return readable(s); };
    const QStringList before = shown();

    // The changes follow one another with no event in between: the window reads
    // them all at its next look.
    const QString rtf = QStringLiteral("{\\rtf1 x}");
    const int boule = s.num.value(QStringLiteral("Boule de feu"));
    const int soins = s.num.value(QStringLiteral("Soins"));
    const int armure = s.num.value(QStringLiteral("Armure"));
    const QString wyvernes = QStringLiteral("WYVERNES");
    // A list is used because each case makes several calls, and every failure among them is kept.
    QStringList why;
    auto done = [&why](const auto &result) {
        if (const QString w = failureOf(result); !w.isEmpty())
            why << w;
    };
    switch (sequence) {
    case Sequence::GameRenamedTwice:
        done(other.renameGame(Dragons, wyvernes));
        done(other.renameGame(wyvernes, QStringLiteral("DRAKES")));
        break;
    case Sequence::GameRenamedThenSpellDeleted:
        done(other.renameGame(Dragons, wyvernes));
        done(other.deleteSpell(boule));
        break;
    case Sequence::GameRenamedThenNewGameTakesItsName:
        done(other.renameGame(Dragons, wyvernes));
        // Dragons is used here as a game name, so this creates a new game under the name just
        // given up.
        done(other.addGame(Dragons, rtf));
        break;
    case Sequence::GameRenamedAndBack:
        done(other.renameGame(Dragons, wyvernes));
        done(other.renameGame(wyvernes, Dragons));
        done(other.addSpell(Dragons, QStringLiteral("Mur de glace"), rtf));
        break;
    case Sequence::CharacterRenamedThenTaught:
        done(other.renameCharacter(QStringLiteral("ALDO"), QStringLiteral("ALDRIC")));
        // The second edit has to address the character by its new name, ALDRIC.
        done(other.setChosen(QStringLiteral("ALDRIC"), buildChosenList({boule, soins, armure})));
        break;
    case Sequence::CharacterRenamedThenGameRenamedThenSpellAdded:
        done(other.renameCharacter(QStringLiteral("ALDO"), QStringLiteral("ALDRIC")));
        done(other.renameGame(Dragons, wyvernes));
        // The spell is added under the game's new name, WYVERNES.
        done(other.addSpell(wyvernes, QStringLiteral("Mur de glace"), rtf));
        break;
    case Sequence::SpellAddedThenGameDeleted:
        done(other.addSpell(Dragons, QStringLiteral("Mur de glace"), rtf));
        done(other.deleteGame(Dragons));
        break;
    case Sequence::CharacterRenamedTwiceThenDeleted:
        done(other.renameCharacter(QStringLiteral("ALDO"), QStringLiteral("ALDRIC")));
        done(other.renameCharacter(QStringLiteral("ALDRIC"), QStringLiteral("ALARIC")));
        done(other.deleteCharacter(QStringLiteral("ALARIC")));
        break;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why.join(QLatin1Char('\n'))));

    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    // Whatever came in one read or several, the window ends as the catalogue is.
    QTest::qWait(2 * CatalogueWatch::PollMilliseconds);
    const QStringList want = withChanges(before, expected);
    QCOMPARE(shown(), want);
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
}

// Two full windows, each with its own Catalogue, Session and commands, edit the same catalogue.
// Each must show what the other creates without losing its own current game or character.
void TestLiveRefresh::changeThroughAnotherWindowIsShown()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    fQUORV &f = s.showAldo();

    // A second program on the same catalogue, with its own session, window and commands.
    Catalogue otherCatalogue;
    QUORV_VERIFY_OK(otherCatalogue.open(s.data.location));
    ScriptedDialogs otherDialogs;
    ScriptedHelpOpener otherHelp;
    ScriptedPrinter otherPrinter;
    // The scripted dialogs answer input prompts from their inputAnswers queue, so the answer is
    // queued before the click that asks for it.
    Services otherServices{otherCatalogue, otherDialogs, otherHelp, otherPrinter};
    Session otherSession;
    fQUORV other(otherSession, otherHelp);
    installCommands(other, otherServices);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The second window starts on the same game as the first, so a character added there belongs
    // to the game shown here.
    QVERIFY(other.chooseGame(Dragons));
    // Each window's own LiveRefresh is spied on, so that both directions of refresh can be checked
    // at the end.
    QSignalSpy seenThere(other.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);
    QSignalSpy seenHere(f.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);

    // A character made in the other window shows here...
    otherDialogs.inputAnswers.enqueue(QStringLiteral("elouan"));
    // B_Click(3) is expected to raise exactly one prompt, which receives "elouan". The new
    // character then shows in upper case as "ELOUAN".
    other.B_Click(3);
    QVERIFY2(otherDialogs.shown.size() == 1, qPrintable(otherDialogs.shown.value(1).text));
    QTRY_VERIFY_WITH_TIMEOUT(s.names(1).contains(QStringLiteral("ELOUAN")), Patience);
    // The refresh adds the new name without moving this window's current character off ALDO.
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    // ...and a game made here shows there.
    s.dialogs.inputAnswers.enqueue(QStringLiteral("mages"));
    // s.press(0) here consumes the queued "mages", and the other window must list MAGES.
    s.press(0);
    QTRY_VERIFY_WITH_TIMEOUT(
        !ui(other).LM[0]->findItems(QStringLiteral("MAGES"), Qt::MatchExactly).isEmpty(), Patience);
    // The game added here must not change the other window's current game.
    QCOMPARE(other.currentGame(), Dragons);
    QVERIFY(seenHere.count() >= 1);
    QVERIFY(seenThere.count() >= 1);
}

// A list long enough to scroll is scrolled to a selected spell far down. A spell added elsewhere
// must then leave the selection, the scroll position and the list in front exactly as they were.
void TestLiveRefresh::scrollPositionAndListInFrontAreKept()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    // The arg call pads to three digits, for example 7 becomes "Sort 007", so the 300 names also
    // sort in numeric order. They are added through the scene's own catalogue before the window
    // opens.
    for (int i = 0; i < 300; ++i)
        QUORV_VERIFY_OK(s.data.catalogue.addSpell(
            Dragons, QStringLiteral("Sort %1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("{\\rtf1 x}")));
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    // Clicking the game makes the game list the one in front, and that is checked to be kept.
    s.click(0, Dragons); // the game list in front
    QCOMPARE(listInFront(f), 0);
    SpellList *ls = ui(f).LS[0];
    // The entry at index 200 of the game's spells is shown, which must scroll the list; scrolled >
    // 0 confirms it did.
    QVERIFY(f.showSpell(s.data.catalogue.spellsOfGame(Dragons)->value(200).num));
    const int selected = f.selectedSpells(fQUORV::Place::GameSpells).value(0);
    const int scrolled = ls->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QSignalSpy refreshed(f.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);

    // A spell added after the shown ones: nothing moves.
    QUORV_VERIFY_OK(
        other.addSpell(Dragons, QStringLiteral("Zéphyr"), QStringLiteral("{\\rtf1 x}")));
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    // CommandScene::items keeps the "#number" suffix, so the anchored pattern counts exactly one
    // entry for the new spell.
    QVERIFY(CommandScene::items(ls).filter(QRegularExpression(QStringLiteral("^Zéphyr#")))
                .size() == 1);
    QCOMPARE(f.selectedSpells(fQUORV::Place::GameSpells), QList<int>{selected});
    QCOMPARE(ls->verticalScrollBar()->value(), scrolled);
    QCOMPARE(listInFront(f), 0);
}

// The search window, open over the main window, shows what the catalogue holds now:
// spells added or deleted elsewhere appear or go, and the result the user chose
// stays chosen.
void TestLiveRefresh::searchResultsFollowChangesMadeElsewhere()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    // The search window is a child of the main window and is looked up there.
    auto *search = f.findChild<fChercher *>();
    QVERIFY(search);
    QSignalSpy refreshed(f.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);
    // The Result holds the new spell's number, read below through operator*.
    const Result<int> zephyr =
        other.addSpell(Dragons, QStringLiteral("Zéphyr"), QStringLiteral("{\\rtf1 x}"));
    QVERIFY(zephyr);
    // The main window's refresh is awaited before the search is opened.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);

    search->open(f.currentGame());
    // The query "zeph" is expected to find "Zéphyr", so the search here disregards both case and
    // the accent.
    search->setQuery(QStringLiteral("zeph"));
    QCOMPARE(search->shownSpells(), QList<int>{*zephyr});
    QCOMPARE(search->currentSpell(), *zephyr);

    // A spell added before it in the order: it shows, the chosen one stays chosen.
    refreshed.clear();
    // "Zénith zéphyrien" also matches "zeph" and sorts before "Zéphyr" ("n" comes before "p"). It
    // is inserted ahead of the chosen result, which must stay chosen and move to the back.
    QUORV_VERIFY_OK(
        other.addSpell(Dragons, QStringLiteral("Zénith zéphyrien"), QStringLiteral("{\\rtf1 x}")));
    QTRY_VERIFY_WITH_TIMEOUT(search->shownSpells().size() == 2, Patience);
    QCOMPARE(search->shownSpells().back(), *zephyr);
    QCOMPARE(search->currentSpell(), *zephyr);
    QCOMPARE(search->status(), QStringLiteral("2 sorts trouvés"));

    // The chosen one deleted elsewhere: it goes, the other is chosen.
    QUORV_VERIFY_OK(other.deleteSpell(*zephyr));
    QTRY_VERIFY_WITH_TIMEOUT(search->shownSpells().size() == 1, Patience);
    QVERIFY(search->currentSpell() != *zephyr);
    // Once the chosen result is gone, the remaining one, now first, becomes the current one.
    QCOMPARE(search->currentSpell(), search->shownSpells().front());

    // A closed window is not searched again.
    search->close();
    refreshed.clear();
    QUORV_VERIFY_OK(
        other.addSpell(Dragons, QStringLiteral("Zéphyra"), QStringLiteral("{\\rtf1 x}")));
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    QCOMPARE(search->shownSpells().size(), 1);
}

// The game the search window was opened with, renamed elsewhere, is searched under
// its new name; deleted, the window searches every game, as no game is current.
void TestLiveRefresh::searchWindowFollowsItsGame_data()
{
    // The game and status columns give what the search window should report after its game is
    // renamed or deleted.
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("status");
    QTest::newRow("renamed: its new name") << false << "WYVERNES"
                                           << "1 sort trouvé";
    // "Soins" belonged only to the deleted game, so searching every game finds nothing.
    QTest::newRow("deleted: every game") << true << ""
                                         << "Aucun sort trouvé";
}

void TestLiveRefresh::searchWindowFollowsItsGame()
{
    QFETCH(bool, deleted);
    QFETCH(QString, game);
    QFETCH(QString, status);
    CommandScene s;
    QVERIFY(s.data.opened);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    auto *search = f.findChild<fChercher *>();
    QVERIFY(search);
    // The search opens on the window's current game, whose name game() returns before any change.
    search->open(f.currentGame());
    search->setQuery(QStringLiteral("soins"));
    QCOMPARE(search->game(), Dragons);
    QCOMPARE(search->shownSpells(), QList<int>{s.num.value(QStringLiteral("Soins"))});

    QSignalSpy refreshed(f.findChild<LiveRefresh *>(), &LiveRefresh::refreshed);
    if (deleted)
        QUORV_VERIFY_OK(other.deleteGame(Dragons));
    else
        QUORV_VERIFY_OK(other.renameGame(Dragons, QStringLiteral("WYVERNES")));
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, Patience);
    QCOMPARE(search->game(), game);
    QCOMPARE(search->allGames(), deleted);
    QCOMPARE(search->status(), status);
}

// A watch built straight on the scene's catalogue stays silent for that catalogue's own commits.
// It reports those made by another connection, read from the journal. A raw edit that leaves no
// journal row is reported as Everything.
void TestLiveRefresh::ownChangesAreNotReported()
{
    CommandScene s;
    QVERIFY(s.data.opened);
    // A healthy connection is not taken for a lost one.
    QVERIFY(!s.data.catalogue.connectionBroken());
    // The watch is created without a window, so its changed signal is observed directly.
    CatalogueWatch watch(s.data.catalogue);
    QSignalSpy changed(&watch, &CatalogueWatch::changed);
    watch.start();
    // The commit goes through the watched catalogue itself, so the watch must stay silent.
    QUORV_VERIFY_OK(s.data.catalogue.addCharacter(QStringLiteral("DORIAN"), Dragons));
    // Several looks at the counter, or the server's time to tell.
    QTest::qWait(4 * CatalogueWatch::PollMilliseconds);
    QCOMPARE(changed.count(), 0);

    // While one from another connection is.
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    // Deleting DORIAN through another connection must produce exactly one Character change that
    // carries the name.
    QUORV_VERIFY_OK(other.deleteCharacter(QStringLiteral("DORIAN")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, Patience);
    // The journal tells what changed, on a file as on a server.
    const auto changes = changed.first().first().value<QList<CatalogueChange>>();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(int(changes.first().what), int(CatalogueChange::What::Character));
    QCOMPARE(changes.first().name, QStringLiteral("DORIAN"));

    // A change that writes no journal row (an earlier version, a hand-made edit)
    // is read as "everything may have changed".
    changed.clear();
    QSqlQuery edit(other.database());
    // Raw SQL bypasses the Catalogue methods, so no journal row describes this edit.
    QVERIFY(edit.exec(QStringLiteral("UPDATE Personnages SET Choisis = '' WHERE Perso = 'ALDO'")));
    // On a server the watch hears of commits through notifications on quorv_catalogue, so the test
    // sends one itself. Even so, the change must be read as Everything.
    if (other.isServer())
        QVERIFY(edit.exec(QStringLiteral("NOTIFY quorv_catalogue, 'P\tALDO\t'")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, Patience);
    const auto unknown = changed.first().first().value<QList<CatalogueChange>>();
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(int(unknown.first().what), int(CatalogueChange::What::Everything));
}

// Another program holds the file's lock for seconds (a long import, an index
// build): the window's loop goes on turning, and the change shows once committed.
void TestLiveRefresh::lockHeldElsewhereNeverFreezesTheWindow()
{
    // The test relies on the file's own lock, so it is skipped when the catalogue is on the
    // server.
    if (onServer())
        QSKIP("a file's lock");
    CommandScene s;
    QVERIFY(s.data.opened);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    fQUORV &f = s.showAldo();
    // ALDO starts with two known spells; clearing his chosen list below should empty LS1.
    QCOMPARE(CommandScene::items(ui(f).LS[1]).size(), 2);
    auto *live = f.findChild<LiveRefresh *>();
    QVERIFY(live);
    QSignalSpy refreshed(live, &LiveRefresh::refreshed);

    QSqlQuery edit(other.database());
    // The uncommitted update stays invisible to the window until COMMIT, and the lock is held all
    // that time.
    QVERIFY(edit.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    QVERIFY(edit.exec(QStringLiteral("UPDATE Personnages SET Choisis = '' WHERE Perso = 'ALDO'")));
    // The longest the loop went without a tick of a 10 ms timer, over three seconds
    // of the lock (a poll that waited for its turn would stop it for all of them).
    QElapsedTimer clock;
    clock.start();
    // The timer's lambda records the largest gap between consecutive ticks. A poll that blocked on
    // the lock would appear as one long gap.
    qint64 last = 0, longest = 0;
    QTimer ticking;
    ticking.setInterval(10);
    connect(&ticking, &QTimer::timeout, &ticking, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticking.start();
    // qWait keeps processing events for three seconds, so both the ticks and the watch's polls run
    // during the lock.
    QTest::qWait(3000);
    ticking.stop();
    QVERIFY2(longest < 1500, qPrintable(QStringLiteral("the loop stood still %1 ms").arg(longest)));
    // Nothing is committed yet, so no refresh may have happened.
    QCOMPARE(refreshed.count(), 0);

    QVERIFY(edit.exec(QStringLiteral("COMMIT")));
    // After COMMIT the cleared chosen list reaches the window, and ALDO's spell list empties.
    QTRY_VERIFY_WITH_TIMEOUT(CommandScene::items(ui(f).LS[1]).isEmpty(), Patience);
}

void TestLiveRefresh::recordsCopiedElsewhereAreReported_data()
{
    // In kind, 0 is a character record, 1 a single numbered spell and 2 a batch of numbered
    // spells, matching the switch below.
    QTest::addColumn<int>("kind");
    QTest::newRow("a character with its known spells, as a game import writes it") << 0;
    QTest::newRow("spells under their numbers, one at a time") << 1;
    QTest::newRow("spells under their numbers, a batch at once") << 2;
}

void TestLiveRefresh::recordsCopiedElsewhereAreReported()
{
    QFETCH(int, kind);
    CommandScene s;
    QVERIFY(s.data.opened);
    CatalogueWatch watch(s.data.catalogue);
    QSignalSpy changed(&watch, &CatalogueWatch::changed);
    watch.start();

    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    const QString rtf = QStringLiteral("{\\rtf1 x}");
    switch (kind) {
    case 0:
        // A character written as a whole record, with its known spells, must be reported as a
        // Character change named DORIAN.
        QUORV_VERIFY_OK(
            other.addCharacterRecord({QStringLiteral("DORIAN"), Dragons,
                                      buildChosenList({s.num.value(QStringLiteral("Soins"))})}));
        break;
    case 1:
        QUORV_VERIFY_OK(
            other.addNumberedSpell({9001, QStringLiteral("FÉES"), QStringLiteral("Lueur"), rtf}));
        break;
    default:
        QUORV_VERIFY_OK(
            other.addNumberedSpells({{9001, QStringLiteral("FÉES"), QStringLiteral("Lueur"), rtf},
                                     {9002, Dragons, QStringLiteral("Mur de glace"), rtf}}));
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, Patience);
    const auto changes = changed.first().first().value<QList<CatalogueChange>>();
    QVERIFY(!changes.isEmpty());
    // Every change in the list must have the kind's expected type, however many changes a batch
    // produces.
    for (const CatalogueChange &change : changes)
        QCOMPARE(int(change.what), kind == 0 ? int(CatalogueChange::What::Character)
                                             : int(CatalogueChange::What::Spells));
    // A batch names the games of its spells, or none.
    if (kind < 2) {
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().name,
                 kind == 0 ? QStringLiteral("DORIAN") : QStringLiteral("FÉES"));
    }
}

void TestLiveRefresh::watchingFollowsTheWindow_data()
{
    // false hides the window and true minimises it; either way the watch must stop.
    QTest::addColumn<bool>("minimised"); // else: hidden
    QTest::newRow("hidden window watches nothing, then shows what changed meanwhile") << false;
    QTest::newRow("minimised window watches nothing, then shows what changed meanwhile") << true;
}

void TestLiveRefresh::watchingFollowsTheWindow()
{
    QFETCH(bool, minimised);
    CommandScene s;
    QVERIFY(s.data.opened);
    fQUORV &f = s.showAldo();
    auto *live = f.findChild<LiveRefresh *>();
    QVERIFY(live);
    // Watching may start only after the window is shown, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(live->isWatching(), Patience);

    if (minimised)
        f.showMinimized();
    else
        f.hide();
    QTRY_VERIFY_WITH_TIMEOUT(!live->isWatching(), Patience);
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    // The character is added while the window is not watching, so only the catch-up on showing can
    // reveal it.
    QUORV_VERIFY_OK(other.addCharacter(QStringLiteral("DORIAN"), Dragons));

    f.showNormal();
    // Showing the window again resumes watching and brings in DORIAN, and the current character
    // stays ALDO.
    QTRY_VERIFY_WITH_TIMEOUT(live->isWatching(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(s.names(1).contains(QStringLiteral("DORIAN")), Patience);
    QCOMPARE(f.currentCharacter(), QStringLiteral("ALDO"));
    QVERIFY2(s.dialogs.shown.isEmpty(), qPrintable(s.dialogs.shown.value(0).text));
}

// QTEST_MAIN supplies main, which runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLiveRefresh)
#include "tst_live_refresh.moc"
