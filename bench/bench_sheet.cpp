// The character sheet of a character who knows 500 spells, each with a
// description of about 2 KB of RTF: building it in one pass, against loading
// the same final document with setHtml (goal: at most as long), and against
// splicing the spells one by one onto the re-read sheet (the ratio is reported).
#include "ratio_reporter.h"
#include "sheet_spells.h"

#include "richtext/rich_text_box.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

using namespace quorv;
using quorv::bench::SpellCount;
using quorv::bench::spells;

namespace
{

// The box's document as the main window designs it.
void designFont(QTextDocument &doc)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(8.25);
    doc.setDefaultFont(f);
}

const QString Game = QStringLiteral("ROYAUMES OUBLIÉS");
const QString Character = QStringLiteral("ÉLODIE");

const QString &finalHtml()
{
    static const QString html = [] {
        QTextDocument doc;
        designFont(doc);
        sheet::compose(&doc, Game, Character, spells());
        return doc.toHtml();
    }();
    return html;
}

void composeSheet(benchmark::State &state)
{
    const QList<SheetSpell> &list = spells();
    for (auto _ : state) {
        QTextDocument doc;
        designFont(doc);
        sheet::compose(&doc, Game, Character, list);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

void setHtmlSameSheet(benchmark::State &state)
{
    const QString &html = finalHtml();
    for (auto _ : state) {
        QTextDocument doc;
        designFont(doc);
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

void composeStepByStep(benchmark::State &state)
{
    const QList<SheetSpell> &list = spells();
    for (auto _ : state) {
        QTextDocument doc;
        designFont(doc);
        sheet::composeStepByStep(&doc, Game, Character, list);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

// The same in the box that shows the sheet, whose layout follows the load.
void composeSheetInBox(benchmark::State &state)
{
    const QList<SheetSpell> &list = spells();
    RichTextBox box;
    box.resize(660, 584);
    for (auto _ : state) {
        box.setBaseFontName(QString::fromLatin1(sheet::BaseFamily));
        box.setBaseFontBold(true);
        box.setTextRTF(sheet::composeRtf(box.document()->defaultFont(), Game, Character, list));
        benchmark::DoNotOptimize(box.document()->characterCount());
    }
}

void setHtmlInBox(benchmark::State &state)
{
    const QString &html = finalHtml();
    RichTextBox box;
    box.resize(660, 584);
    for (auto _ : state) {
        box.setHtml(html);
        benchmark::DoNotOptimize(box.document()->characterCount());
    }
}

} // namespace

BENCHMARK(composeSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(setHtmlSameSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(composeStepByStep)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(composeSheetInBox)->Unit(benchmark::kMillisecond);
BENCHMARK(setHtmlInBox)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qsizetype bytes = 0;
    for (const SheetSpell &s : spells())
        bytes += s.description.size();
    std::printf("%d spells, %lld bytes of descriptions (%lld on average), final HTML %lld "
                "characters\n",
                SpellCount, static_cast<long long>(bytes),
                static_cast<long long>(bytes / SpellCount),
                static_cast<long long>(finalHtml().size()));
    // The one-pass sheet against setHtml of the same document (goal), and the
    // splice-by-splice sheet against the one-pass one (its ratio shows the gain).
    return quorv::bench::ratioMain(argc, argv,
                                   {{"composeSheet", "setHtmlSameSheet"},
                                    {"composeSheetInBox", "setHtmlInBox"},
                                    {"composeSheet", "composeStepByStep/iterations:1"}},
                                   1.0);
}
