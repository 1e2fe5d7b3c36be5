// The sheet button and the print button of the main window: the real window with
// its installed commands, a real catalogue file, scripted dialogs and printer.

#include "../richtext/doc_dump.h"
#include "../support/window_harness.h"
#include "scripted_doubles.h"
#include "sheet_fixtures.h"

#include "richtext/rtf_writer.h"

#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace quorv;
using quorv::test::dumpDocument;
using namespace quorv::testing;

namespace
{

const QString Game = QStringLiteral("ROYAUMES");
const QString Other = QStringLiteral("ARS MAGICA");
using Kind = ScriptedDialogs::Kind;
using Outcome = Printer::Outcome;

// ÉLODIE knows three spells of ROYAUMES, stored in another order than their names';
// BRUNO knows one spell of ARS MAGICA; CÉLIA knows none.
class Scene : public WindowHarness
{
public:
    QHash<QString, int> num;

    Scene()
    {
        num["Soins"] = add(Game, "Soins", "desc-soins.rtf");
        num["Boule de feu"] = add(Game, "Boule de feu", "desc-boule-de-feu.rtf");
        num["Lueur"] = add(Game, "Lueur", "desc-ends-with-format-change.rtf");
        num["Armure"] = add(Other, "Armure", "desc-soins.rtf");
        data.character(QStringLiteral("ÉLODIE"), Game,
                       {num["Soins"], num["Lueur"], num["Boule de feu"]});
        data.character(QStringLiteral("BRUNO"), Other, {num["Armure"]});
        data.character(QStringLiteral("CÉLIA"), Game);
    }

    int add(const QString &game, const QString &name, const QString &file)
    {
        return data.catalogue.addSpell(game, name, fixture(file)).valueOr(0);
    }

    // Shows the window, makes character current and presses the sheet button.
    fQUORV &showSheetOf(const QString &character)
    {
        fQUORV &f = show();
        click(1, character);
        press(9);
        return f;
    }
};

} // namespace

class TestSheetCommands : public QObject
{
    Q_OBJECT
private slots:
    void warningsLeaveTheSheetHidden_data();
    void warningsLeaveTheSheetHidden();
    void sheetOfTheCurrentCharacter();
    void sheetLiesOverTheSpellLists();
    void spellDeletedElsewhereIsLeftOut();
    void unreadableCatalogueShowsNoSheet();
    void pressesHideAndRebuild();
    void sheetKeepsItsBuildWhileShown();
    void printingNeedsTheSheetShown_data();
    void printingNeedsTheSheetShown();
    void printsTheWholeSheet_data();
    void printsTheWholeSheet();
    void printingKeepsTheScrolledPlace();
    void noPrinterOffersAPdf_data();
    void noPrinterOffersAPdf();
};

void TestSheetCommands::warningsLeaveTheSheetHidden_data()
{
    QTest::addColumn<QString>("character"); // clicked first; empty for none
    QTest::addColumn<QString>("warning");
    QTest::newRow("no current character")
        << ""
        << "Choisissez le perso dont vous voulez afficher la Feuille.";
    QTest::newRow("no current character, game chosen")
        << "game"
        << "Choisissez le perso dont vous voulez afficher la Feuille.";
    QTest::newRow("character without spells") << "CÉLIA"
                                              << "Choisissez au moins un quorv pour le personnage.";
}

void TestSheetCommands::warningsLeaveTheSheetHidden()
{
    QFETCH(QString, character);
    QFETCH(QString, warning);
    Scene s;
    fQUORV &f = s.show();
    if (character == "game")
        s.click(0, Game);
    else if (!character.isEmpty())
        s.click(1, character);
    s.dialogs.shown.clear();
    s.press(9);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Warning);
    QCOMPARE(s.dialogs.shown[0].text, warning);
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("QUORV"));
    QVERIFY(ui(f).R->isHidden());
    QCOMPARE(ui(f).R->Text(), QString());
}

// The heading, then each known spell in the order of LS(1) (by name, whatever the
// stored order), its name bold at 12 points, its description in its own formats.
void TestSheetCommands::sheetOfTheCurrentCharacter()
{
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    QVERIFY(s.dialogs.shown.isEmpty());
    QVERIFY(ui(f).R->isVisible());
    const QStringList expected{
        "center|[ROYAUMES - ÉLODIE]{verdana 14 b}",
        "left|(empty){verdana 8 b}",
        "left|(empty){verdana 8 b}",
        "left|[Boule de feu ]{verdana 12 b}",
        "center|[Boule de feu]{Verdana 10 b fg#ff0000}",
        "left|[Portée : 30 m<tab>Dégâts : 6d6]{Courier New 8.5}",
        "left|[Jet de réflexes]{Courier New 8.5 i fg#0000ff}[ pour la moitié.]{Courier New 8.5}",
        "left|(empty){Courier New 8.5}",
        "left|[Lueur ]{verdana 12 b}",
        "center|[Lueur mauve]{Georgia 11 i fg#800080}",
        "right|[Durée : 1 tour]{Arial 9 b i fg#800080}",
        "right|(empty){Arial 9 b i fg#800080}",
        "left|[Soins ]{verdana 12 b}",
        "right|[Soins légers]{Arial 12 u fg#008000}",
        "left|[Rend 1d8 points de vie — “sans effort”.]{Times New Roman 8.5}",
    };
    const QString diff = quorv::test::lineDifference(dumpDocument(*ui(f).R->document()), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The box's base font is bold verdana now; its size is the designed one.
    QCOMPARE(ui(f).R->font().family(), QStringLiteral("verdana"));
    QVERIFY(ui(f).R->font().bold());
    QCOMPARE(ui(f).R->font().pointSizeF(), 8.25);
}

// Shown, the sheet covers the spell lists, the layout and close buttons and the
// two labels: a click there reaches the sheet.
void TestSheetCommands::sheetLiesOverTheSpellLists()
{
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    QVERIFY(ui(f).R->isVisible());
    const QList<QWidget *> covered{ui(f).LS[0], ui(f).LS[1], ui(f).B[13], ui(f).B[14],
                                   ui(f).B[15], ui(f).L[0],  ui(f).L[1]};
    for (QWidget *w : covered) {
        const QPoint centre = w->geometry().center();
        QVERIFY2(ui(f).R->geometry().contains(w->geometry()), qPrintable(w->objectName()));
        QWidget *top = f.childAt(centre);
        QVERIFY2(top == ui(f).R || ui(f).R->isAncestorOf(top), qPrintable(w->objectName()));
    }
    // The command buttons stay reachable.
    for (int i : {0, 9, 10, 12}) {
        QWidget *top = f.childAt(ui(f).B[i]->geometry().center());
        QVERIFY(top == ui(f).B[i] || ui(f).B[i]->isAncestorOf(top));
    }
}

// A spell that another program deleted after LS(1) was filled has no place on
// the sheet; the others are there.
void TestSheetCommands::spellDeletedElsewhereIsLeftOut()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ÉLODIE"));
    QCOMPARE(ui(f).LS[1]->count(), 3);
    QVERIFY(s.data.catalogue.deleteSpell(s.num["Lueur"]));
    s.press(9);
    QVERIFY(s.dialogs.shown.isEmpty());
    QVERIFY(ui(f).R->isVisible());
    QVERIFY(ui(f).R->Text().contains(QStringLiteral("\r\nBoule de feu \r\n")));
    QVERIFY(ui(f).R->Text().contains(QStringLiteral("\r\nSoins \r\n")));
    QVERIFY(!ui(f).R->Text().contains(QStringLiteral("Lueur")));
}

// When the catalogue cannot be read, its message says why and no sheet shows.
void TestSheetCommands::unreadableCatalogueShowsNoSheet()
{
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ÉLODIE"));
    s.data.catalogue.database().close();
    s.press(9);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Error);
    QVERIFY(!s.dialogs.shown[0].text.isEmpty());
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("QUORV"));
    QVERIFY(ui(f).R->isHidden());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// A second press hides the sheet and keeps its content; a third builds it again
// from the catalogue.
void TestSheetCommands::pressesHideAndRebuild()
{
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    const QString first = ui(f).R->Text();
    s.press(9);
    QVERIFY(ui(f).R->isHidden());
    QCOMPARE(ui(f).R->Text(), first);
    QVERIFY(s.data.catalogue.updateSpell(s.num["Lueur"], Game, QStringLiteral("Lueur"),
                                         QStringLiteral("{\\rtf1 Nouvelle lueur\\par}")));
    s.press(9);
    QVERIFY(ui(f).R->isVisible());
    QVERIFY(ui(f).R->Text().contains(QStringLiteral("Lueur \r\nNouvelle lueur\r\n")));
    QVERIFY(!ui(f).R->Text().contains(QStringLiteral("Lueur mauve")));
    QVERIFY(s.dialogs.shown.isEmpty());
}

// Another character made current while the sheet is shown leaves the old sheet
// on view; the next press hides it, the one after shows the new character's.
void TestSheetCommands::sheetKeepsItsBuildWhileShown()
{
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    const QString elodie = ui(f).R->Text();
    s.click(1, QStringLiteral("BRUNO"));
    QCOMPARE(ui(f).L[1]->text(), QStringLiteral("BRUNO"));
    QVERIFY(ui(f).R->isVisible());
    QCOMPARE(ui(f).R->Text(), elodie);
    s.press(9);
    QVERIFY(ui(f).R->isHidden());
    s.press(9);
    QVERIFY(ui(f).R->isVisible());
    QVERIFY(
        ui(f).R->Text().startsWith(QStringLiteral("ARS MAGICA - BRUNO\r\n\r\n\r\nArmure \r\n")));
}

void TestSheetCommands::printingNeedsTheSheetShown_data()
{
    QTest::addColumn<int>("sheetPresses");
    QTest::newRow("right after the start") << 0;
    QTest::newRow("after the sheet was hidden again") << 2;
}

void TestSheetCommands::printingNeedsTheSheetShown()
{
    QFETCH(int, sheetPresses);
    Scene s;
    fQUORV &f = s.show();
    s.click(1, QStringLiteral("ÉLODIE"));
    for (int i = 0; i < sheetPresses; ++i)
        s.press(9);
    s.press(10);
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Warning);
    QCOMPARE(s.dialogs.shown[0].text,
             QStringLiteral("Affichez la feuille que vous voulez Imprimer."));
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("Impression"));
    QVERIFY(s.printer.jobs.isEmpty());
    QVERIFY(ui(f).R->isHidden());
}

void TestSheetCommands::printsTheWholeSheet_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("caret at the start") << 0 << 0;
    QTest::newRow("caret inside") << 40 << 0;
    QTest::newRow("part of the sheet selected") << 30 << 25;
    QTest::newRow("everything selected") << 0 << 100000;
    QTest::newRow("caret at the end") << 100000 << 0;
}

// One press prints the whole sheet with its formats, whatever was selected; the
// caret is back where it stood, nothing is selected, the sheet is unchanged.
void TestSheetCommands::printsTheWholeSheet()
{
    QFETCH(int, start);
    QFETCH(int, length);
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    const QByteArray shown = RtfWriter::write(ui(f).R->document());
    ui(f).R->setSelStart(start);
    ui(f).R->setSelLength(length);
    const int caret = ui(f).R->SelStart();
    s.press(10);
    QVERIFY(s.dialogs.shown.isEmpty());
    QCOMPARE(s.printer.jobs.size(), 1);
    const ScriptedPrinter::Job &job = s.printer.jobs[0];
    QCOMPARE(job.text, ui(f).R->document()->toPlainText());
    QCOMPARE(job.rtf, shown);
    QCOMPARE(job.jobName, QStringLiteral("Feuille - ROYAUMES - ÉLODIE"));
    QCOMPARE(ui(f).R->SelStart(), caret);
    QCOMPARE(ui(f).R->SelLength(), 0);
    QVERIFY(ui(f).R->isVisible());
    QCOMPARE(RtfWriter::write(ui(f).R->document()), shown);
}

// A sheet longer than the box, scrolled to its middle with the caret at its
// start: printing leaves the box showing the same place.
void TestSheetCommands::printingKeepsTheScrolledPlace()
{
    Scene s;
    QList<int> known;
    for (int i = 0; i < 40; ++i)
        known << s.add(Game, QStringLiteral("Sort %1").arg(i, 2, 10, QLatin1Char('0')),
                       "desc-boule-de-feu.rtf");
    s.data.character(QStringLiteral("ZOÉ"), Game, known);
    fQUORV &f = s.showSheetOf(QStringLiteral("ZOÉ"));
    QScrollBar *bar = ui(f).R->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    ui(f).R->setSelStart(0);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    s.press(10);
    QCOMPARE(s.printer.jobs.size(), 1);
    QCOMPARE(ui(f).R->SelStart(), 0);
    QCOMPARE(bar->value(), place);
}

void TestSheetCommands::noPrinterOffersAPdf_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("file"); // answer of the file dialog, "" to cancel
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("warning"); // after the file dialog, "" for none

    QTest::newRow("no printer, offer declined") << Outcome::NoPrinter << false << "" << false << "";
    QTest::newRow("no printer, saved as PDF")
        << Outcome::NoPrinter << true << "feuille.pdf" << true << "";
    QTest::newRow("no printer, .pdf added to the name")
        << Outcome::NoPrinter << true << "feuille" << true << "";
    QTest::newRow("no printer, file dialog cancelled")
        << Outcome::NoPrinter << true << "" << false << "";
    QTest::newRow("printing failed, saved as PDF")
        << Outcome::Failed << true << "échec.pdf" << true << "";
    QTest::newRow("file cannot be written")
        << Outcome::NoPrinter << true << "pas/de/dossier.pdf" << false
        << "Le fichier «\u00A0%1\u00A0» n'a pas pu être enregistré : son dossier n'existe pas.";
}

// Without a default printer, or when printing fails, a question says so and
// offers a PDF file instead; the sheet and the caret are as after printing.
void TestSheetCommands::noPrinterOffersAPdf()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, accept);
    QFETCH(QString, file);
    QFETCH(bool, written);
    QFETCH(QString, warning);
    Scene s;
    fQUORV &f = s.showSheetOf(QStringLiteral("ÉLODIE"));
    const QString sheetText = ui(f).R->Text();
    ui(f).R->setSelStart(12);
    s.printer.outcomes.enqueue(outcome);
    s.dialogs.questionAnswers.enqueue(accept);
    const QString path = file.isEmpty() ? QString() : s.data.dir.filePath(file);
    s.dialogs.fileAnswers.enqueue(path);
    s.press(10);

    QCOMPARE(s.printer.jobs.size(), 1);
    QVERIFY(s.dialogs.shown.size() >= 1);
    const QString problem = outcome == Outcome::NoPrinter
                                ? QStringLiteral("Aucune imprimante par défaut n'est installée.")
                                : QStringLiteral("L'impression de la Feuille a échoué.");
    QCOMPARE(s.dialogs.shown[0].kind, Kind::Question);
    QCOMPARE(s.dialogs.shown[0].text,
             problem + "\r\nVoulez-vous enregistrer la Feuille dans un fichier PDF\u00A0?");
    QCOMPARE(s.dialogs.shown[0].title, QStringLiteral("Impression"));
    if (accept) {
        QVERIFY(s.dialogs.shown.size() >= 2);
        QCOMPARE(s.dialogs.shown[1].kind, Kind::SaveFile);
        QCOMPARE(s.dialogs.shown[1].text, QStringLiteral("Enregistrer la Feuille en PDF"));
        QCOMPARE(s.dialogs.shown[1].title, QStringLiteral("Documents PDF (*.pdf)"));
        QVERIFY2(s.dialogs.shown[1].defaultText.endsWith(
                     QStringLiteral("/Feuille - ROYAUMES - ÉLODIE.pdf")),
                 qPrintable(s.dialogs.shown[1].defaultText));
    }
    const QString pdf = path.endsWith(QStringLiteral(".pdf")) ? path : path + ".pdf";
    if (warning.isEmpty()) {
        QCOMPARE(s.dialogs.shown.size(), accept ? 2 : 1);
    } else {
        QCOMPARE(s.dialogs.shown.size(), 3);
        QCOMPARE(s.dialogs.shown[2].kind, Kind::Warning);
        QCOMPARE(s.dialogs.shown[2].text, warning.arg(pdf));
        QCOMPARE(s.dialogs.shown[2].title, QStringLiteral("Impression"));
    }
    QCOMPARE(!path.isEmpty() && QFile::exists(pdf), written);
    if (written) // the file holds the whole sheet's text
        QCOMPARE(pdfWords(pdf), words(sheetText));
    QCOMPARE(ui(f).R->Text(), sheetText);
    QCOMPARE(ui(f).R->SelStart(), 12);
    QVERIFY(ui(f).R->isVisible());
}

QTEST_MAIN(TestSheetCommands)
#include "tst_sheet_commands.moc"
