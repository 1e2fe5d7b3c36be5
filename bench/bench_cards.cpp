// The spell cards and the sheet as PDF files, for a character who knows 500
// spells of about 2 KB of RTF each. Goals, as ratios in one run: the cards at
// most twice the sheet, and the sheet (built from the spells and printed page
// by page) at most 1.5 times Qt's own QTextDocument::print of the same sheet
// onto a PDF writer.
#include "ratio_reporter.h"
#include "sheet_spells.h"

#include "sheet/cards.h"
#include "sheet/sheet_pdf.h"

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

using namespace quorv;
using quorv::bench::spells;

namespace
{

const QString Game = QStringLiteral("ROYAUMES OUBLIÉS");
const QString Character = QStringLiteral("ÉLODIE");

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const char *name)
{
    return folder().filePath(QString::fromLatin1(name));
}

void cardsToPdf(benchmark::State &state)
{
    const cards::Footer footer{Game, Character};
    for (auto _ : state) {
        const PdfOutcome outcome =
            cards::saveCardsPdf(path("cartes.pdf"), QStringLiteral("Cartes"), footer, spells());
        if (outcome != PdfOutcome::Written)
            state.SkipWithError("cards not written");
    }
}

void sheetToPdf(benchmark::State &state)
{
    for (auto _ : state) {
        const PdfOutcome outcome =
            sheet::saveSheetPdf(path("feuille.pdf"), Game, Character, spells());
        if (outcome != PdfOutcome::Written)
            state.SkipWithError("sheet not written");
    }
}

// Qt's printing of the sheet already built, onto a PDF writer as the sheet's
// own: A4, the same resolution, to a file.
void qtPrintOfTheSheet(benchmark::State &state)
{
    QTextDocument doc;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(8.25);
    doc.setDefaultFont(font);
    sheet::compose(&doc, Game, Character, spells());
    for (auto _ : state) {
        QFile file(path("qt.pdf"));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no file");
            break;
        }
        QPdfWriter pdf(&file);
        pdf.setTitle(QStringLiteral("Feuille"));
        pdf.setResolution(1200);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        doc.print(&pdf);
    }
}

} // namespace

BENCHMARK(cardsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sheetToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(qtPrintOfTheSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%d spells\n", int(spells().size()));
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"cardsToPdf/iterations:3", "sheetToPdf/iterations:3"}}, 2.0);
    reporter.printRatios({{"sheetToPdf/iterations:3", "qtPrintOfTheSheet/iterations:3"}}, 1.5);
    benchmark::Shutdown();
    return 0;
}
