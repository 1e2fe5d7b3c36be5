// Printing the sheet for real: Qt's printing onto the system's default printer.
// CTest runs this program against a CUPS server of its own whose default queue is
// a cups-pdf printer (cups-pdf-queue.sh); QUORV_PRINT_OUT names the folder where
// the queue writes the printed PDF files, QUORV_PRINT_SPOOL the server's spool,
// which keeps the document of each job. cups-pdf prints through PostScript and
// Ghostscript, whose PDF draws the glyphs as Type 3 procedures that carry no
// text; the text is read from the job's document, the page count from both. A second run points
// CUPS_SERVER at a server that does not exist: the system has no default printer then.

#include "../support/window_harness.h"
#include "sheet_fixtures.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace quorv;
using namespace quorv::testing;

namespace
{

// The number of pages of a PDF file as poppler's pdfinfo counts them; 0 if unreadable.
int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QStringList files(const QString &dir, const QString &pattern)
{
    QStringList files;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The main window on the system's printer; ÉLODIE knows two spells.
class Scene : public WindowHarness
{
public:
    SystemPrinter systemPrinter;
    Services real{data.catalogue, dialogs, help, systemPrinter};

    fQUORV &showSheet()
    {
        const int feu = data.catalogue
                            .addSpell(QStringLiteral("ROYAUMES"), QStringLiteral("Boule de feu"),
                                      fixture(QStringLiteral("desc-boule-de-feu.rtf")))
                            .valueOr(0);
        const int soins = data.catalogue
                              .addSpell(QStringLiteral("ROYAUMES"), QStringLiteral("Soins"),
                                        fixture(QStringLiteral("desc-soins.rtf")))
                              .valueOr(0);
        data.character(QStringLiteral("ÉLODIE"), QStringLiteral("ROYAUMES"), {soins, feu});
        create(Commands::None);
        installCommands(*window, real);
        show();
        click(1, QStringLiteral("ÉLODIE"));
        press(9);
        return *window;
    }
};

} // namespace

class TestPrintCups : public QObject
{
    Q_OBJECT
private slots:
    void printsOnTheDefaultPrinter();
    void printsCardsOnTheDefaultPrinter();
    void noDefaultPrinter();
};

// The print button puts the whole sheet, whatever is selected, on the default
// printer: the PDF that the queue writes holds the sheet's whole text.
void TestPrintCups::printsOnTheDefaultPrinter()
{
    const QString out = qEnvironmentVariable("QUORV_PRINT_OUT");
    if (out.isEmpty())
        QSKIP("runs under CTest, with the CUPS server of cups-pdf-queue.sh");
    QVERIFY(!SystemPrinter::defaultPrinterName().isEmpty());
    QVERIFY(files(out, QStringLiteral("*.pdf")).isEmpty());

    Scene s;
    fQUORV &f = s.showSheet();
    QVERIFY(ui(f).R->isVisible());
    ui(f).R->setSelStart(20);
    ui(f).R->setSelLength(7);
    const int caret = ui(f).R->SelStart();
    s.press(10);
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(ui(f).R->SelStart(), caret);
    QCOMPARE(ui(f).R->SelLength(), 0);

    // The queue converts and writes the job on its own time.
    QTRY_VERIFY_WITH_TIMEOUT(!files(out, QStringLiteral("*.pdf")).isEmpty(), 120000);
    const QString printed = files(out, QStringLiteral("*.pdf")).constFirst();
    const QStringList jobs = files(qEnvironmentVariable("QUORV_PRINT_SPOOL"), QStringLiteral("d*"));
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(pdfWords(jobs[0]), words(ui(f).R->Text()));
    QTRY_VERIFY_WITH_TIMEOUT(pdfPages(printed) > 0, 10000);
    QCOMPARE(pdfPages(printed), pdfPages(jobs[0]));
}

// The cards of the known spells go to the default printer as one job of one
// page: the queue's PDF file holds their text. Runs after the sheet's job.
void TestPrintCups::printsCardsOnTheDefaultPrinter()
{
    const QString out = qEnvironmentVariable("QUORV_PRINT_OUT");
    if (out.isEmpty() || out == QStringLiteral("none"))
        QSKIP("runs under CTest, with the CUPS server of cups-pdf-queue.sh");
    const QString spool = qEnvironmentVariable("QUORV_PRINT_SPOOL");
    const QStringList printedBefore = files(out, QStringLiteral("*.pdf"));
    const QStringList jobsBefore = files(spool, QStringLiteral("d*"));

    Scene s;
    fQUORV &f = s.showSheet();
    QAction *cards = nullptr;
    for (QAction *a : f.menuActions(fQUORV::Place::KnownSpells))
        if (a->text() == QStringLiteral("Imprimer les cartes de sorts"))
            cards = a;
    QVERIFY(cards);
    cards->trigger();
    QVERIFY(s.dialogs.shown.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(files(out, QStringLiteral("*.pdf")).size() > printedBefore.size(),
                             120000);
    QStringList printed = files(out, QStringLiteral("*.pdf"));
    for (const QString &old : printedBefore)
        printed.removeAll(old);
    QStringList jobs = files(spool, QStringLiteral("d*"));
    for (const QString &old : jobsBefore)
        jobs.removeAll(old);
    QCOMPARE(jobs.size(), 1);
    const QString text = pdfText(jobs[0]);
    for (const QString &name : {QStringLiteral("Boule de feu"), QStringLiteral("Soins"),
                                QStringLiteral("ROYAUMES - ÉLODIE")})
        QVERIFY2(text.contains(name), qPrintable(name));
    QCOMPARE(pdfPages(jobs[0]), 1);
    QTRY_VERIFY_WITH_TIMEOUT(pdfPages(printed.constFirst()) > 0, 10000);
    QCOMPARE(pdfPages(printed.constFirst()), 1);
}

// With no default printer, the real printer says so and the sheet is offered as
// a PDF file instead.
void TestPrintCups::noDefaultPrinter()
{
    if (qEnvironmentVariable("QUORV_PRINT_OUT") != QStringLiteral("none"))
        QSKIP("runs under CTest, with CUPS_SERVER naming no server");
    QVERIFY(SystemPrinter::defaultPrinterName().isEmpty());
    Scene s;
    fQUORV &f = s.showSheet();
    s.dialogs.questionAnswers.enqueue(false);
    s.press(10);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].text,
             QStringLiteral("Aucune imprimante par défaut n'est installée.\r\n"
                            "Voulez-vous enregistrer la Feuille dans un fichier PDF\u00A0?"));
    QVERIFY(ui(f).R->isVisible());
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
