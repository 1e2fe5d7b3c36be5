// Creating, renaming and deleting games, characters and spells through the main
// window's buttons, answered by scripted boxes, checked in the window and in the
// catalogue file.

#include "scripted_doubles.h"
#include "command_scene.h"

#include <QTest>

using namespace quorv;
using namespace quorv::testing;

namespace
{

using Kind = ScriptedDialogs::Kind;

// Brings the scene to a state: "" nothing chosen, "game" DRAGONS current,
// "character" ALDO current (and so DRAGONS).
void reach(CommandScene &s, const QString &state)
{
    // Any other state, including "", clicks nothing. Clicking ALDO alone also makes DRAGONS
    // current.
    if (state == QLatin1String("game"))
        s.click(0, Dragons);
    else if (state == QLatin1String("character"))
        s.click(1, QStringLiteral("ALDO"));
}

// A name of 20 copies of c, exactly the limit the length checks allow.
QString twenty(QChar c)
{
    return QString(20, c);
}

// Each line of records with the game's name replaced in the Jeu field.
QStringList renamedGame(QStringList lines, const QString &from, const QString &to)
{
    // Matching the name between two bars replaces it only as a whole field. For example, "sort
    // 7|DRAGONS|Soins" becomes "sort 7|WYVERNES|Soins", while a name that only contains DRAGONS is
    // left as it is.
    for (QString &line : lines)
        line.replace(QLatin1Char('|') + from + QLatin1Char('|'),
                     QLatin1Char('|') + to + QLatin1Char('|'));
    return lines;
}

// Records are compared after sorting, because a rename may return them in another order.
QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Types answer in the input box of button. A refused answer must bring one error box
// and leave the file and the window as they were before; an accepted one no box.
void typeName(CommandScene &s, int button, const QString &answer, bool refused,
              const QString &errorText, const QString &errorTitle,
              const CommandScene::State &before)
{
    // The answer must be queued before the press, because the scripted input box takes its answer
    // from the queue while the command runs.
    s.dialogs.inputAnswers.enqueue(answer);
    s.press(button);
    // The first box must be the input box; removing it leaves only what followed in the shown
    // list.
    QCOMPARE(s.dialogs.shown.takeFirst().kind, Kind::Input);
    if (!refused) {
        QVERIFY(s.dialogs.shown.isEmpty());
        return;
    }
    // Stops after a failed box check, so that the state comparison does not add more failures on
    // top of it.
    s.expectOnlyBox(Kind::Error, errorText, errorTitle);
    if (QTest::currentTestFailed())
        return;
    s.expectUnchanged(before);
}

// Answers the question of button Oui or Non. The question must be the one box; Non
// must leave the file and the window as they were before.
void answerQuestion(CommandScene &s, int button, bool yes, const QString &text,
                    const QString &title, const CommandScene::State &before)
{
    // Queued before the press, so the question the command asks gets this answer.
    s.dialogs.questionAnswers.enqueue(yes);
    s.press(button);
    s.expectOnlyBox(Kind::Question, text, title);
    // After Oui the change has been made, so the caller checks the result itself.
    if (QTest::currentTestFailed() || yes)
        return;
    s.expectUnchanged(before);
}

} // namespace

// Each test builds its own CommandScene, so no state is carried from one row to the next.
class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void nothingToWorkOn_data();
    void nothingToWorkOn();
    void cancelledOrEmptyAnswer_data();
    void cancelledOrEmptyAnswer();
    void newName_data();
    void newName();
    void newGameHasItsPlaceholder();
    void lastSpellDeleted();
    void rename_data();
    void rename();
    void deleteGame_data();
    void deleteGame();
    void deleteCharacter_data();
    void deleteCharacter();
    void deleteSpell_data();
    void deleteSpell();
    void deleteSpellWithEmptyName();
    void apostrophesThroughEveryCommand();
};

// Each row pairs a reached state with a button that has nothing to work on in it; the command must
// show only the warning.
void TestCommands::nothingToWorkOn_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("new character without a current game")
        << "" << 3 << "Choisissez un jeu pour le nouveau Perso."
        << "Nouveau Perso";
    QTest::newRow("rename game without a current game")
        << "" << 1 << "Choisissez un Jeu à modifier."
        << "Modification Jeu";
    QTest::newRow("rename character without a current character")
        << "game" << 4 << "Choisissez un Perso à modifier."
        << "Modification Perso";
    QTest::newRow("delete game without a current game")
        << "" << 2 << "Choisissez un Jeu à supprimer."
        << "Suppression Jeu";
    QTest::newRow("delete character without a current character")
        << "game" << 5 << "Choisissez un Perso à supprimer."
        << "Suppression Perso";
    // Spell deletion gives the same warning whether no game is current or no spell is selected in
    // one.
    QTest::newRow("delete spell without a current game")
        << "" << 8 << "Choisissez un Sort à supprimer."
        << "Suppression Sort";
    QTest::newRow("delete spell with none selected")
        << "game" << 8 << "Choisissez un Sort à supprimer."
        << "Suppression Sort";
    QTest::newRow("delete spell with none selected, a character current")
        << "character" << 8 << "Choisissez un Sort à supprimer."
        << "Suppression Sort";
}

void TestCommands::nothingToWorkOn()
{
    QFETCH(QString, state);
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(QString, title);
    CommandScene s;
    s.show();
    reach(s, state);
    const CommandScene::State before = s.state();
    // Answers are queued anyway, so a command that wrongly went on to ask would get an answer and
    // reach a state that the checks below catch.
    s.dialogs.inputAnswers.enqueue(QStringLiteral("ORCS"));
    s.dialogs.questionAnswers.enqueue(true);
    s.press(button);
    // A warning and nothing else: no input box, no question.
    s.expectOnlyBox(Kind::Warning, text, title);
    if (QTest::currentTestFailed())
        return;
    s.expectUnchanged(before);
}

void TestCommands::cancelledOrEmptyAnswer_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("button");
    // Cancelled rows queue no answer for the input box; the other rows queue an empty string.
    QTest::addColumn<bool>("cancelled"); // else an empty answer is confirmed
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    // Rename boxes are filled in with the current name; boxes for new names start empty.
    QTest::addColumn<QString>("defaultAnswer");
    const QString newGame = FiveBreaks + "Entrez le nom du nouveau Jeu" + Nbsp + ":";
    const QString newCharacter =
        FiveBreaks + "Entrez le nom du nouveau Perso de DRAGONS" + Nbsp + ":";
    const QString renameGame = FiveBreaks + "Entrez le nouveau nom du jeu DRAGONS" + Nbsp + ":";
    const QString renameCharacter = FiveBreaks + "Entrez le nouveau nom du perso ALDO" + Nbsp + ":";
    QTest::newRow("new game cancelled") << "" << 0 << true << newGame << "Nouveau Jeu"
                                        << "";
    QTest::newRow("new game with an empty answer")
        << "character" << 0 << false << newGame << "Nouveau Jeu"
        << "";
    QTest::newRow("new character cancelled")
        << "game" << 3 << true << newCharacter << "Nouveau Perso de DRAGONS"
        << "";
    QTest::newRow("new character with an empty answer")
        << "character" << 3 << false << newCharacter << "Nouveau Perso de DRAGONS"
        << "";
    QTest::newRow("game rename cancelled")
        << "game" << 1 << true << renameGame << "Modification Jeu"
        << "DRAGONS";
    QTest::newRow("game rename with an empty answer")
        << "character" << 1 << false << renameGame << "Modification Jeu"
        << "DRAGONS";
    QTest::newRow("character rename cancelled")
        << "character" << 4 << true << renameCharacter << "Modification Perso"
        << "ALDO";
    QTest::newRow("character rename with an empty answer")
        << "character" << 4 << false << renameCharacter << "Modification Perso"
        << "ALDO";
}

void TestCommands::cancelledOrEmptyAnswer()
{
    QFETCH(QString, state);
    QFETCH(int, button);
    QFETCH(bool, cancelled);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QString, defaultAnswer);
    CommandScene s;
    s.show();
    reach(s, state);
    const CommandScene::State before = s.state();
    // With nothing queued, the scripted input box ends as a cancel.
    if (!cancelled)
        s.dialogs.inputAnswers.enqueue(QLatin1String(""));
    s.press(button);
    const ScriptedDialogs::Box box = s.onlyBox();
    QCOMPARE(box.kind, Kind::Input);
    QCOMPARE(box.text, prompt);
    QCOMPARE(box.title, title);
    // The text the box is filled in with: empty for a new name, the current name for a rename.
    QCOMPARE(box.defaultText, defaultAnswer);
    // Both a cancel and an empty answer must leave the file and the window unchanged.
    s.expectUnchanged(before);
}

void TestCommands::newName_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    // Errors about the name itself have the title Quorv; a name that already exists is refused
    // under the command's own title.
    QTest::addColumn<QString>("stored"); // empty: refused with the error below
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("errorTitle");
    const QString gameTooLong = "Le nom du Jeu est trop long (20 caractères max).";
    const QString characterTooLong =
        "Le nom du Perso de DRAGONS est trop long (20 caractères max).";
    QTest::newRow("game in lower case is stored in upper case") << 0 << "wyvernes"
                                                                << "WYVERNES"
                                                                << ""
                                                                << "";
    QTest::newRow("game with accents is upper-cased") << 0 << "épée"
                                                      << "ÉPÉE"
                                                      << ""
                                                      << "";
    QTest::newRow("game with an apostrophe") << 0 << "l'épée"
                                             << "L'ÉPÉE"
                                             << ""
                                             << "";
    QTest::newRow("game of 20 characters") << 0 << "abcdefghijklmnopqrst"
                                           << "ABCDEFGHIJKLMNOPQRST"
                                           << ""
                                           << "";
    QTest::newRow("game of 20 accented characters") << 0 << twenty(u'é') << twenty(u'É') << ""
                                                    << "";
    // Each 𝔄 takes two UTF-16 units, so the QString holds 40 units, yet the name is accepted,
    // while 21 plain letters are refused. The limit counts characters, not code units.
    QTest::newRow("game of 20 characters outside the basic plane")
        << 0 << QStringLiteral("𝔄").repeated(20) << QStringLiteral("𝔄").repeated(20) << ""
        << "";
    QTest::newRow("game of 21 characters is refused") << 0 << "abcdefghijklmnopqrstu"
                                                      << "" << gameTooLong << "Quorv";
    // Names are not trimmed; only the letters are upper-cased.
    QTest::newRow("game keeps its leading and trailing spaces") << 0 << "  orcs  "
                                                                << "  ORCS  "
                                                                << ""
                                                                << "";
    // One space, 19 letters and one space make 21 characters, so this name is refused.
    QTest::newRow("spaces count toward the 20 characters") << 0 << " abcdefghijklmnopqrs "
                                                           << "" << gameTooLong << "Quorv";
    // A name of spaces only is not an empty answer, so it is stored.
    QTest::newRow("game named by spaces only") << 0 << "   "
                                               << "   "
                                               << ""
                                               << "";
    // The answer is upper-cased before the duplicate check, so "dragons" meets the existing
    // DRAGONS.
    QTest::newRow("existing game typed in lower case") << 0 << "dragons"
                                                       << ""
                                                       << "Ce Jeu existe déjà."
                                                       << "Nouveau Jeu";
    QTest::newRow("existing game with accents typed in lower case") << 0 << "rêve"
                                                                    << ""
                                                                    << "Ce Jeu existe déjà."
                                                                    << "Nouveau Jeu";
    QTest::newRow("game with a tab is refused")
        << 0 << "orcs\tnoirs" << "" << "Le nom du Jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("game with a line break is refused")
        << 0 << "orcs\nnoirs" << "" << "Le nom du Jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("game with a carriage return is refused")
        << 0 << "orcs\r" << "" << "Le nom du Jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    // U+2028 is refused along with tab, line feed and carriage return.
    QTest::newRow("game with a Unicode line separator is refused")
        << 0 << QStringLiteral("orcs\u2028noirs") << "" << "Le nom du Jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    // Markup gets no special treatment: it is stored as typed and upper-cased.
    QTest::newRow("game that looks like markup is stored as typed")
        << 0 << "<b>orcs" << "<B>ORCS" << "" << "";
    QTest::newRow("character with a tab is refused")
        << 3 << "zoé\tla" << "" << "Le nom du Perso de DRAGONS ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("character with an escape character is refused")
        << 3 << "zo\x1b" << "" << "Le nom du Perso de DRAGONS ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("character in lower case is stored in upper case") << 3 << "zoé"
                                                                     << "ZOÉ"
                                                                     << ""
                                                                     << "";
    QTest::newRow("character with an apostrophe") << 3 << "d'artagnan"
                                                  << "D'ARTAGNAN"
                                                  << ""
                                                  << "";
    QTest::newRow("character of 20 characters") << 3 << "abcdefghijklmnopqrst"
                                                << "ABCDEFGHIJKLMNOPQRST"
                                                << ""
                                                << "";
    QTest::newRow("character of 21 characters is refused") << 3 << "abcdefghijklmnopqrstu"
                                                           << "" << characterTooLong << "Quorv";
    QTest::newRow("character keeps its spaces") << 3 << " zoé "
                                                << " ZOÉ "
                                                << ""
                                                << "";
    QTest::newRow("existing character typed in another case") << 3 << "Aldo"
                                                              << ""
                                                              << "Ce Perso de DRAGONS existe déjà."
                                                              << "Nouveau Perso de DRAGONS";
    // CÉLIA belongs to RÊVE, yet the name is refused: character names must be unique across all
    // games, while the message still names the current game.
    QTest::newRow("character of another game: the message names the current game")
        << 3 << "célia"
        << ""
        << "Ce Perso de DRAGONS existe déjà."
        << "Nouveau Perso de DRAGONS";
}

void TestCommands::newName()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, errorText);
    QFETCH(QString, errorTitle);
    CommandScene s;
    fQUORV &f = s.showAldo();
    const CommandScene::State before = s.state();
    const QStringList gamesBefore = s.names(0);
    const QStringList charactersBefore = s.names(1);
    const QStringList spells = CommandScene::items(ui(f).LS[0]);
    const QStringList known = CommandScene::items(ui(f).LS[1]);
    // An empty stored value marks a refused row, so typeName expects the error box and no change.
    typeName(s, button, answer, stored.isEmpty(), errorText, errorTitle, before);
    if (QTest::currentTestFailed() || stored.isEmpty())
        return;

    // Removing each old line once leaves only the lines the command added.
    QStringList added = s.records();
    for (const QString &line : before.records)
        added.removeOne(line);
    // A new game has no record of its own; it exists through one spell named <vide>, whose record
    // ends with the new name and that placeholder.
    if (button == 0) {
        // One placeholder spell carries the new game.
        QCOMPARE(added.size(), 1);
        QVERIFY2(added[0].endsWith(QLatin1Char('|') + stored + QStringLiteral("|<vide>")),
                 qPrintable(added[0]));
        // The refilled game list must match the catalogue's games exactly.
        QCOMPARE(s.names(0), s.data.catalogue.games());
        QVERIFY(s.names(0).contains(stored));
        QCOMPARE(s.names(0).size(), gamesBefore.size() + 1);
        QCOMPARE(s.names(1), charactersBefore);
    } else {
        // One record is added for the new character: it belongs to DRAGONS and knows no spell yet.
        QCOMPARE(added,
                 QStringList{QStringLiteral("perso ") + stored + QStringLiteral("|DRAGONS|")});
        QVERIFY(s.names(1).contains(stored));
        QCOMPARE(s.names(1).size(), charactersBefore.size() + 1);
        QCOMPARE(s.names(0), gamesBefore);
    }
    // The refilled list has no selection; the new name is not made current.
    QVERIFY(!ui(f).LM[button == 0 ? 0 : 1]->selectedItem());
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    QCOMPARE(CommandScene::items(ui(f).LS[0]), spells);
    QCOMPARE(CommandScene::items(ui(f).LS[1]), known);
}

// Checks the placeholder spell a new game gets: its description is the RTF the sheet box writes
// for "<vide>".
void TestCommands::newGameHasItsPlaceholder()
{
    CommandScene s;
    fQUORV &f = s.show();
    // What the sheet box writes for "<vide>" with its formatting of the moment.
    ui(f).R->setText(QStringLiteral("<vide>"));
    const QString expected = ui(f).R->TextRTF();
    // A sheet is shown: the box stays shown and is left empty.
    ui(f).R->setText(QStringLiteral("Feuille de ALDO"));
    ui(f).R->show();
    s.dialogs.inputAnswers.enqueue(QStringLiteral("l'épée"));
    s.press(0);
    QVERIFY(ui(f).R->isVisible());
    QCOMPARE(ui(f).R->Text(), QString());

    // Clicking the new game lists just its placeholder spell.
    s.click(0, QStringLiteral("L'ÉPÉE"));
    QCOMPARE(ui(f).LS[0]->count(), 1);
    QCOMPARE(ui(f).LS[0]->spellAt(0).name, QStringLiteral("<vide>"));
    // The placeholder is read back from the catalogue by the number the list shows.
    const std::optional<Spell> placeholder =
        *s.data.catalogue.spell(ui(f).LS[0]->spellAt(0).num);
    QVERIFY(placeholder);
    QCOMPARE(placeholder->game, QStringLiteral("L'ÉPÉE"));
    QCOMPARE(placeholder->name, QStringLiteral("<vide>"));
    // The stored description is the RTF captured above, not the plain word.
    QCOMPARE(placeholder->description, expected);
    QVERIFY(placeholder->description.startsWith(QStringLiteral("{\\rtf1")));
}

void TestCommands::lastSpellDeleted()
{
    // The game stays current and listed until the game list is next refilled; then
    // it is gone, while its characters stay listed with its name. Creating it again
    // gives them back a game.
    CommandScene s;
    fQUORV &f = s.showAldo();
    // Each spell is selected before its deletion, and one Oui is queued for each of the three
    // questions.
    for (const QString &spell :
         {QStringLiteral("Armure"), QStringLiteral("Boule de feu"), QStringLiteral("Soins")}) {
        s.selectSpell(spell);
        s.dialogs.questionAnswers.enqueue(true);
        s.press(8);
    }
    QCOMPARE(ui(f).LS[0]->count(), 0);
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    // The game list has not been refilled yet, so DRAGONS is still listed even though no spell
    // carries it.
    QCOMPARE(s.names(0), (QStringList{Dragons, Reve}));

    // A new game refills the list: DRAGONS drops out and ORCS comes in.
    s.dialogs.inputAnswers.enqueue(QStringLiteral("orcs"));
    s.press(0);
    QCOMPARE(s.names(0), (QStringList{QStringLiteral("ORCS"), Reve}));
    QStringList characters;
    // An entry is the name, four tabs and the game, so ALDO and BRUNE still show DRAGONS.
    for (int i = 0; i < ui(f).LM[1]->count(); ++i)
        characters << entryOf(ui(f).LM[1]->item(i));
    QCOMPARE(characters, (QStringList{QStringLiteral("ALDO\t\t\t\tDRAGONS"),
                                      QStringLiteral("BRUNE\t\t\t\tDRAGONS"),
                                      QStringLiteral("CÉLIA\t\t\t\tRÊVE")}));

    // Recreating DRAGONS gives it a placeholder spell, so the game is listed again.
    s.dialogs.inputAnswers.enqueue(QStringLiteral("dragons"));
    s.press(0);
    QCOMPARE(s.names(0), (QStringList{Dragons, QStringLiteral("ORCS"), Reve}));
    s.dialogs.shown.clear();
    // DRAGONS is still the current game: choose another before its character.
    s.click(0, QStringLiteral("ORCS"));
    s.click(1, QStringLiteral("BRUNE"));
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(CommandScene::items(ui(f).LS[0]).size(), 1);
    QVERIFY(ui(f).LS[0]->spellAt(0).name == QStringLiteral("<vide>"));
    // None of the clicks showed a box.
    QVERIFY(s.dialogs.shown.isEmpty());
}

void TestCommands::rename_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("newName"); // empty: refused with the error below
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("errorTitle");
    QTest::newRow("game in lower case") << 1 << "wyvernes"
                                        << "WYVERNES"
                                        << ""
                                        << "";
    QTest::newRow("game with an apostrophe") << 1 << "l'antre"
                                             << "L'ANTRE"
                                             << ""
                                             << "";
    // Confirming the name the box was filled in with is accepted, and each record is written back
    // the same.
    QTest::newRow("game's default answer confirmed") << 1 << "DRAGONS"
                                                     << "DRAGONS"
                                                     << ""
                                                     << "";
    QTest::newRow("game of 20 characters") << 1 << "abcdefghijklmnopqrst"
                                           << "ABCDEFGHIJKLMNOPQRST"
                                           << ""
                                           << "";
    QTest::newRow("game of 21 characters is refused")
        << 1 << "abcdefghijklmnopqrstu"
        << ""
        << "Le nouveau nom du jeu est trop long (20 caractères max)."
        << "Quorv";
    QTest::newRow("game keeps its spaces") << 1 << " dragons "
                                           << " DRAGONS "
                                           << ""
                                           << "";
    // Unlike a new game, a rename may take an existing game's name; the two games then become one.
    QTest::newRow("game renamed as another game joins it") << 1 << "rêve"
                                                           << "RÊVE"
                                                           << ""
                                                           << "";
    QTest::newRow("game renamed with a line break is refused")
        << 1 << "dra\ngons" << "" << "Le nouveau nom du jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("game renamed with a tab is refused")
        << 1 << "\tdragons" << "" << "Le nouveau nom du jeu ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("character in lower case") << 4 << "aldo le sage"
                                             << "ALDO LE SAGE"
                                             << ""
                                             << "";
    QTest::newRow("character with an apostrophe") << 4 << "d'aldo"
                                                  << "D'ALDO"
                                                  << ""
                                                  << "";
    // The character's own name, upper-cased, is not treated as a duplicate of itself.
    QTest::newRow("character's own name in another case") << 4 << "Aldo"
                                                          << "ALDO"
                                                          << ""
                                                          << "";
    QTest::newRow("character of 20 characters") << 4 << "abcdefghijklmnopqrst"
                                                << "ABCDEFGHIJKLMNOPQRST"
                                                << ""
                                                << "";
    QTest::newRow("character renamed with a tab is refused")
        << 4 << "aldo\tle sage" << "" << "Le nouveau nom du perso ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("character renamed with a line break is refused")
        << 4 << "aldo\r\nle sage" << "" << "Le nouveau nom du perso ne peut contenir ni tabulation, ni saut de ligne, ni autre caractère de contrôle." << "Quorv";
    QTest::newRow("character of 21 characters is refused")
        << 4 << "abcdefghijklmnopqrstu"
        << ""
        << "Le nouveau nom du perso est trop long (20 caractères max)."
        << "Quorv";
    // Character names must be unique across all games, as the next row shows with a character of
    // RÊVE.
    QTest::newRow("name of another character of the game is refused") << 4 << "brune"
                                                                      << ""
                                                                      << "Ce Perso existe déjà."
                                                                      << "Modification Perso";
    QTest::newRow("name of a character of another game is refused") << 4 << "célia"
                                                                    << ""
                                                                    << "Ce Perso existe déjà."
                                                                    << "Modification Perso";
}

void TestCommands::rename()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(QString, newName);
    QFETCH(QString, errorText);
    QFETCH(QString, errorTitle);
    CommandScene s;
    fQUORV &f = s.showAldo();
    const CommandScene::State before = s.state();
    // A reference into before, which stays alive for the whole test.
    const QStringList &records = before.records;
    const QStringList games = s.names(0);
    const QStringList spells = CommandScene::items(ui(f).LS[0]);
    const QStringList known = CommandScene::items(ui(f).LS[1]);
    typeName(s, button, answer, newName.isEmpty(), errorText, errorTitle, before);
    if (QTest::currentTestFailed() || newName.isEmpty())
        return;

    if (button == 1) {
        // Every spell and every character of the game carry the new name.
        QCOMPARE(sorted(s.records()), sorted(renamedGame(records, Dragons, newName)));
        QCOMPARE(ui(f).L[0]->text(), newName);
        // The window title shows the current game.
        QCOMPARE(f.windowTitle(), newName);
        QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
        QCOMPARE(s.names(0), s.data.catalogue.games());
        // The new name appears once, even when it joins RÊVE.
        QCOMPARE(s.names(0).count(newName), 1);
        // DRAGONS is gone from the list unless the name did not change.
        QVERIFY(newName == Dragons || !s.names(0).contains(Dragons));
        // No character entry may still end with DRAGONS as its game.
        for (int i = 0; i < ui(f).LM[1]->count(); ++i) {
            const QString item = entryOf(ui(f).LM[1]->item(i));
            QVERIFY2(!item.endsWith(QStringLiteral("\tDRAGONS")) || newName == Dragons,
                     qPrintable(item));
        }
    } else {
        QStringList expected = records;
        // Only ALDO's record changes, through the "perso ALDO|" prefix; its game and known spells
        // stay the same.
        expected.replaceInStrings(QStringLiteral("perso ALDO|"),
                                  QStringLiteral("perso ") + newName + QLatin1Char('|'));
        QCOMPARE(sorted(s.records()), sorted(expected));
        QCOMPARE(ui(f).L[1]->text(), newName);
        QCOMPARE(ui(f).L[0]->text(), Dragons);
        QVERIFY(s.names(1).contains(newName));
        QCOMPARE(s.names(0), games);
    }
    // The spell lists keep their items; the refilled lists have no selection.
    QCOMPARE(CommandScene::items(ui(f).LS[0]), spells);
    QCOMPARE(CommandScene::items(ui(f).LS[1]), known);
    QVERIFY(!ui(f).LM[1]->selectedItem());
    // LM0 is refilled only by a game rename, so only then is it checked for no selection.
    if (button == 1)
        QVERIFY(!ui(f).LM[0]->selectedItem());
}

void TestCommands::deleteGame_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answer Oui deletes the game, its spells and its characters") << true;
    QTest::newRow("answer Non changes nothing") << false;
}

void TestCommands::deleteGame()
{
    QFETCH(bool, yes);
    CommandScene s;
    s.showAldo();
    answerQuestion(s, 2, yes,
                   QStringLiteral("Attention ! \r\n\r\nTous les QUORV et tous les PERSONNAGES "
                                  "seront supprimés pour ce jeu !\r\n\r\nVoulez-vous vraiment "
                                  "supprimer le Jeu DRAGONS") +
                       Nbsp + QLatin1Char('?'),
                   QStringLiteral("Suppression Jeu"), s.state());
    if (QTest::currentTestFailed() || !yes)
        return;
    // Only RÊVE's spell Brume and its character CÉLIA remain; DRAGONS' three spells and both its
    // characters are gone.
    QCOMPARE(s.records(), (QStringList{QStringLiteral("sort %1|RÊVE|Brume").arg(s.num["Brume"]),
                                       QStringLiteral("perso CÉLIA|RÊVE|") + s.padded("Brume")}));
    // Nothing is current, so both labels are empty, the caption is QUORV, and both spell lists are
    // empty.
    QCOMPARE(s.shown(), (QStringList{"L0 ", "L1 ", "caption QUORV", "LM0 RÊVE", "LS0 ",
                                     "LM1 CÉLIA\t\t\t\tRÊVE", "LS1 "}));
}

void TestCommands::deleteCharacter_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answer Oui deletes the character") << true;
    QTest::newRow("answer Non changes nothing") << false;
}

void TestCommands::deleteCharacter()
{
    QFETCH(bool, yes);
    CommandScene s;
    fQUORV &f = s.showAldo();
    const CommandScene::State before = s.state();
    const QStringList spells = CommandScene::items(ui(f).LS[0]);
    answerQuestion(s, 5, yes,
                   QStringLiteral("Voulez-vous vraiment supprimer le Perso ALDO") + Nbsp +
                       QLatin1Char('?'),
                   QStringLiteral("Suppression Perso"), before);
    if (QTest::currentTestFailed() || !yes)
        return;
    QStringList expected;
    // Every record stays except ALDO's.
    for (const QString &line : before.records)
        if (!line.startsWith(QStringLiteral("perso ALDO|")))
            expected << line;
    QCOMPARE(s.records(), expected);
    QCOMPARE(ui(f).L[1]->text(), QString());
    QCOMPARE(ui(f).LS[1]->count(), 0);
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(CommandScene::items(ui(f).LS[0]), spells);
    QCOMPARE(s.names(1), (QStringList{QStringLiteral("BRUNE"), QStringLiteral("CÉLIA")}));
    QVERIFY(!ui(f).LM[1]->selectedItem());
}

void TestCommands::deleteSpell_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answer Oui deletes the spell, the character keeps what it knows") << true;
    QTest::newRow("answer Non changes nothing") << false;
}

void TestCommands::deleteSpell()
{
    QFETCH(bool, yes);
    CommandScene s;
    fQUORV &f = s.showAldo();
    s.selectSpell(QStringLiteral("Boule de feu"));
    const CommandScene::State before = s.state();
    // ALDO's known spell list before the deletion; the deletion must not touch it.
    const QString aldo = s.data.chosen(QStringLiteral("ALDO"));
    answerQuestion(s, 8, yes,
                   QStringLiteral("Voulez-vous vraiment supprimer le Sort :\r\n\r\nBoule de feu") +
                       Nbsp + QLatin1Char('?'),
                   QStringLiteral("Suppression Sort"), before);
    if (QTest::currentTestFailed() || !yes)
        return;
    QStringList expected = before.records;
    // Only the spell's own record is removed.
    expected.removeOne(QStringLiteral("sort %1|DRAGONS|Boule de feu").arg(s.num["Boule de feu"]));
    // No character record is written: the number stays in the chosen-spell list.
    QCOMPARE(s.records(), expected);
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), aldo);
    QCOMPARE(ui(f).L[0]->text(), Dragons);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("ALDO"));
    // Items read as name#number; Boule de feu is gone from the game's list.
    QCOMPARE(CommandScene::items(ui(f).LS[0]),
             (QStringList{QStringLiteral("Armure#%1").arg(s.num["Armure"]),
                          QStringLiteral("Soins#%1").arg(s.num["Soins"])}));
    // The character's known spells are read again; the deleted one is not shown.
    QCOMPARE(CommandScene::items(ui(f).LS[1]),
             QStringList{QStringLiteral("Soins#%1").arg(s.num["Soins"])});

    // Teaching a spell now keeps what the character knew.
    s.doubleClick(0, QStringLiteral("Armure"));
    // Teaching must show no box.
    QVERIFY(s.dialogs.shown.isEmpty());
    // The new list keeps Soins and adds Armure, and Boule de feu's number is no longer written.
    QCOMPARE(s.data.chosen(QStringLiteral("ALDO")), s.padded("Armure") + s.padded("Soins"));
}

void TestCommands::deleteSpellWithEmptyName()
{
    // A spell may have an empty name; it can be deleted like any other.
    CommandScene s;
    // Adds a spell with an empty name to DRAGONS and keeps its number, to check the catalogue
    // afterwards.
    const int nameless = s.data.spell(Dragons, QString());
    fQUORV &f = s.show();
    s.click(0, Dragons);
    s.selectSpell(QString());
    s.dialogs.questionAnswers.enqueue(true);
    s.press(8);
    const ScriptedDialogs::Box box = s.onlyBox();
    QCOMPARE(box.kind, Kind::Question);
    // The empty name leaves nothing between the line breaks and the question mark.
    QCOMPARE(box.text, QStringLiteral("Voulez-vous vraiment supprimer le Sort :\r\n\r\n") + Nbsp +
                           QLatin1Char('?'));
    // The nameless spell is gone from the catalogue.
    QVERIFY(!s.data.catalogue.spell(nameless)->has_value());
    // DRAGONS is left with its three named spells.
    QCOMPARE(ui(f).LS[0]->count(), 3);
}

void TestCommands::apostrophesThroughEveryCommand()
{
    // Takes one game and one character, both with apostrophes, through every command in turn:
    // create, teach, rename and delete.
    CommandScene s;
    fQUORV &f = s.show();
    auto answer = [&](const QString &text) { s.dialogs.inputAnswers.enqueue(text); };

    answer(QStringLiteral("l'épée"));
    s.press(0);
    s.click(0, QStringLiteral("L'ÉPÉE"));
    QCOMPARE(ui(f).L[0]->text(), QStringLiteral("L'ÉPÉE"));
    QCOMPARE(ui(f).LS[0]->count(), 1);

    answer(QStringLiteral("d'artagnan"));
    s.press(3);
    s.click(1, QStringLiteral("D'ARTAGNAN"));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("D'ARTAGNAN"));
    // Teaches the game's only spell, its <vide> placeholder; the stored list then holds one padded
    // entry of five characters.
    s.doubleClick(0, QStringLiteral("<vide>"));
    const QString taught = s.data.chosen(QStringLiteral("D'ARTAGNAN"));
    QCOMPARE(taught.size(), 5);

    answer(QStringLiteral("l'épée d'or"));
    s.press(1);
    QCOMPARE(ui(f).L[0]->text(), QStringLiteral("L'ÉPÉE D'OR"));
    // The character follows its game's rename.
    QCOMPARE(s.data.catalogue.characters(), (QList<CharacterRef>{{"ALDO", "DRAGONS"},
                                                                 {"BRUNE", "DRAGONS"},
                                                                 {"CÉLIA", "RÊVE"},
                                                                 {"D'ARTAGNAN", "L'ÉPÉE D'OR"}}));
    // The placeholder spell follows the rename too.
    QCOMPARE(s.data.catalogue.spellsOfGame(QStringLiteral("L'ÉPÉE D'OR"))->size(), 1);

    answer(QStringLiteral("d'artagnan l'aîné"));
    s.press(4);
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("D'ARTAGNAN L'AÎNÉ"));
    // The known spell list follows the character's rename.
    QCOMPARE(s.data.chosen(QStringLiteral("D'ARTAGNAN L'AÎNÉ")), taught);
    s.click(1, QStringLiteral("D'ARTAGNAN L'AÎNÉ"));
    QCOMPARE(ui(f).LS[1]->count(), 1);

    s.dialogs.questionAnswers.enqueue(true);
    s.press(5);
    QCOMPARE(s.data.chosen(QStringLiteral("D'ARTAGNAN L'AÎNÉ")), QStringLiteral("<none>"));

    s.dialogs.questionAnswers.enqueue(true);
    s.press(2);
    // Deleting the game removes its placeholder, and the list is back to DRAGONS and RÊVE.
    QCOMPARE(s.data.catalogue.spellsOfGame(QStringLiteral("L'ÉPÉE D'OR"))->size(), 0);
    QCOMPARE(s.names(0), (QStringList{Dragons, Reve}));

    // Only the questions were asked: no error on the way.
    for (const ScriptedDialogs::Box &box : s.dialogs.shown)
        QVERIFY2(box.kind == Kind::Input || box.kind == Kind::Question, qPrintable(box.text));
}

// Creates the application the window needs and runs every slot of TestCommands, one call for each
// data row.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
