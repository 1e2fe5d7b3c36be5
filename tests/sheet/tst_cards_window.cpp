// The spell cards and the PDF files in the main window: the right-click menus
// and their shortcuts, the file dialog, printing, progress. The real window with
// its installed commands, a real catalogue file, scripted dialogs, printer and
// progress; the files written are read back through poppler.

#include "../support/window_harness.h"
#include "sheet_fixtures.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace quorv;
using namespace quorv::testing;

namespace
{

const QString Game = QStringLiteral("ROYAUMES");
using Kind = ScriptedDialogs::Kind;
using Place = fQUORV::Place;

const QString KnownCards = QStringLiteral("Imprimer les cartes de sorts");
const QString KnownCardsPdf = QStringLiteral("Enregistrer les cartes en PDF…");
const QString SheetPdf = QStringLiteral("Enregistrer la Feuille en PDF…");
const QString PrintSheet = QStringLiteral("Imprimer la Feuille");
const QString GameCards = QStringLiteral("Imprimer les cartes du jeu");
const QString GameCardsPdf = QStringLiteral("Enregistrer les cartes du jeu en PDF…");
const QString ChosenCards = QStringLiteral("Imprimer les cartes des sorts choisis");
const QString ChosenCardsPdf = QStringLiteral("Enregistrer les cartes des sorts choisis en PDF…");
// The search's entry, which follows the cards' in the menus of the spell lists.
const QString FindSpell = QStringLiteral("Chercher un sort…");

QString pdfTitle(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// ÉLODIE knows three spells of ROYAUMES, which has a fourth; CÉLIA knows none.
class Scene : public WindowHarness
{
public:
    QHash<QString, int> num;

    enum class Progress { Scripted, RealBox };

    explicit Scene(Progress shown = Progress::Scripted)
    {
        if (shown == Progress::RealBox)
            services.progress = nullptr; // the commands make their own progress box
        num["Soins"] = add("Soins", "desc-soins.rtf");
        num["Boule de feu"] = add("Boule de feu", "desc-boule-de-feu.rtf");
        num["Puces"] = add("Puces", "wordpad-symbol-bullets.rtf");
        num["Lueur"] = add("Lueur", "desc-ends-with-format-change.rtf");
        data.character(QStringLiteral("ÉLODIE"), Game,
                       {num["Soins"], num["Puces"], num["Boule de feu"]});
        data.character(QStringLiteral("CÉLIA"), Game);
        show();
    }

    int add(const QString &name, const QString &file)
    {
        return data.catalogue.addSpell(Game, name, fixture(file)).valueOr(0);
    }

    // The entry of a place's menu named text.
    QAction *entry(Place place, const QString &text)
    {
        for (QAction *a : window->menuActions(place))
            if (a->text() == text)
                return a;
        qWarning("no entry %s", qPrintable(text));
        return nullptr;
    }

    void run(Place place, const QString &text)
    {
        if (QAction *a = entry(place, text))
            a->trigger();
    }

    QString file(const QString &name) const { return data.dir.filePath(name); }
};

QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *a : actions)
        list << a->text();
    return list;
}

} // namespace

class TestCardsWindow : public QObject
{
    Q_OBJECT
private slots:
    void menusOfThePlaces();
    void warningsWriteNothing_data();
    void warningsWriteNothing();
    void knownCardsSavedAsPdf();
    void shortcutOpensTheFileDialog();
    void knownCardsPrinted();
    void noPrinterOffersAPdfFile_data();
    void noPrinterOffersAPdfFile();
    void noProgressBoxOverTheQuestion();
    void gameCardsNameNoCharacter();
    void gameCardsAllOrChosen();
    void stoppedWorkWritesNothing();
    void unwritableFileIsSaid_data();
    void unwritableFileIsSaid();
    void sheetPdfShownOrNot();
};

// The spell lists and the sheet offer the cards and the PDF files, each entry
// with a shortcut of its own.
void TestCardsWindow::menusOfThePlaces()
{
    Scene s;
    fQUORV &f = *s.window;
    QCOMPARE(texts(f.menuActions(Place::KnownSpells)),
             QStringList({KnownCards, KnownCardsPdf, SheetPdf, FindSpell}));
    QCOMPARE(texts(f.menuActions(Place::GameSpells)),
             QStringList({GameCards, GameCardsPdf, ChosenCards, ChosenCardsPdf, FindSpell}));
    QCOMPARE(texts(f.menuActions(Place::Sheet)),
             QStringList({PrintSheet, SheetPdf, KnownCards, KnownCardsPdf}));

    QList<QAction *> all;
    for (Place p : {Place::KnownSpells, Place::GameSpells, Place::Sheet})
        for (QAction *a : f.menuActions(p))
            if (!all.contains(a))
                all << a;
    QStringList keys;
    for (QAction *a : all) {
        QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
        keys << a->shortcut().toString();
    }
    keys.removeDuplicates();
    QCOMPARE(keys.size(), all.size());
}

void TestCardsWindow::warningsWriteNothing_data()
{
    QTest::addColumn<QString>("character"); // made current first, if any
    QTest::addColumn<bool>("chooseGame");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    const QString cards = QStringLiteral("Cartes de sorts");
    QTest::newRow("cards of no character")
        << QString() << false << Place::KnownSpells << KnownCards
        << "Choisissez le perso dont vous voulez les cartes de sorts." << cards;
    QTest::newRow("PDF cards of no character")
        << QString() << false << Place::KnownSpells << KnownCardsPdf
        << "Choisissez le perso dont vous voulez les cartes de sorts." << cards;
    QTest::newRow("cards of a character who knows no spell")
        << "CÉLIA" << false << Place::KnownSpells << KnownCardsPdf
        << "Choisissez au moins un quorv pour le personnage." << cards;
    QTest::newRow("sheet of no character")
        << QString() << false << Place::KnownSpells << SheetPdf
        << "Choisissez le perso dont vous voulez enregistrer la Feuille."
        << "Enregistrer la Feuille en PDF";
    QTest::newRow("sheet of a character who knows no spell")
        << "CÉLIA" << false << Place::Sheet << SheetPdf
        << "Choisissez au moins un quorv pour le personnage."
        << "Enregistrer la Feuille en PDF";
    QTest::newRow("cards of no game")
        << QString() << false << Place::GameSpells << GameCardsPdf
        << "Choisissez le jeu dont vous voulez les cartes de sorts." << cards;
    QTest::newRow("chosen cards with no spell chosen")
        << QString() << true << Place::GameSpells << ChosenCards
        << "Choisissez dans la liste du jeu les sorts dont vous voulez les cartes." << cards;
}

// A command with nothing to put on cards says so and neither prints nor asks
// for a file.
void TestCardsWindow::warningsWriteNothing()
{
    QFETCH(QString, character);
    QFETCH(bool, chooseGame);
    QFETCH(Place, place);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, title);

    Scene s;
    if (!character.isEmpty())
        s.click(1, character);
    if (chooseGame)
        QVERIFY(s.window->chooseGame(Game));
    s.run(place, entry);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Warning);
    QCOMPARE(s.dialogs.shown[0].text, text);
    QCOMPARE(s.dialogs.shown[0].title, title);
    QVERIFY(s.printer.jobs.isEmpty());
    QVERIFY(s.progress.labels.isEmpty());
}

// The file dialog proposes "Cartes - JEU - PERSO.pdf" in the documents folder; the file
// is written where the user said, ".pdf" added, with the cards of the known spells.
void TestCardsWindow::knownCardsSavedAsPdf()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    s.dialogs.fileAnswers.enqueue(s.file(QStringLiteral("mes cartes")));
    s.run(Place::KnownSpells, KnownCardsPdf);

    QCOMPARE(s.dialogs.shown.size(), 1);
    const ScriptedDialogs::Box &box = s.dialogs.shown[0];
    QCOMPARE(box.kind, Kind::SaveFile);
    QCOMPARE(box.text, QStringLiteral("Enregistrer les cartes en PDF"));
    QCOMPARE(box.title, QStringLiteral("Documents PDF (*.pdf)"));
    const QFileInfo suggested(box.defaultText);
    QCOMPARE(suggested.fileName(), QStringLiteral("Cartes - ROYAUMES - ÉLODIE.pdf"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY2(suggested.absolutePath() == QDir(documents).absolutePath() ||
                 suggested.absolutePath() == QDir::home().absolutePath(),
             qPrintable(box.defaultText));

    const QString path = s.file(QStringLiteral("mes cartes.pdf"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(pdfTitle(path), QStringLiteral("Cartes de sorts - ROYAUMES - ÉLODIE"));
    const QString text = pdfText(path);
    for (const char *name : {"Soins", "Boule de feu", "Puces"})
        QVERIFY2(text.contains(QString::fromUtf8(name)), name);
    QVERIFY(!text.contains(QStringLiteral("Lueur")));
    QCOMPARE(text.count(QStringLiteral("ROYAUMES - ÉLODIE")), 3);
    QCOMPARE(s.progress.labels, QStringList{QStringLiteral("Préparation des cartes de sorts…")});
    QCOMPARE(s.progress.lastDone, 3);
    QCOMPARE(s.progress.lastTotal, 3);
    QCOMPARE(s.progress.ended, 1);
}

// An entry's shortcut runs it wherever the focus is in the window.
void TestCardsWindow::shortcutOpensTheFileDialog()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    s.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    QTest::keyClick(s.window->focusWidget() ? s.window->focusWidget() : s.window.get(), Qt::Key_K,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].text, QStringLiteral("Enregistrer les cartes en PDF"));
}

// The cards go to the printer as one job, named after the game and character.
void TestCardsWindow::knownCardsPrinted()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    s.run(Place::KnownSpells, KnownCards);
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(s.printer.jobs.size(), 1);
    QCOMPARE(s.printer.jobs[0].jobName, QStringLiteral("Cartes de sorts - ROYAUMES - ÉLODIE"));
    QCOMPARE(s.printer.jobs[0].outcome, Printer::Outcome::Printed);
    const QString path = s.file(QStringLiteral("job.pdf"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(s.printer.jobs[0].pdf);
    out.close();
    const QString text = pdfText(path);
    for (const char *name : {"Soins", "Boule de feu", "Puces"})
        QVERIFY2(text.contains(QString::fromUtf8(name)), name);
    QCOMPARE(s.progress.ended, 1);
}

void TestCardsWindow::noPrinterOffersAPdfFile_data()
{
    QTest::addColumn<Printer::Outcome>("outcome");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("accept");

    QTest::newRow("no printer, PDF accepted")
        << Printer::Outcome::NoPrinter << "Aucune imprimante par défaut n'est installée." << true;
    QTest::newRow("no printer, PDF declined")
        << Printer::Outcome::NoPrinter << "Aucune imprimante par défaut n'est installée." << false;
    QTest::newRow("failed printing, PDF accepted")
        << Printer::Outcome::Failed << "L'impression des cartes a échoué." << true;
}

// Without a printer, or when printing fails, the cards are offered as a PDF file.
void TestCardsWindow::noPrinterOffersAPdfFile()
{
    QFETCH(Printer::Outcome, outcome);
    QFETCH(QString, problem);
    QFETCH(bool, accept);

    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    s.printer.outcomes.enqueue(outcome);
    s.dialogs.questionAnswers.enqueue(accept);
    const QString path = s.file(QStringLiteral("secours.pdf"));
    s.dialogs.fileAnswers.enqueue(path);
    s.run(Place::KnownSpells, KnownCards);

    QCOMPARE(s.dialogs.shown.size(), accept ? 2 : 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Question);
    QCOMPARE(s.dialogs.shown[0].text,
             problem + QStringLiteral("\r\nVoulez-vous enregistrer les cartes dans un fichier "
                                      "PDF\u00A0?"));
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("Cartes de sorts"));
    QCOMPARE(QFile::exists(path), accept);
    if (accept) {
        QCOMPARE(s.dialogs.shown[1].kind, Kind::SaveFile);
        QVERIFY(pdfText(path).contains(QStringLiteral("Boule de feu")));
    }
}

// The game's cards are the game's, whoever is current: no card names a character,
// who may not know its spell.
void TestCardsWindow::gameCardsNameNoCharacter()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    const QString all = s.file(QStringLiteral("jeu-elodie.pdf"));
    s.dialogs.fileAnswers.enqueue(all);
    s.run(Place::GameSpells, GameCardsPdf);
    QCOMPARE(QFileInfo(s.dialogs.shown.at(0).defaultText).fileName(),
             QStringLiteral("Cartes - ROYAUMES.pdf"));
    const QString text = pdfText(all);
    QVERIFY(text.contains(QStringLiteral("Lueur")));
    QVERIFY2(!text.contains(QStringLiteral("ÉLODIE")), qPrintable(text));
    QCOMPARE(pdfTitle(all), QStringLiteral("Cartes de sorts - ROYAUMES"));
}

// The progress box of the printing that failed is gone for good once the printing is
// over: it never shows over the question that follows, however long that stays open.
void TestCardsWindow::noProgressBoxOverTheQuestion()
{
    Scene s(Scene::Progress::RealBox);
    s.click(1, QStringLiteral("ÉLODIE"));
    s.printer.outcomes.enqueue(Printer::Outcome::NoPrinter);
    s.dialogs.questionAnswers.enqueue(false);
    QStringList boxesSeen;
    s.dialogs.whileOpen = [&](const ScriptedDialogs::Box &) {
        // A loop of the box's own, as a message box runs (QTest::qWait would also
        // delete what was left to be deleted later), longer than the second after
        // which a progress box shows.
        QEventLoop open;
        QTimer::singleShot(1500, &open, &QEventLoop::quit);
        open.exec();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QProgressDialog *>(w))
                boxesSeen << qobject_cast<QProgressDialog *>(w)->labelText();
        for (QProgressDialog *box : s.window->findChildren<QProgressDialog *>())
            if (box->isVisible())
                boxesSeen << box->labelText();
    };
    // Run from the program's event loop, as a key press is: what the command leaves
    // to be deleted later waits for the end of the question's own loop.
    QEventLoop program;
    QTimer::singleShot(0, &program, [&] {
        s.run(Place::KnownSpells, KnownCards);
        program.quit();
    });
    program.exec();
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Question);
    QCOMPARE(boxesSeen, QStringList());
    // Nor afterwards.
    s.dialogs.whileOpen = nullptr;
    QTest::qWait(1200);
    for (QProgressDialog *box : s.window->findChildren<QProgressDialog *>())
        QVERIFY2(!box->isVisible(), qPrintable(box->labelText()));
}

// The game's cards hold all its spells, the chosen cards the spell chosen in
// the game's list; with no character current the footer and the file name are
// the game's alone.
void TestCardsWindow::gameCardsAllOrChosen()
{
    Scene s;
    QVERIFY(s.window->chooseGame(Game));
    const QString all = s.file(QStringLiteral("jeu.pdf"));
    s.dialogs.fileAnswers.enqueue(all);
    s.run(Place::GameSpells, GameCardsPdf);
    QCOMPARE(QFileInfo(s.dialogs.shown.at(0).defaultText).fileName(),
             QStringLiteral("Cartes - ROYAUMES.pdf"));
    const QString allText = pdfText(all);
    for (const char *name : {"Soins", "Boule de feu", "Puces", "Lueur"})
        QVERIFY2(allText.contains(QString::fromUtf8(name)), name);
    QCOMPARE(pdfTitle(all), QStringLiteral("Cartes de sorts - ROYAUMES"));

    QVERIFY(s.window->showSpell(s.num["Lueur"]));
    const QString chosen = s.file(QStringLiteral("choisis.pdf"));
    s.dialogs.fileAnswers.enqueue(chosen);
    s.run(Place::GameSpells, ChosenCardsPdf);
    // The folder of the file saved just before.
    QCOMPARE(QFileInfo(s.dialogs.shown.at(1).defaultText).absolutePath(),
             QFileInfo(all).absolutePath());
    const QString chosenText = pdfText(chosen);
    QVERIFY(chosenText.contains(QStringLiteral("Lueur")));
    for (const char *name : {"Soins", "Boule de feu", "Puces"})
        QVERIFY2(!chosenText.contains(QString::fromUtf8(name)), name);

    s.run(Place::GameSpells, ChosenCards);
    QCOMPARE(s.printer.jobs.size(), 1);
    QCOMPARE(s.printer.jobs[0].jobName, QStringLiteral("Cartes de sorts - ROYAUMES"));
}

// Stopped from its progress, the work writes no file and says nothing more.
void TestCardsWindow::stoppedWorkWritesNothing()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    s.progress.stopAt = 2;
    const QString path = s.file(QStringLiteral("arret.pdf"));
    s.dialogs.fileAnswers.enqueue(path);
    s.run(Place::KnownSpells, KnownCardsPdf);
    QCOMPARE(s.dialogs.shown.size(), 1); // the file dialog only
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.progress.lastDone, 2);
    QCOMPARE(s.progress.ended, 1);

    s.run(Place::KnownSpells, KnownCards);
    QCOMPARE(s.printer.jobs.size(), 1);
    QCOMPARE(s.printer.jobs[0].outcome, Printer::Outcome::Cancelled);
    QCOMPARE(s.dialogs.shown.size(), 1);
}

void TestCardsWindow::unwritableFileIsSaid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no such folder") << "pas/de/dossier.pdf"
                                    << "son dossier n'existe pas";
    QTest::newRow("a folder in the file's place") << "dossier.pdf"
                                                  << "c'est un dossier";
    QTest::newRow("a file in the folder's place")
        << "fichier/cartes.pdf"
        << "«\u00A0%1/fichier\u00A0» n'est pas un dossier";
}

// A file that cannot be written is named in a warning, with the cause.
void TestCardsWindow::unwritableFileIsSaid()
{
    QFETCH(QString, file);
    QFETCH(QString, cause);
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    QVERIFY(QDir(s.data.dir.path()).mkdir(QStringLiteral("dossier.pdf")));
    QFile plain(s.file(QStringLiteral("fichier")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = s.file(file);
    if (cause.contains(QStringLiteral("%1")))
        cause = cause.arg(QDir::toNativeSeparators(s.data.dir.path()));
    for (const QString &entry : {KnownCardsPdf, SheetPdf}) {
        s.dialogs.shown.clear();
        s.dialogs.fileAnswers.enqueue(path);
        s.run(Place::KnownSpells, entry);
        QCOMPARE(s.dialogs.shown.size(), 2);
        QCOMPARE(s.dialogs.shown[1].kind, Kind::Warning);
        QCOMPARE(s.dialogs.shown[1].text,
                 QStringLiteral("Le fichier «\u00A0%1\u00A0» n'a pas pu être enregistré : %2.")
                     .arg(QDir::toNativeSeparators(path), cause));
    }
}

// The sheet is saved at any time: hidden, it is built for the file; shown, the
// file holds what the box shows.
void TestCardsWindow::sheetPdfShownOrNot()
{
    Scene s;
    s.click(1, QStringLiteral("ÉLODIE"));
    const QString hidden = s.file(QStringLiteral("cachee.pdf"));
    s.dialogs.fileAnswers.enqueue(hidden);
    s.run(Place::KnownSpells, SheetPdf);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].text, QStringLiteral("Enregistrer la Feuille en PDF"));
    QCOMPARE(QFileInfo(s.dialogs.shown[0].defaultText).fileName(),
             QStringLiteral("Feuille - ROYAUMES - ÉLODIE.pdf"));
    QCOMPARE(pdfTitle(hidden), QStringLiteral("Feuille - ROYAUMES - ÉLODIE"));
    QVERIFY(!s.window->isSheetShown());

    s.press(9);
    QVERIFY(s.window->isSheetShown());
    const QString shown = s.file(QStringLiteral("montree.pdf"));
    s.dialogs.fileAnswers.enqueue(shown);
    s.run(Place::Sheet, SheetPdf);
    QCOMPARE(s.progress.labels, QStringList({QStringLiteral("Préparation de la Feuille…"),
                                             QStringLiteral("Préparation de la Feuille…")}));

    // Its print entry is the print button's, which prints what the box shows.
    s.run(Place::Sheet, PrintSheet);
    QCOMPARE(s.printer.jobs.size(), 1);
    QCOMPARE(s.printer.jobs[0].jobName, QStringLiteral("Feuille - ROYAUMES - ÉLODIE"));
    const QStringList sheet = sorted(words(s.printer.jobs[0].text));
    QVERIFY(sheet.contains(QStringLiteral("Puces")));
    QCOMPARE(sorted(pdfWords(hidden)), sheet);
    QCOMPARE(sorted(pdfWords(shown)), sheet);
}

QTEST_MAIN(TestCardsWindow)
#include "tst_cards_window.moc"
