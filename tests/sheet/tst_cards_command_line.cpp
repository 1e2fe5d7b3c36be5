// "quorv --cards" and "quorv --sheet-pdf": the program itself, run on a
// catalogue file of the test's own, writes the PDF files or says in French on
// its error output why it could not, with an exit code other than 0.

#include "../support/catalogue_fixture.h"
#include "sheet_fixtures.h"

#include <QProcess>
#include <QtTest>

using namespace quorv;
using namespace quorv::testing;

namespace
{

// The code stays -1 when the program did not finish within the wait or did not exit normally; a
// timed-out run also leaves the errors empty, since quorv() then returns this default.
struct Run {
    int code = -1;
    QString errors;
};

} // namespace

// Every test starts the program as a process of its own through quorv(), against the one catalogue
// that initTestCase fills; the catalogue and the home folder are shared by all rows, so rows that
// write a file remove it first.
class TestCardsCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writesTheFiles_data();
    void writesTheFiles();
    void refusals_data();
    void refusals();
    void unknownOptionEndsCleanly();
    void namesTypedByOneRule_data();
    void namesTypedByOneRule();

private:
    // None runs with no display at all; Offscreen sets Qt's offscreen platform, so a run that
    // starts Qt's GUI side still has a platform.
    enum class Screen { None, Offscreen };
    Run quorv(const QStringList &arguments, Screen screen = Screen::None);

    CatalogueFixture m_data;
    // Stands as HOME and holds the config and runtime folders and the PDF files the runs write.
    QTemporaryDir m_home;
};

// The catalogue option and its location are put before every argument list, so each run reads the
// catalogue built in initTestCase; a crash gives code -1 with whatever was written to the error
// output.
Run TestCardsCommandLine::quorv(const QStringList &arguments, Screen screen)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings and documents of the test's own; no screen.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    // Inherited display settings are dropped, so a None run gets no display from the environment.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    if (screen == Screen::Offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORV_PROGRAM),
            QStringList{QStringLiteral("--catalogue"), m_data.location} + arguments);
    // After two minutes the run counts as failed, with code -1 and no errors.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

void TestCardsCommandLine::initTestCase()
{
    QVERIFY(m_data.opened);
    QVERIFY(m_home.isValid());
    // Qt warns on the error output when the runtime folder's permissions are not 0700, and the
    // tests compare that output exactly, some against an empty string.
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
    const QString game = QStringLiteral("ROYAUMES");
    // A failed addSpell gives 0, which the check on both ids then catches.
    const int soins =
        m_data.catalogue.addSpell(game, QStringLiteral("Soins"), fixture("desc-soins.rtf"))
            .valueOr(0);
    const int feu =
        m_data.catalogue
            .addSpell(game, QStringLiteral("Boule de feu"), fixture("desc-boule-de-feu.rtf"))
            .valueOr(0);
    QVERIFY(soins && feu);
    // Each character here serves a refusal or a success: ÉLODIE knows two spells, CÉLIA none,
    // BRUNO belongs to another game.
    QVERIFY(m_data.character(QStringLiteral("ÉLODIE"), game, {soins, feu}));
    QVERIFY(m_data.character(QStringLiteral("CÉLIA"), game));
    QVERIFY(m_data.character(QStringLiteral("BRUNO"), QStringLiteral("ARS MAGICA"), {soins}));
    // A game name with accents, for the rules on how names may be typed.
    const QString epees = QStringLiteral("ÉPÉES ET SORTILÈGES");
    const int lame =
        m_data.catalogue.addSpell(epees, QStringLiteral("Lame"), fixture("desc-soins.rtf"))
            .valueOr(0);
    QVERIFY(lame);
    QVERIFY(m_data.character(QStringLiteral("ALDÉRIC"), epees, {lame}));
}

// The lower-case row expects the title with the names as stored, in capitals.
void TestCardsCommandLine::writesTheFiles_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("title");

    QTest::newRow("cards") << "--cards"
                           << "ROYAUMES"
                           << "ÉLODIE"
                           << "Cartes de sorts - ROYAUMES - ÉLODIE";
    QTest::newRow("cards, names typed in lower case") << "--cards"
                                                      << "royaumes"
                                                      << "élodie"
                                                      << "Cartes de sorts - ROYAUMES - ÉLODIE";
    QTest::newRow("sheet") << "--sheet-pdf"
                           << "ROYAUMES"
                           << "ÉLODIE"
                           << "Feuille - ROYAUMES - ÉLODIE";
}

void TestCardsCommandLine::writesTheFiles()
{
    QFETCH(QString, option);
    QFETCH(QString, game);
    QFETCH(QString, character);
    QFETCH(QString, title);

    const QString path = m_home.filePath(QStringLiteral("sortie.pdf"));
    // An older file must not let a row pass that wrote nothing.
    QFile::remove(path);
    const Run run = quorv({option, game, character, path});
    // The error output is compared before the code, so a failure shows the program's message.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.code, 0);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Boule de feu")) &&
                 text.contains(QStringLiteral("Soins")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ROYAUMES - ÉLODIE")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(60000));
    // The spaces match the column pdfinfo aligns its values to.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QStringLiteral("Title:           ") + title));
    // The sheet's name appears once as its heading; cards would repeat it in every title band and
    // footer.
    if (option == QStringLiteral("--sheet-pdf")) {
        // The sheet's own heading stands first, and no card's title band is there.
        QCOMPARE(words(text).mid(0, 3), QStringList({"ROYAUMES", "-", "ÉLODIE"}));
        QCOMPARE(text.count(QStringLiteral("ROYAUMES - ÉLODIE")), 1);
    }
}

void TestCardsCommandLine::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errors");

    const QString out = QStringLiteral("x.pdf");
    QTest::newRow("unknown character") << QStringList{"--cards", "ROYAUMES", "NINON", out} << 1
                                       << "Le perso «\u00A0NINON\u00A0» n'existe pas.\n";
    QTest::newRow("character of another game")
        << QStringList{"--sheet-pdf", "ROYAUMES", "BRUNO", out} << 1
        << "Le perso «\u00A0BRUNO\u00A0» n'est pas un perso du jeu «\u00A0ROYAUMES\u00A0».\n";
    QTest::newRow("character who knows no spell")
        << QStringList{"--cards", "ROYAUMES", "CÉLIA", out} << 1
        << "Le perso «\u00A0CÉLIA\u00A0» ne connaît aucun sort.\n";
    // The %1 is filled in by refusals with the file's full path.
    QTest::newRow("file in no folder")
        << QStringList{"--cards", "ROYAUMES", "ÉLODIE", "pas/de/dossier.pdf"} << 1
        << "Le fichier «\u00A0%1\u00A0» n'a pas pu être enregistré : son dossier n'existe pas.\n";
    // Wrong usage ends with code 2, a refused name or file with code 1.
    QTest::newRow("missing file name") << QStringList{"--cards", "ROYAUMES", "ÉLODIE"} << 2
                                       << "Utilisation : quorv --cards JEU PERSO FICHIER.pdf\n";
    QTest::newRow("both at once") << QStringList{"--cards", "--sheet-pdf", "ROYAUMES", "ÉLODIE",
                                                 out}
                                  << 2 << "Utilisation : quorv --cards JEU PERSO FICHIER.pdf\n";
}

void TestCardsCommandLine::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, errors);

    // Relative file names are the test's own folder's.
    QString &file = arguments.last();
    // Only a last argument ending in .pdf is a file; in the row with no file name, ÉLODIE stays as
    // it is.
    if (file.endsWith(QStringLiteral(".pdf")))
        file = m_home.filePath(file);
    // QString::arg warns when the string holds no placeholder, so it is called only where %1
    // appears.
    errors = errors.contains(QStringLiteral("%1")) ? errors.arg(file) : errors;
    const Run run = quorv(arguments);
    QCOMPARE(run.errors, errors);
    QCOMPARE(run.code, code);
    // A refusal must not leave even a partial file behind.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("x.pdf"))));
}

// A mistyped option is said and ends the program before anything of the windows'
// has started, with no thread left at work.
void TestCardsCommandLine::unknownOptionEndsCleanly()
{
    // Run with a platform, so the option is refused even when the GUI side could start.
    const Run run = quorv({QStringLiteral("--tabel")}, Screen::Offscreen);
    QCOMPARE(run.errors, QStringLiteral("quorv: Option inconnue \"tabel\".\n"));
    QCOMPARE(run.code, 1);
}

void TestCardsCommandLine::namesTypedByOneRule_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errors");

    const QString pdf = QStringLiteral("nom.pdf");
    const QString file = QStringLiteral("nom.quorv");
    QTest::newRow("export, the name as stored")
        << QStringList{"--export-game", "ÉPÉES ET SORTILÈGES", file} << 0 << "";
    QTest::newRow("export, accented name in lower case")
        << QStringList{"--export-game", "épées et sortilèges", file} << 0 << "";
    // Accents count: the name without them names no game, so nothing is exported.
    QTest::newRow("export, accents left out name no game")
        << QStringList{"--export-game", "EPEES ET SORTILEGES", file} << 1
        << "Le jeu «\u00A0EPEES ET SORTILEGES\u00A0» n'a pas été exporté dans «\u00A0%1\u00A0»."
           "\nCe jeu n'est pas dans le catalogue.\n";
    QTest::newRow("cards, both names in lower case")
        << QStringList{"--cards", "épées et sortilèges", "aldéric", pdf} << 0 << "";
    QTest::newRow("sheet, names in mixed case")
        << QStringList{"--sheet-pdf", "Épées Et Sortilèges", "Aldéric", pdf} << 0 << "";
    QTest::newRow("cards, a missing game is blamed, not the character")
        << QStringList{"--cards", "NOPE", "ALDÉRIC", pdf} << 1
        << "Le jeu «\u00A0NOPE\u00A0» n'existe pas.\n";
    QTest::newRow("sheet, accents left out name no character")
        << QStringList{"--sheet-pdf", "épées et sortilèges", "ALDERIC", pdf} << 1
        << "Le perso «\u00A0ALDERIC\u00A0» n'existe pas.\n";
}

// One rule for every name the command line takes: as stored, or differing only by
// case; accents count.
void TestCardsCommandLine::namesTypedByOneRule()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, errors);

    QString &file = arguments.last();
    // Made absolute and removed, so the existence check below tells what this run wrote.
    file = m_home.filePath(file);
    QFile::remove(file);
    errors = errors.contains(QStringLiteral("%1")) ? errors.arg(file) : errors;
    const Run run = quorv(arguments);
    QCOMPARE(run.errors, errors);
    QCOMPARE(run.code, code);
    // A file exists exactly when the program succeeded.
    QCOMPARE(QFile::exists(file), code == 0);
    // Only a successful export is read back by an import.
    if (code != 0 || !file.endsWith(QStringLiteral(".quorv")))
        return;
    // The game inside a shared file is named by the same rule.
    const Run imported = quorv({QStringLiteral("--import-game"), file, QStringLiteral("--game"),
                                QStringLiteral("épées et sortilèges"), QStringLiteral("--as"),
                                QStringLiteral("copie")});
    QCOMPARE(imported.errors, QString());
    QCOMPARE(imported.code, 0);
    // A catalogue opened apart reads what the program wrote to the same location.
    Catalogue check;
    QUORV_VERIFY_OK(check.open(m_data.location));
    // The game is stored under the upper-case form of the name given with --as.
    QVERIFY(check.games().valueOr({}).contains(QStringLiteral("COPIE")));
    // Removed so the shared catalogue holds no COPIE when the next export row imports again.
    QUORV_VERIFY_OK(check.deleteGame(QStringLiteral("COPIE")));
}

// The test process itself needs no GUI; only the program it starts may.
QTEST_GUILESS_MAIN(TestCardsCommandLine)
#include "tst_cards_command_line.moc"
