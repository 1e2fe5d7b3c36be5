/*
 * Runs openCatalogueAtStart on old Access files and on current catalogues, with ScriptedDialogs
 * standing in for message boxes. Each test queues its answers, then checks every box shown, in
 * order. init gives each test a fresh temporary folder and cleanup deletes it, so folder listings
 * start empty. The tests check what the user is asked and whether the catalogue ends open. They
 * also check that the Access file keeps its bytes, either beside the converted catalogue or alone
 * when conversion is declined, refused or fails. The last test builds the real main window over a
 * converted catalogue.
 */
#include "scripted_doubles.h"
#include "../support/jet3_fixture.h"
#include "../support/result_testing.h"

#include "../support/main_window_parts.h"

#include "commands/install_commands.h"
#include "commands/services.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "shell/printer.h"
#include "startup/open_catalogue.h"
#include "store/access/access_catalogue.h"
#include "store/catalogue.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace quorv;
using namespace quorv::testing;
using Kind = ScriptedDialogs::Kind;

namespace
{

// Messages show paths with the platform's separators, so every expected text passes its paths
// through here to match them.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Builds the exact question text: the catalogue's full path between guillemets with no-break
// spaces, then the backup given as a bare file name, not a path.
QString question(const QString &catalogue, const QString &backupName)
{
    return "Ce catalogue vient de la version Windows de QUORV :\n«\u00A0" + native(catalogue) +
           "\u00A0»\n\nLe convertir pour cette version ? L'ancien fichier sera gardé tel quel à "
           "côté "
           "du nouveau, sous le nom «\u00A0" +
           backupName + "\u00A0».";
}

// Checks that box is the program's error box saying text.
void expectError(const ScriptedDialogs::Box &box, const QString &text)
{
    // A failing QCOMPARE returns only from this helper, so callers check QTest::currentTestFailed
    // afterwards before going on.
    QCOMPARE(box.kind, Kind::Error);
    QCOMPARE(box.title, "QUORV");
    QCOMPARE(box.text, text);
}

} // namespace

class TestOpenCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths lookups to test-only locations, so anything written there
    // stays out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_dir.reset(); }

    void ouiConvertsAndOpens_data();
    void ouiConvertsAndOpens();
    void nonLeavesEverythingAndEnds();
    void accessFileOfAnotherSchemaIsRefusedWithoutQuestion();
    void failedConversionSaysWhyAndEnds();
    void catalogueOfThisVersionOpensWithoutQuestion();
    void convertedCatalogueShowsInTheMainWindow();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }
    // Checks that the Access file is alone in the folder, its bytes as before.
    void expectAccessFileAlone(const QByteArray &before) const
    {
        QCOMPARE(files(), QStringList{"quorv.mdb"});
        QCOMPARE(fileDigest(path("quorv.mdb")), before);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOpenCatalogue::init()
{
    // A new folder for each test function and each data row, so files() lists only what that run
    // wrote.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOpenCatalogue::ouiConvertsAndOpens_data()
{
    QTest::addColumn<bool>("queueOui");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("backupName");
    // Three rows. The first queues an explicit yes. The second queues nothing and relies on the
    // default button being yes. The third starts with quorv-access.mdb already present, which
    // pushes the backup to quorv-access-2.mdb.
    QTest::newRow("Oui") << true << QStringList{} << "quorv-access.mdb";
    QTest::newRow("Return on the default button, Oui")
        << false << QStringList{} << "quorv-access.mdb";
    QTest::newRow("the usual backup name is taken")
        << true << QStringList{"quorv-access.mdb"} << "quorv-access-2.mdb";
}

void TestOpenCatalogue::ouiConvertsAndOpens()
{
    QFETCH(bool, queueOui);
    QFETCH(QStringList, existing);
    QFETCH(QString, backupName);
    // An empty QString from writeJet3Example means the example Access catalogue was written;
    // otherwise it carries the error.
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    for (const QString &name : existing) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Any content will do: only the presence of the name must push the backup name along.
        f.write("déjà là");
    }
    // The digest of the original bytes, compared later with the backup to prove the Access file
    // was moved aside unchanged.
    const QByteArray before = fileDigest(path("quorv.mdb"));

    ScriptedDialogs dialogs;
    if (queueOui)
        dialogs.questionAnswers << true;
    Catalogue catalogue;
    QVERIFY(openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs));

    // Exactly one box, the question with yes as default; no error follows a successful conversion.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, Kind::QuestionDefaultYes);
    QCOMPARE(dialogs.shown[0].title, "QUORV");
    QCOMPARE(dialogs.shown[0].text, question(path("quorv.mdb"), backupName));
    QVERIFY(catalogue.isOpen());
    QCOMPARE(catalogue.games(),
             (QStringList{"Forêt d'Émeraude", "L'ÉPÉE", "Les Chroniques d'Outre-Mer"}));
    QCOMPARE(catalogue.characters()->size(), 4);
    // Four-digit spell numbers, as a character's list stores them, resolve to number and name
    // pairs, so the lists survived the conversion.
    QCOMPARE(catalogue.resolve({"0001", "0003"}),
             (QList<SpellRef>{{1, "Boule de feu"}, {3, "Éclair fourchu"}}));
    QCOMPARE(fileDigest(path(backupName)), before);
    // Expected listing: the files that already existed, the backup and the new quorv.mdb,
    // deduplicated and sorted like entryList. For example, row 3 gives quorv-access-2.mdb,
    // quorv-access.mdb, quorv.mdb.
    QStringList all = existing + QStringList{backupName, "quorv.mdb"};
    all.removeDuplicates();
    all.sort();
    QCOMPARE(files(), all);
}

void TestOpenCatalogue::nonLeavesEverythingAndEnds()
{
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));

    ScriptedDialogs dialogs;
    // Declining leads to the same error as for any non-catalogue file, so a second box follows the
    // question.
    dialogs.questionAnswers << false;
    Catalogue catalogue;
    QVERIFY(!openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs));

    QCOMPARE(dialogs.shown.size(), 2);
    QCOMPARE(dialogs.shown[0].kind, Kind::QuestionDefaultYes);
    QCOMPARE(dialogs.shown[0].text, question(path("quorv.mdb"), "quorv-access.mdb"));
    // Then as for any file that is not a catalogue.
    expectError(
        dialogs.shown[1],
        "Impossible d'ouvrir le catalogue «\u00A0" + native(path("quorv.mdb")) +
            "\u00A0» : c'est une base Microsoft Access, d'un autre moteur de base de données ; "
            "QUORV lit les catalogues SQLite.");
    // Stops once expectError has failed, so the first mismatch is the one reported rather than a
    // cascade.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!catalogue.isOpen());
    expectAccessFileAlone(before);
}

void TestOpenCatalogue::accessFileOfAnotherSchemaIsRefusedWithoutQuestion()
{
    // A Jet 3 file whose Quorv table has only Num is recognised as Access but fails the layout
    // check before any question is asked.
    QCOMPARE(writeJet3(path("quorv.mdb"),
                       QJsonDocument::fromJson(R"({"tables":[{"name":"Quorv","columns":[)"
                                               R"({"name":"Num","type":"long"}]}]})")
                           .object()),
             QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));
    ScriptedDialogs dialogs;
    Catalogue catalogue;
    QVERIFY(!openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs));
    QCOMPARE(dialogs.shown.size(), 1);
    expectError(dialogs.shown[0],
                "Impossible de lire le catalogue «\u00A0" + native(path("quorv.mdb")) +
                    "\u00A0» : c'est une base Microsoft Access, mais pas un catalogue de QUORV (le "
                    "champ «\u00A0Jeu\u00A0» manque à la table «\u00A0Quorv\u00A0»).");
    if (QTest::currentTestFailed())
        return;
    expectAccessFileAlone(before);
}

void TestOpenCatalogue::failedConversionSaysWhyAndEnds()
{
    // Forty descriptions of about 20000 characters each make some 800000 characters in all, far
    // beyond the 256 KB file-size limit set below.
    QList<Jet3Spell> spells;
    for (int num = 1; num <= 40; ++num)
        spells.append({num, "JEU", QStringLiteral("Sort %1").arg(num),
                       "{\\rtf1 " + QString(20000, QLatin1Char('x')) + "}"});
    QCOMPARE(writeJet3(path("quorv.mdb"), catalogueLayout(spells, {})), QString());
    const QByteArray before = fileDigest(path("quorv.mdb"));

    ScriptedDialogs dialogs;
    dialogs.questionAnswers << true;
    Catalogue catalogue;
    bool opened = true;
    {
        // A disk that fills up half-way through the new catalogue.
        rlimit saved{};
        // The current limit is kept so it can be put back right after the call.
        getrlimit(RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        // 256 * 1024 = 262144 bytes is the largest file this process may write during the
        // conversion.
        full.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        opened = openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    QVERIFY(!opened);
    QCOMPARE(dialogs.shown.size(), 2);
    // The first line says the old file stayed as it was; the second is the disk error in the
    // catalogue's own wording.
    expectError(dialogs.shown[1], "Le catalogue «\u00A0" + native(path("quorv.mdb")) +
                                      "\u00A0» n'a pas été converti ; il est resté tel quel.\n"
                                      "Le catalogue «\u00A0" +
                                      native(path("quorv.mdb")) +
                                      "\u00A0» : le disque a refusé une lecture ou une écriture.");
    if (QTest::currentTestFailed())
        return;
    expectAccessFileAlone(before);
}

void TestOpenCatalogue::catalogueOfThisVersionOpensWithoutQuestion()
{
    {
        // Opening a path that does not exist yet gives a current-format catalogue here. The inner
        // scope closes it before openCatalogueAtStart opens the same file again.
        Catalogue c;
        QVERIFY(c.open(path("quorv.mdb")));
        QVERIFY(c.addGame("DRAGONS", "{\\rtf1 <vide>}"));
    }
    ScriptedDialogs dialogs;
    Catalogue catalogue;
    QVERIFY(openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs));
    // No box at all: the question appears only for Access files.
    QVERIFY(dialogs.shown.isEmpty());
    QCOMPARE(catalogue.games(), QStringList{"DRAGONS"});
}

void TestOpenCatalogue::convertedCatalogueShowsInTheMainWindow()
{
    QCOMPARE(writeJet3Example(path("quorv.mdb")), QString());
    ScriptedDialogs dialogs;
    dialogs.questionAnswers << true;
    Catalogue catalogue;
    QVERIFY(openCatalogueAtStart(catalogue, path("quorv.mdb"), dialogs));

    ScriptedHelpOpener help;
    ScriptedPrinter printer;
    // The installed commands get the same catalogue and dialogs that the opening used, so
    // dialogs.shown keeps counting from the question.
    Services services{catalogue, dialogs, help, printer};
    Session session;
    fQUORV window(session, help);
    installCommands(window, services);
    window.show();
    // Waits until the window is on screen, since the clicks below need laid-out item rectangles.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Collects every row's text of a list view through the support helpers rowsOf and textAt.
    auto items = [](const QListView *list) {
        QStringList texts;
        for (int i = 0; i < rowsOf(list); ++i)
            texts << textAt(list, i);
        return texts;
    };
    QCOMPARE(items(ui(window).LM[0]),
             (QStringList{"Forêt d'Émeraude", "L'ÉPÉE", "Les Chroniques d'Outre-Mer"}));
    QCOMPARE(ui(window).LM[1]->count(), 4);

    // The old character, in its old game, with the spells it knew.
    window.B_Click(12);
    ChoiceList *characters = ui(window).LM[1];
    // MatchStartsWith finds the entry that begins with the name; exactly one must match before the
    // centre of its rectangle is clicked.
    const auto found = characters->findItems("Aélis", Qt::MatchStartsWith);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(characters->viewport(), Qt::LeftButton, {},
                      characters->visualItemRect(found.front()).center());
    QCOMPARE(ui(window).L[0]->text(), "L'ÉPÉE");
    QCOMPARE(ui(window).L[1]->text(), "Aélis");
    QCOMPARE(items(ui(window).LS[0]),
             (QStringList{"Boule de feu", "Cœur de l'été", "Sphère de glace"}));
    QCOMPARE(items(ui(window).LS[1]), (QStringList{"Boule de feu", "Éclair fourchu"}));
    QCOMPARE(dialogs.shown.size(), 1); // the question only
}

QTEST_MAIN(TestOpenCatalogue)
#include "tst_open_catalogue.moc"
