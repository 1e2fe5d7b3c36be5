// Exporting and importing games through the game list's right-click menu, games
// and spell files dropped onto the main window: answered by scripted boxes,
// checked in the window, in the catalogue and in the files.

#include "../support/file_digest.h"
#include "../support/result_testing.h"
#include "command_scene.h"
#include "richtext/rtf_reader.h"
#include "store/sharing/game_transfer.h"

#include <QAction>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace quorv;
using namespace quorv::testing;

namespace
{

using Kind = ScriptedDialogs::Kind;

// Finds the entry of the game list's right-click menu whose visible text equals the given text
// exactly, including the "…" character, and triggers the first one that matches; the test fails
// when no entry has that text.
void trigger(fQUORV &f, const QString &text)
{
    for (QAction *a : f.menuActions(fQUORV::Place::Games))
        if (a->text() == text) {
            // Triggering runs the entry's handler at once, so any scripted boxes it opens have
            // already been answered and recorded when this returns.
            a->trigger();
            return;
        }
    QFAIL(qPrintable("no menu entry " + text));
}

// Drops local files onto a widget of the window (or its bare wall), as a file
// manager does.
void drop(fQUORV &f, QWidget *onto, const QStringList &paths)
{
    // The events go to the window itself, so this point decides which part of the window receives
    // the drop: a widget's centre is mapped into window coordinates, and a null widget uses a
    // fixed point of the window.
    const QPoint at = onto ? onto->mapTo(&f, onto->rect().center()) : QPoint(700, 20);
    // The mime data lives on the stack while both events point to it; this holds only because
    // sendEvent delivers each event before returning.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    // The enter event comes first so that the window can accept the drag, as it would with a real
    // file manager, before the drop arrives; whether the window accepted it is not checked here.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &dropped);
}

// Opening WriteOnly truncates an existing file; the result is true only when the file opened and
// every byte was written, so an empty array also succeeds.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The path is built by joining the QUORV_TEST_DATA string literal with a relative folder; a
// fixture that cannot be opened gives an empty array, which the later comparisons then show as a
// mismatch.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(QUORV_TEST_DATA "/../richtext/fixtures/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of the stored description of a spell of the current game.
QString textOf(CommandScene &s, const QString &name)
{
    // A failed lookup of the game's spells becomes an empty list, and a failed or empty spell
    // lookup becomes a default Spell with an empty description; the description is turned into
    // Latin-1 bytes before the RTF reader extracts its plain text, and the first spell with the
    // name wins.
    for (const SpellRef &spell : s.data.catalogue.spellsOfGame(s.window->currentGame()).valueOr({}))
        if (spell.name == name)
            return RtfReader::plainText(s.data.catalogue.spell(spell.num)
                                            .valueOr(std::nullopt)
                                            .value_or(Spell{})
                                            .description.toLatin1());
    // A marker that no stored description would contain, so that a missing spell shows up plainly
    // in the failed comparison.
    return QStringLiteral("<pas de sort>");
}

} // namespace

// Each test slot builds its own CommandScene, so no catalogue or window state carries over from
// one slot to the next.
class TestGameSharing : public QObject
{
    Q_OBJECT

private slots:
    void exportAndImportUnderAnotherName();
    // QTest pairs this with importMerging by its _data suffix and runs importMerging once for each
    // row.
    void importMerging_data();
    void importMerging();
    void cancelledSteps_data();
    void cancelledSteps();
    void nothingToExport();
    void droppedSpellFiles();
    void droppedGameFile();
    void droppedSpellFilesWithoutGame();
};

// Through the menu: the game goes out with its characters, and comes back in under
// a name the user gives, with the characters renamed beside their namesakes.
void TestGameSharing::exportAndImportUnderAnotherName()
{
    CommandScene s;
    fQUORV &f = s.showAldo();
    const QString file = s.data.dir.filePath(QStringLiteral("partage.quorv"));
    // Scripted answers are queued before the menu entry runs, and each kind of box takes them in
    // order: true accepts exporting the characters, and the path answers the save dialog.
    s.dialogs.questionAnswers.enqueue(true);
    s.dialogs.fileAnswers.enqueue(file);
    trigger(f, QStringLiteral("Exporter le jeu…"));
    // Exactly three boxes: the question, the save dialog and the summary; for file dialogs the
    // recorded title holds the filter and the text holds the caption.
    QCOMPARE(s.dialogs.shown.size(), 3);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::QuestionDefaultYes);
    QCOMPARE(s.dialogs.shown[0].text,
             QStringLiteral("Exporter aussi les personnages du jeu «\u00A0DRAGONS\u00A0», avec "
                            "leurs sorts connus\u00A0?"));
    QCOMPARE(s.dialogs.shown[1].kind, Kind::SaveFile);
    QCOMPARE(s.dialogs.shown[1].text, QStringLiteral("Exporter le jeu"));
    QCOMPARE(s.dialogs.shown[1].title, QStringLiteral("Jeux QUORV (*.quorv)"));
    // The suggested path is named after the game, here DRAGONS.quorv.
    QVERIFY2(s.dialogs.shown[1].defaultText.endsWith(QStringLiteral("/DRAGONS.quorv")),
             qPrintable(s.dialogs.shown[1].defaultText));
    QCOMPARE(s.dialogs.shown[2].kind, Kind::Information);
    QCOMPARE(s.dialogs.shown[2].text,
             QStringLiteral("Jeu «\u00A0DRAGONS\u00A0» exporté dans «\u00A0%1\u00A0» : 3 sorts, "
                            "2 personnages.")
                 .arg(file));
    // Cleared so that the import's boxes are counted and indexed from zero.
    s.dialogs.shown.clear();

    // Taken so that the check after the import can show that importing leaves the file's bytes
    // untouched.
    const QByteArray digest = fileDigest(file);
    s.dialogs.fileAnswers.enqueue(file);
    // Index 1 picks the second option of the conflict choice, "L'importer sous un autre nom",
    // which is what brings up the name input.
    s.dialogs.choiceAnswers.enqueue(1);
    // Given in lower case; the summary and lists below show it as "DRAGONS 2".
    s.dialogs.inputAnswers.enqueue(QStringLiteral("dragons 2"));
    trigger(f, QStringLiteral("Importer un jeu…"));
    // The import runs on a worker: its summary comes once it is done.
    QTRY_COMPARE(s.dialogs.shown.size(), 4);
    QCOMPARE(fileDigest(file), digest);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::OpenFile);
    QCOMPARE(s.dialogs.shown[1].kind, Kind::Choice);
    QCOMPARE(s.dialogs.shown[1].text,
             QStringLiteral("Le jeu «\u00A0DRAGONS\u00A0» existe déjà dans ce catalogue."));
    QCOMPARE(s.dialogs.shown[1].defaultText,
             QStringLiteral("Fusionner avec lui\nL'importer sous un autre nom"));
    QCOMPARE(s.dialogs.shown[2].kind, Kind::Input);
    QCOMPARE(s.dialogs.shown[2].defaultText, Dragons);
    QCOMPARE(s.dialogs.shown[3].kind, Kind::Information);
    // Both characters are renamed because ALDO and BRUNE already exist, and they come back as
    // "ALDO (2)" and "BRUNE (2)".
    QCOMPARE(s.dialogs.shown[3].text,
             QStringLiteral("Jeu «\u00A0DRAGONS 2\u00A0» importé.\nSorts : 3 sorts ajoutés.\n"
                            "Personnages : 2 personnages ajoutés (dont 2 renommés, un autre "
                            "portant déjà son nom)."));
    // The lists show the imported game, current.
    QCOMPARE(f.currentGame(), QStringLiteral("DRAGONS 2"));
    // The new game sorts between its namesake and Reve.
    QCOMPARE(s.names(0), (QStringList{Dragons, QStringLiteral("DRAGONS 2"), Reve}));
    QCOMPARE(s.names(1), (QStringList{QStringLiteral("ALDO"), QStringLiteral("ALDO (2)"),
                                      QStringLiteral("BRUNE"), QStringLiteral("BRUNE (2)"),
                                      QStringLiteral("CÉLIA")}));
    // The spell list items carry a '#' suffix; section keeps only the text before the first '#',
    // so the names can be compared alone.
    QStringList spells = CommandScene::items(ui(f).LS[0]);
    for (QString &item : spells)
        item = item.section(QLatin1Char('#'), 0, 0);
    QCOMPARE(spells, (QStringList{QStringLiteral("Armure"), QStringLiteral("Boule de feu"),
                                  QStringLiteral("Soins")}));
    // A failed lookup and a character without a value both end as nullopt, which the next check
    // rejects.
    const std::optional<QString> chosen =
        s.data.catalogue.chosenOf(QStringLiteral("ALDO (2)")).valueOr(std::nullopt);
    QVERIFY(chosen);
    QCOMPARE(chosen->size(), 10); // two spells
    // The copy's value differs from the original ALDO's, so it does not point back at the original
    // game's spells.
    QVERIFY(*chosen != s.data.chosen(QStringLiteral("ALDO")));
}

void TestGameSharing::importMerging_data()
{
    // "how" is the index of the merge answer, in the order the merge box lists them: 0 keeps both,
    // 1 replaces and 2 leaves the imported spell aside.
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("spells");
    QTest::addColumn<QString>("summary");
    // Keeping both doubles the list: each of the three imported spells is added under its name
    // followed by " (2)".
    QTest::newRow("keep both")
        << 0 << QStringList{QStringLiteral("Armure"),       QStringLiteral("Armure (2)"),
                            QStringLiteral("Boule de feu"), QStringLiteral("Boule de feu (2)"),
                            QStringLiteral("Soins"),        QStringLiteral("Soins (2)")}
        << QStringLiteral("Jeu «\u00A0DRAGONS\u00A0» importé.\nSorts : 3 sorts ajoutés (dont 3 "
                          "sous un nom suivi d'un numéro, «\u00A0Nom (2)\u00A0»).\nPersonnages : "
                          "0 personnage ajouté.");
    // Replacing and skipping both leave the three names as they were; only the summary tells them
    // apart.
    QTest::newRow("replace") << 1
                             << QStringList{QStringLiteral("Armure"),
                                            QStringLiteral("Boule de feu"), QStringLiteral("Soins")}
                             << QStringLiteral(
                                    "Jeu «\u00A0DRAGONS\u00A0» importé.\nSorts : 0 sort ajouté, 3 "
                                    "remplacés.\nPersonnages : 0 personnage ajouté.");
    QTest::newRow("skip") << 2
                          << QStringList{QStringLiteral("Armure"), QStringLiteral("Boule de feu"),
                                         QStringLiteral("Soins")}
                          << QStringLiteral("Jeu «\u00A0DRAGONS\u00A0» importé.\nSorts : 0 sort "
                                            "ajouté, 3 laissés de côté.\nPersonnages : 0 "
                                            "personnage ajouté.");
}

// The same game brought back into itself, with each answer to the name conflict.
void TestGameSharing::importMerging()
{
    QFETCH(int, how);
    QFETCH(QStringList, spells);
    QFETCH(QString, summary);
    CommandScene s;
    fQUORV &f = s.show();
    s.click(0, Dragons);
    const QString file = s.data.dir.filePath(QStringLiteral("DRAGONS.quorv"));
    // Exported without characters, so the summary reports none added and the character count stays
    // at three.
    QUORV_VERIFY_OK(exportGame(s.data.catalogue, Dragons, file, false));
    s.dialogs.fileAnswers.enqueue(file);
    // The first choice, 0, merges into the existing DRAGONS instead of renaming; the second
    // answers the merge box with the row's "how".
    s.dialogs.choiceAnswers.enqueue(0);
    s.dialogs.choiceAnswers.enqueue(how);
    trigger(f, QStringLiteral("Importer un jeu…"));
    // Four boxes: the open-file dialog, the name conflict, the merge choice and the summary, which
    // comes once the worker is done.
    QTRY_COMPARE(s.dialogs.shown.size(), 4);
    QCOMPARE(s.dialogs.shown[2].text,
             QStringLiteral(
                 "Quand un sort importé porte le nom d'un sort de «\u00A0DRAGONS\u00A0»\u00A0:\n"
                 "Garder les deux : le nouveau est nommé «\u00A0Nom (2)\u00A0».\n"
                 "Remplacer : le sort existant prend la description importée (un sort "
                 "importé pour un sort existant, s'ils sont plusieurs du même nom).\n"
                 "Laisser de côté : le sort existant reste tel quel.\n"
                 "Un sort importé sans sort du même nom à remplacer ou laisser est ajouté.\n"
                 "Un personnage du jeu importé qui existe déjà\u00A0: Garder les deux "
                 "l'ajoute sous «\u00A0NOM (2)\u00A0», Remplacer lui garde ses sorts connus "
                 "et lui apprend ceux du fichier, Laisser de côté le laisse tel quel."));
    QCOMPARE(s.dialogs.shown[2].defaultText,
             QStringLiteral("Garder les deux\nRemplacer\nLaisser de côté"));
    QCOMPARE(s.dialogs.shown[3].kind, Kind::Information);
    QCOMPARE(s.dialogs.shown[3].text, summary);
    QStringList shown = CommandScene::items(ui(f).LS[0]);
    for (QString &item : shown)
        item = item.section(QLatin1Char('#'), 0, 0);
    QCOMPARE(shown, spells);
    QCOMPARE(s.data.catalogue.characters()->size(), 3);
}

void TestGameSharing::cancelledSteps_data()
{
    // The rows rely on a box with no queued answer behaving as cancelled, so these counts decide
    // at which box the import stops.
    QTest::addColumn<int>("choices"); // answers given before the one left unanswered
    QTest::addColumn<bool>("fileGiven");
    QTest::addColumn<bool>("nameStep");
    QTest::newRow("the file dialog cancelled") << 0 << false << false;
    // The file is given but no choice is queued, so the name conflict box is the one left without
    // an answer.
    QTest::newRow("the name conflict cancelled") << 0 << true << false;
    // Merging is chosen, so the merge box is the one left without an answer.
    QTest::newRow("the merge choice cancelled") << 1 << true << false;
    // Choosing the other name leads to the name input, which then has no answer.
    QTest::newRow("the other name cancelled") << 0 << true << true;
}

// Every question can be cancelled: nothing changes.
void TestGameSharing::cancelledSteps()
{
    QFETCH(int, choices);
    QFETCH(bool, fileGiven);
    QFETCH(bool, nameStep);
    CommandScene s;
    fQUORV &f = s.show();
    s.click(0, Dragons);
    const QString file = s.data.dir.filePath(QStringLiteral("DRAGONS.quorv"));
    // Exported with the characters, so an import that was not cancelled would also add characters
    // and show up in the state comparison.
    QUORV_VERIFY_OK(exportGame(s.data.catalogue, Dragons, file, true));
    const CommandScene::State before = s.state();
    if (fileGiven)
        s.dialogs.fileAnswers.enqueue(file);
    for (int i = 0; i < choices; ++i)
        s.dialogs.choiceAnswers.enqueue(0);
    if (nameStep)
        s.dialogs.choiceAnswers.enqueue(1);
    trigger(f, QStringLiteral("Importer un jeu…"));
    // No summary and no error may appear on any path; the text of the offending box is printed.
    for (const ScriptedDialogs::Box &box : s.dialogs.shown)
        QVERIFY2(box.kind != Kind::Information && box.kind != Kind::Error, qPrintable(box.text));
    s.expectUnchanged(before);
}

void TestGameSharing::nothingToExport()
{
    CommandScene s;
    // No game is clicked, so none is current when the export entry runs.
    fQUORV &f = s.show();
    const CommandScene::State before = s.state();
    trigger(f, QStringLiteral("Exporter le jeu…"));
    s.expectOnlyBox(Kind::Warning, QStringLiteral("Choisissez le jeu à exporter."),
                    QStringLiteral("Exporter le jeu"));
    s.expectUnchanged(before);
}

// RTF and text files dropped onto the game's spells become its spells; the ones
// that cannot be are named with the reason, the others go in.
void TestGameSharing::droppedSpellFiles()
{
    CommandScene s;
    fQUORV &f = s.showAldo();
    const QDir dir(s.data.dir.path());
    const QString rtf = dir.filePath(QStringLiteral("Soins du matin.rtf"));
    const QString cp1252 = dir.filePath(QStringLiteral("Éclair.txt"));
    // Only the last extension is dropped, so the spell is named "Lumière.v2".
    const QString utf8 = dir.filePath(QStringLiteral("Lumière.v2.txt"));
    const QString tooLong = dir.filePath(QStringLiteral("Grimoire.txt"));
    const QString notRtf = dir.filePath(QStringLiteral("Faux.rtf"));
    const QString missing = dir.filePath(QStringLiteral("Absent.rtf"));
    // A 120-character base name is accepted; the spell's name keeps only the first 100 characters,
    // as the check below shows.
    const QString longName = dir.filePath(QString(120, QLatin1Char('n')) + QStringLiteral(".txt"));
    QVERIFY(writeFile(rtf, fixture("desc-soins.rtf")));
    // The bytes are not valid UTF-8 and the line break is CRLF; the Éclair check below expects
    // them read back as accented text with LF line ends and a trailing newline.
    QVERIFY(writeFile(cp1252, QByteArray("D\xe9"
                                         "g\xe2"
                                         "ts : 3d6\r\nPort\xe9"
                                         "e : 30 m\xe8"
                                         "tres")));
    QVERIFY(writeFile(utf8, QStringLiteral("Éclat « vif » 💡").toUtf8()));
    // 66000 bytes is more than the 65000-character limit quoted in the warning.
    QVERIFY(writeFile(tooLong, QByteArray(66000, 'a')));
    // The .rtf extension alone is not enough: content that is not RTF is refused.
    QVERIFY(writeFile(notRtf, QByteArray("pas du tout")));
    QVERIFY(writeFile(longName, QByteArray("nom long")));
    const QByteArray digest = fileDigest(rtf);

    drop(f, ui(f).LS[0], {rtf, cp1252, utf8, tooLong, notRtf, missing, longName});
    // Four files go in (rtf, cp1252, utf8 and the long name) and the three refused ones are listed
    // in drop order, each with its reason; the missing file is never written.
    s.expectOnlyBox(Kind::Warning,
                    QStringLiteral("4 sorts ajoutés au jeu «\u00A0DRAGONS\u00A0».\n"
                                   "Fichiers refusés :\n"
                                   "«\u00A0Grimoire.txt\u00A0» : il est trop long (65000 "
                                   "caractères au plus)\n"
                                   "«\u00A0Faux.rtf\u00A0» : ce n'est pas un document RTF\n"
                                   "«\u00A0Absent.rtf\u00A0» : il n'existe pas"),
                    QStringLiteral("Ajouter des sorts"));
    // Adding a spell from a file leaves that file's bytes untouched.
    QCOMPARE(fileDigest(rtf), digest);
    QCOMPARE(textOf(s, QStringLiteral("Soins du matin")),
             RtfReader::plainText(fixture("desc-soins.rtf")));
    QCOMPARE(textOf(s, QStringLiteral("Éclair")),
             QStringLiteral("Dégâts : 3d6\nPortée : 30 mètres\n"));
    QCOMPARE(textOf(s, QStringLiteral("Lumière.v2")), QStringLiteral("Éclat « vif » 💡\n"));
    QCOMPARE(textOf(s, QString(100, QLatin1Char('n'))), QStringLiteral("nom long\n"));
    // The game's list shows them; ALDO stays current with the spells he knows.
    QCOMPARE(ui(f).LS[0]->count(), 7);
    QCOMPARE(f.currentCharacter(), QStringLiteral("ALDO"));
    // ALDO still knows his two spells; the added spells are not learnt by him.
    QCOMPARE(ui(f).LS[1]->count(), 2);
}

// A game file dropped anywhere but on the spell lists is imported.
void TestGameSharing::droppedGameFile()
{
    CommandScene s;
    fQUORV &f = s.show();
    const QString file = s.data.dir.filePath(QStringLiteral("RÊVE.quorv"));
    QUORV_VERIFY_OK(exportGame(s.data.catalogue, Reve, file, true));
    // Dropping a game file opens no file dialog, so the first choice answers the name conflict
    // directly; 1 picks the other name.
    s.dialogs.choiceAnswers.enqueue(1);
    s.dialogs.inputAnswers.enqueue(QStringLiteral("songe"));
    drop(f, nullptr, {file});
    // Three boxes: the conflict, the name input and the summary, which comes from the worker.
    QTRY_COMPARE(s.dialogs.shown.size(), 3);
    QCOMPARE(s.dialogs.shown[2].text,
             QStringLiteral("Jeu «\u00A0SONGE\u00A0» importé.\nSorts : 1 sort ajouté.\n"
                            "Personnages : 1 personnage ajouté (dont 1 renommé, un autre portant "
                            "déjà son nom)."));
    QCOMPARE(f.currentGame(), QStringLiteral("SONGE"));
    // Four characters: the three already in the catalogue plus the renamed one from Reve.
    QCOMPARE(s.data.catalogue.characters()->size(), 4);

    // A file that is no game is refused in French, the catalogue left alone.
    s.dialogs.shown.clear();
    const QString junk = s.data.dir.filePath(QStringLiteral("photo.quorv"));
    // The .quorv extension alone does not make a game: the content is checked and refused.
    QVERIFY(writeFile(junk, QByteArray(4096, 'x')));
    const CommandScene::State before = s.state();
    drop(f, nullptr, {junk});
    s.expectOnlyBox(Kind::Error,
                    QStringLiteral("Le fichier «\u00A0%1\u00A0» ne peut pas être importé : ce "
                                   "n'est ni un jeu ni un catalogue QUORV.")
                        .arg(junk),
                    QStringLiteral("Importer un jeu"));
    s.expectUnchanged(before);
}

void TestGameSharing::droppedSpellFilesWithoutGame()
{
    // No game is current, so spells dropped onto the spell list have no game to go into.
    CommandScene s;
    fQUORV &f = s.show();
    const QString rtf = s.data.dir.filePath(QStringLiteral("Soins.rtf"));
    QVERIFY(writeFile(rtf, fixture("desc-soins.rtf")));
    const CommandScene::State before = s.state();
    drop(f, ui(f).LS[0], {rtf});
    s.expectOnlyBox(Kind::Warning, QStringLiteral("Choisissez le jeu qui recevra les sorts."),
                    QStringLiteral("Ajouter des sorts"));
    s.expectUnchanged(before);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestGameSharing)
#include "tst_game_sharing.moc"
