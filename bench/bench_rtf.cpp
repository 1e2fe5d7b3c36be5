// The RTF codec against Qt's own HTML import and export of the same content:
// reading a 64 KB description and a 2 MB sheet, and writing them.
// Goals: reading takes at most as long as setHtml, writing at most half of toHtml.
// After the run, one line per pair gives the ratio of the two mean CPU times.
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include "richtext/rich_text_box.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace quorv;

namespace
{

// A description as the editor makes them: several fonts, sizes, colours,
// bold, italic, underline, centred titles, accented French text.
QTextDocument *makeDescription(int targetRtfBytes)
{
    auto *doc = new QTextDocument;
    QTextCursor c(doc);
    const QStringList fonts{"Verdana", "Times New Roman", "Arial", "Courier New"};
    const QList<QColor> colors{Qt::black, Qt::red, Qt::blue, QColor(0, 128, 0)};
    const QString words = QStringLiteral(
        "Le lanceur projette une sphère de feu qui explose à l’impact ; les créatures "
        "prises dans la zone subissent des dégâts, un jet de réflexes réussi les réduit "
        "de moitié. Portée : 30 mètres, durée : instantanée, composantes : V, S, M.");
    int i = 0;
    while (RtfWriter::write(doc).size() < targetRtfBytes) {
        for (int k = 0; k < 40; ++k, ++i) {
            QTextBlockFormat block;
            block.setAlignment(i % 7 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            c.insertBlock(block);
            for (int run = 0; run < 5; ++run) {
                QTextCharFormat f;
                f.setFontFamilies({fonts[(i + run) % fonts.size()]});
                f.setFontPointSize(8 + (i + run) % 4 * 1.5);
                f.setFontWeight((i + run) % 3 == 0 ? QFont::Bold : QFont::Normal);
                f.setFontItalic((i + run) % 5 == 0);
                f.setFontUnderline((i + run) % 7 == 0);
                if ((i + run) % 4)
                    f.setForeground(colors[(i + run) % colors.size()]);
                c.insertText(words.mid((i * 13 + run * 29) % 120, 40 + run * 7), f);
            }
        }
    }
    return doc;
}

struct Content {
    QByteArray rtf;
    QString html;
};

const Content &content(int size)
{
    static std::map<int, Content> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        QTextDocument *doc = makeDescription(size);
        Content made{RtfWriter::write(doc), doc->toHtml()};
        delete doc;
        it = cache.emplace(size, std::move(made)).first;
    }
    return it->second;
}

constexpr int Description = 64 * 1024;
constexpr int Sheet = 2 * 1024 * 1024;

void readRtf(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        RtfReader::read(c.rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * c.rtf.size());
}

void setHtml(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(c.html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

// The same inside the widgets that show them, where the layout follows each change.
void boxSetTextRtf(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    RichTextBox box;
    box.resize(800, 600);
    for (auto _ : state) {
        box.setTextRTF(c.rtf);
        benchmark::DoNotOptimize(box.document()->characterCount());
    }
}

void editSetHtml(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    QTextEdit edit;
    edit.resize(800, 600);
    for (auto _ : state) {
        edit.setHtml(c.html);
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
}

void writeRtf(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    QTextDocument doc;
    RtfReader::read(c.rtf, &doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(&doc));
}

void toHtml(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    QTextDocument doc;
    RtfReader::read(c.rtf, &doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.toHtml());
}

// Keeps each benchmark's mean CPU time per iteration for the ratio lines: on a
// shared machine it varies less than the wall clock.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(readRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(setHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(boxSetTextRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(editSetHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(writeRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(toHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int size : {Description, Sheet})
        std::printf("content %d: RTF %lld bytes, HTML %lld characters\n", size,
                    static_cast<long long>(content(size).rtf.size()),
                    static_cast<long long>(content(size).html.size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char *what, const char *ours, const char *qt, int size,
                           double goal) {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%s/%d", ours, size);
        std::snprintf(b, sizeof b, "%s/%d", qt, size);
        const auto ta = reporter.times.find(a);
        const auto tb = reporter.times.find(b);
        if (ta == reporter.times.end() || tb == reporter.times.end() || tb->second <= 0)
            return;
        const double r = ta->second / tb->second;
        std::printf("ratio %-6s %-22s %.2f (goal <= %.1f) %s\n",
                    size == Description ? "64 KB" : "2 MB", what, r, goal,
                    r <= goal ? "met" : "MISSED");
    };
    for (int size : {Description, Sheet}) {
        ratio("read RTF / setHtml", "readRtf", "setHtml", size, 1.0);
        ratio("write RTF / toHtml", "writeRtf", "toHtml", size, 0.5);
        ratio("box RTF / edit setHtml", "boxSetTextRtf", "editSetHtml", size, 1.0);
    }
    benchmark::Shutdown();
    return 0;
}
