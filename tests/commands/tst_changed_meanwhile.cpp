// Renaming or deleting a game, a character or a spell that another program renames
// or deletes while the box asks the user: nothing is written over what changed,
// the box says what happened, and the window shows the catalogue as it is.
// Run on a file, and again with the catalogue on the suite's server.
#include "command_scene.h"

#include "main_window_parts.h"
#include "result_testing.h"
#include "session/session.h"

#include <QTest>

using namespace quorv;
using namespace quorv::testing;
using Kind = ScriptedDialogs::Kind;

namespace
{

// What the other program does while the first box is open.
enum class Meanwhile {
    // Each value picks the one change the second catalogue connection makes from the whileOpen
    // hook: DRAGONS renamed to WYVERNES or deleted, ALDO renamed to ALDRIC or deleted, or the
    // spell Soins deleted by its number.
    GameRenamed,
    GameDeleted,
    CharacterRenamed,
    CharacterDeleted,
    SpellDeleted,
};

// The name the other program gives DRAGONS; rows where the window follows that rename expect it as
// the current game afterwards.
const QString Wyvernes = QStringLiteral("WYVERNES");
// Milliseconds the QTRY checks wait, so that a change the command did not meet can still reach the
// window through the live refresh.
constexpr int Patience = 20000;

// Joins a box's kind and text into one string, so the shown and expected lists compare as plain
// string lists and a failing QCOMPARE prints both. Any kind other than Input, Question or Warning
// becomes "other", so an Error box never equals an expected entry.
QString box(Kind kind, const QString &text)
{
    const char *name = kind == Kind::Input      ? "input"
                       : kind == Kind::Question ? "question"
                       : kind == Kind::Warning  ? "warning"
                                                : "other";
    return QString::fromLatin1(name) + QLatin1Char(' ') + text;
}

} // namespace

// Lets QTest::addColumn<Meanwhile> and QFETCH carry the enum as a column type.
Q_DECLARE_METATYPE(Meanwhile)

class TestChangedMeanwhile : public QObject
{
    Q_OBJECT
private slots:
    void whileTheBoxIsOpen_data();
    void whileTheBoxIsOpen();
};

void TestChangedMeanwhile::whileTheBoxIsOpen_data()
{
    // The index given to s.press: 1 renames the game, 2 deletes it, 4 renames the character, 5
    // deletes it, and 8 deletes the selected spell.
    QTest::addColumn<int>("button");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("inputs"); // answers of the input boxes, in order
    QTest::addColumn<bool>("yes");           // the answer of every question
    // Every box the command shows, in order, each formatted by box().
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("game");      // current afterwards
    QTest::addColumn<QString>("character"); // current afterwards
    // The catalogue afterwards as two lines, "jeux " plus the games joined by '/' and "persos "
    // plus the character names joined by '/', as built at the end of whileTheBoxIsOpen.
    QTest::addColumn<QStringList>("records");

    // %1 takes the name shown in the prompt; FiveBreaks and Nbsp rebuild the prompt exactly as the
    // command words it.
    const QString renameGame = FiveBreaks + QStringLiteral("Entrez le nouveau nom du jeu %1") +
                               Nbsp + QLatin1Char(':');
    const QString renamePerso = FiveBreaks + QStringLiteral("Entrez le nouveau nom du perso %1") +
                                Nbsp + QLatin1Char(':');
    const QString deleteGame = QStringLiteral(
        "Attention ! \r\n\r\nTous les QUORV et tous les PERSONNAGES seront supprimés pour ce "
        "jeu !\r\n\r\nVoulez-vous vraiment supprimer le Jeu %1\u00A0?");
    const QString deletePerso = QStringLiteral("Voulez-vous vraiment supprimer le Perso %1\u00A0?");
    const QString games = QStringLiteral("jeux ");
    const QString persos = QStringLiteral("persos ");

    // "drakes" meets a game already renamed, so a warning follows and the box asks again for
    // WYVERNES. The empty second answer writes nothing, so WYVERNES stays and is current, and ALDO
    // keeps it as its game.
    QTest::newRow("game renamed elsewhere while its new name is typed: asked again")
        << 1 << Meanwhile::GameRenamed << QStringList{"drakes", ""} << true
        << QStringList{box(Kind::Input, renameGame.arg(Dragons)),
                       box(Kind::Warning,
                           QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous tapiez son "
                                          "nouveau nom ; rien n'a été changé.")),
                       box(Kind::Input, renameGame.arg(Wyvernes))}
        << Wyvernes << QStringLiteral("ALDO")
        << QStringList{games + QStringLiteral("RÊVE/WYVERNES"),
                       persos + QStringLiteral("ALDO/BRUNE/CÉLIA")};
    // Deleting DRAGONS takes ALDO and BRUNE with it, so only RÊVE and CÉLIA remain and nothing is
    // current. No second input box is shown, so one answer is enough.
    QTest::newRow("game deleted elsewhere while its new name is typed: nothing comes back")
        << 1 << Meanwhile::GameDeleted << QStringList{"drakes"} << true
        << QStringList{box(Kind::Input, renameGame.arg(Dragons)),
                       box(Kind::Warning,
                           QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous tapiez son "
                                          "nouveau nom ; rien n'a été changé."))}
        << QString() << QString()
        << QStringList{games + QStringLiteral("RÊVE"), persos + QStringLiteral("CÉLIA")};
    // The second box names ALDRIC, the name the other program gave; "alfred" is stored upper-cased
    // as ALFRED and becomes the current character.
    QTest::newRow("character renamed elsewhere while its new name is typed: asked again")
        << 4 << Meanwhile::CharacterRenamed << QStringList{"aldous", "alfred"} << true
        << QStringList{box(Kind::Input, renamePerso.arg(QStringLiteral("ALDO"))),
                       box(Kind::Warning,
                           QStringLiteral("Le perso «\u00A0ALDO\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous tapiez son "
                                          "nouveau nom ; rien n'a été changé.")),
                       box(Kind::Input, renamePerso.arg(QStringLiteral("ALDRIC")))}
        << Dragons << QStringLiteral("ALFRED")
        << QStringList{games + QStringLiteral("DRAGONS/RÊVE"),
                       persos + QStringLiteral("ALFRED/BRUNE/CÉLIA")};
    QTest::newRow("character deleted elsewhere while its new name is typed")
        << 4 << Meanwhile::CharacterDeleted << QStringList{"aldous"} << true
        << QStringList{box(Kind::Input, renamePerso.arg(QStringLiteral("ALDO"))),
                       box(Kind::Warning,
                           QStringLiteral("Le perso «\u00A0ALDO\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous tapiez son "
                                          "nouveau nom ; rien n'a été changé."))}
        << Dragons << QString()
        << QStringList{games + QStringLiteral("DRAGONS/RÊVE"),
                       persos + QStringLiteral("BRUNE/CÉLIA")};
    // Answered Non, the question is the only box and no warning appears; the window still follows
    // the rename, so WYVERNES is current.
    QTest::newRow("game renamed elsewhere while its deletion is asked, answered no: followed")
        << 2 << Meanwhile::GameRenamed << QStringList{} << false
        << QStringList{box(Kind::Question, deleteGame.arg(Dragons))}
        << Wyvernes << QStringLiteral("ALDO")
        << QStringList{games + QStringLiteral("RÊVE/WYVERNES"),
                       persos + QStringLiteral("ALDO/BRUNE/CÉLIA")};
    // The first Oui meets the renamed game, so a warning is shown and the question is asked again
    // for WYVERNES; the second Oui deletes it together with ALDO and BRUNE.
    QTest::newRow("game renamed elsewhere, deletion confirmed: asked again, then deleted")
        << 2 << Meanwhile::GameRenamed << QStringList{} << true
        << QStringList{box(Kind::Question, deleteGame.arg(Dragons)),
                       box(Kind::Warning,
                           QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous répondiez ; "
                                          "rien n'a été supprimé.")),
                       box(Kind::Question, deleteGame.arg(Wyvernes))}
        << QString() << QString()
        << QStringList{games + QStringLiteral("RÊVE"), persos + QStringLiteral("CÉLIA")};
    QTest::newRow("character deleted elsewhere while its deletion is asked")
        << 5 << Meanwhile::CharacterDeleted << QStringList{} << true
        << QStringList{box(Kind::Question, deletePerso.arg(QStringLiteral("ALDO"))),
                       box(Kind::Warning,
                           QStringLiteral("Le perso «\u00A0ALDO\u00A0» a été renommé ou supprimé "
                                          "par un autre programme pendant que vous répondiez ; "
                                          "rien n'a été supprimé."))}
        << Dragons << QString()
        << QStringList{games + QStringLiteral("DRAGONS/RÊVE"),
                       persos + QStringLiteral("BRUNE/CÉLIA")};
    // DRAGONS starts with three spells, and the last check of the test expects two of them to stay
    // listed.
    QTest::newRow("spell deleted elsewhere while its deletion is asked")
        << 8 << Meanwhile::SpellDeleted << QStringList{} << true
        << QStringList{box(Kind::Question,
                           QStringLiteral("Voulez-vous vraiment supprimer le Sort :\r\n\r\n"
                                          "Soins\u00A0?")),
                       box(Kind::Warning, QStringLiteral("Ce sort a déjà été supprimé par un "
                                                         "autre programme."))}
        << Dragons << QStringLiteral("ALDO")
        << QStringList{games + QStringLiteral("DRAGONS/RÊVE"),
                       persos + QStringLiteral("ALDO/BRUNE/CÉLIA")};
}

void TestChangedMeanwhile::whileTheBoxIsOpen()
{
    QFETCH(int, button);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, inputs);
    QFETCH(bool, yes);
    QFETCH(QStringList, boxes);
    QFETCH(QString, game);
    QFETCH(QString, character);
    QFETCH(QStringList, records);

    // The scene's catalogue must be open before a second connection can be opened on the same
    // location.
    CommandScene s;
    QVERIFY(s.data.opened);
    // A separate Catalogue on the same location stands for the other program; its changes reach
    // the scene's catalogue only through the shared storage.
    Catalogue other;
    QUORV_VERIFY_OK(other.open(s.data.location));
    // ALDO is made current, and DRAGONS with it, so that every button in the rows has something to
    // work on.
    fQUORV &f = s.showAldo();
    // The spell deletion button needs a selected spell; the other buttons ignore the selection.
    s.selectSpell(QStringLiteral("Soins"));
    for (const QString &answer : inputs)
        s.dialogs.inputAnswers.enqueue(answer);
    // Three Oui or three Non, one more than any row asks for; answers left over are never used.
    for (int i = 0; i < 3; ++i)
        s.dialogs.questionAnswers.enqueue(yes);
    // Set by the hook to the failure message of the other program's change; it must stay empty, or
    // the row fails with that message.
    QString why;
    bool done = false;
    // Runs for each box while it is open. std::exchange makes only the first box make the change,
    // so the warning and any box asked again meet a catalogue that is already changed.
    s.dialogs.whileOpen = [&](const ScriptedDialogs::Box &) {
        if (std::exchange(done, true))
            return;
        switch (meanwhile) {
        case Meanwhile::GameRenamed:
            why = failureOf(other.renameGame(Dragons, Wyvernes));
            break;
        case Meanwhile::GameDeleted:
            why = failureOf(other.deleteGame(Dragons));
            break;
        case Meanwhile::CharacterRenamed:
            why = failureOf(other.renameCharacter(QStringLiteral("ALDO"), QStringLiteral("ALDRIC")));
            break;
        case Meanwhile::CharacterDeleted:
            why = failureOf(other.deleteCharacter(QStringLiteral("ALDO")));
            break;
        case Meanwhile::SpellDeleted:
            // s.num maps a spell's name to its number, which deleteSpell takes.
            why = failureOf(other.deleteSpell(s.num.value(QStringLiteral("Soins"))));
            break;
        }
    };
    s.press(button);
    // The hook holds references to why and done, which are destroyed before s, so it is cleared
    // before the checks.
    s.dialogs.whileOpen = {};
    QVERIFY2(why.isEmpty(), qPrintable(why));

    QStringList shown;
    for (const ScriptedDialogs::Box &b : s.dialogs.shown)
        shown << box(b.kind, b.text);
    QCOMPARE(shown, boxes);
    // The window is true to the catalogue: no current game or character that is gone
    // (a change the command did not meet is shown by the live refresh, moments later).
    QTRY_COMPARE_WITH_TIMEOUT(f.session().game(), game, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(f.session().character(), character, Patience);
    // Compared only after the QTRY waits, so the labels show whatever the live refresh brought.
    QCOMPARE(ui(f).L[0]->text(), game);
    QCOMPARE(ui(f).L[1]->text(), character);
    // Read through the scene's own catalogue, so the records show what the window's connection
    // sees, not the other program's connection.
    QStringList characters;
    for (const CharacterRef &c : *s.data.catalogue.characters())
        characters << c.name;
    QCOMPARE((QStringList{QStringLiteral("jeux ") + s.data.catalogue.games()->join(QLatin1Char('/')),
                          QStringLiteral("persos ") + characters.join(QLatin1Char('/'))}),
             records);
    // Soins is gone from the game's spell list, while Armure and Boule de feu stay.
    if (meanwhile == Meanwhile::SpellDeleted)
        QCOMPARE(ui(f).LS[0]->count(), 2);
}

// Creates the application the window needs and runs every slot of TestChangedMeanwhile, one call
// for each data row.
QTEST_MAIN(TestChangedMeanwhile)
#include "tst_changed_meanwhile.moc"
