// The RTF codec in process.
// - Reading into a QTextDocument against the floor of filling a document:
//   setPlainText of the same text followed by the same format changes (one
//   per run, one per paragraph). Goal: at most 2x that floor.
// - Reading and writing against Qt's own HTML import and export of the same
//   content. Goals: reading at most setHtml, writing at most half of toHtml.
// - Pathological inputs against a plain document of the same size, so that a
//   slow-down worse than linear shows as a ratio far above 1.
// After the usual table, one line per pair gives the ratio of the two times,
// by CPU time (on a shared machine the wall clock also counts the waits for a
// processor) and by wall time beside it.
#include "richtext/rich_text_box.h"
#include "richtext/rtf_document_sink.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// What a reading gives, kept to be put into a document by other means: the
// plain text, and per run and per paragraph the format the reader gives it.
class RecordingSink final : public RtfSink
{
public:
    struct Run {
        int start, end;
        QTextCharFormat format;
    };
    QString plain;
    std::vector<Run> runs;
    std::vector<QTextBlockFormat> blocks;

    void text(QStringView s, const RtfCharStyle &style) override
    {
        const int start = int(plain.size());
        plain.append(s);
        runs.push_back({start, int(plain.size()), RtfDocumentSink::charFormat(style)});
    }
    void paragraphEnd(const RtfParStyle &par, const RtfCharStyle &) override
    {
        blocks.push_back(RtfDocumentSink::blockFormat(par));
        plain.append(u'\n');
    }
};

struct Content {
    QByteArray rtf;
    QString html;
    RecordingSink read;
    Content(QByteArray r, QString h) : rtf(std::move(r)), html(std::move(h)) {}
};

const Content &content(int size)
{
    static std::map<int, Content> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        QTextDocument *doc = makeDescription(size);
        it = cache.try_emplace(size, RtfWriter::write(doc), doc->toHtml()).first;
        delete doc;
        RtfReader::read(it->second.rtf, it->second.read);
        it->second.read.plain.chop(1); // setPlainText makes the last paragraph of itself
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

// The floor of filling a document: the same text and the same format changes.
void plainTextAndFormats(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(c.read.plain);
        QTextCursor cursor(&doc);
        cursor.beginEditBlock();
        for (const RecordingSink::Run &run : c.read.runs) {
            cursor.setPosition(run.start);
            cursor.setPosition(run.end, QTextCursor::KeepAnchor);
            cursor.setCharFormat(run.format);
        }
        size_t i = 0;
        for (QTextBlock b = doc.begin(); b.isValid() && i < c.read.blocks.size(); b = b.next())
            QTextCursor(b).setBlockFormat(c.read.blocks[i++]);
        cursor.endEditBlock();
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

// The text alone, as quorv-rtf text takes it: no document at all.
void readRtfText(benchmark::State &state)
{
    const Content &c = content(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::plainText(c.rtf));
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

// --- pathological inputs ------------------------------------------------------

enum Pathology { DeepNesting, TinyGroups, ManyFonts, HugeWord, PathologyCount };
const char *const PathologyName[] = {"deep nesting", "a million tiny groups", "10000 fonts",
                                     "one huge control word"};

QByteArray pathological(int kind)
{
    switch (kind) {
    case DeepNesting: // far past the depth cap, closed again
        return "{\\rtf1 " + QByteArray(500000, '{') + "x" + QByteArray(500000, '}') + "}";
    case TinyGroups:
        return "{\\rtf1 " + QByteArray("{x}").repeated(1000000) + "}";
    case ManyFonts: {
        // The table, then paragraphs of ordinary text, each in another of its fonts.
        QByteArray rtf = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 10000; ++i)
            rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 Police " +
                   QByteArray::number(i) + ";}";
        rtf += "}";
        const QByteArray line = QByteArray("un texte ordinaire ").repeated(15) + "\\par\r\n";
        for (int i = 0; rtf.size() < 1000000; ++i)
            rtf += "\\f" + QByteArray::number(i * 7 % 10000) + " " + line;
        return rtf + "}";
    }
    case HugeWord:
    default:
        return "{\\rtf1\\" + QByteArray(1000000, 'x') + " ok}";
    }
}

// A plain document of a given size: words and a paragraph every 300 bytes.
QByteArray plainOfSize(qsizetype size)
{
    QByteArray rtf = "{\\rtf1 ";
    const QByteArray line = QByteArray("un texte ordinaire ").repeated(15) + "\\par\r\n";
    while (rtf.size() + line.size() < size)
        rtf += line;
    rtf += QByteArray(size - rtf.size() - 1, 'x');
    return rtf + "}";
}

const QByteArray &pathologicalInput(int kind, bool plain)
{
    static std::map<std::pair<int, bool>, QByteArray> cache;
    auto it = cache.find({kind, plain});
    if (it == cache.end()) {
        const QByteArray bad = pathological(kind);
        it = cache.emplace(std::pair{kind, plain}, plain ? plainOfSize(bad.size()) : bad).first;
    }
    return it->second;
}

void readPathological(benchmark::State &state)
{
    const QByteArray &rtf = pathologicalInput(int(state.range(0)), false);
    state.SetLabel(PathologyName[state.range(0)]);
    for (auto _ : state) {
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

void readPlainOfSameSize(benchmark::State &state)
{
    const QByteArray &rtf = pathologicalInput(int(state.range(0)), true);
    state.SetLabel(PathologyName[state.range(0)]);
    for (auto _ : state) {
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

// Keeps each case's mean CPU and wall time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_times[r.benchmark_name()] = {r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios(const std::vector<std::pair<std::string, std::string>> &pairs, double goal)
    {
        for (const auto &[measured, baseline] : pairs) {
            const auto m = m_times.find(measured);
            const auto b = m_times.find(baseline);
            if (m == m_times.end() || b == m_times.end() || b->second.first <= 0) {
                std::printf("  %-28s not measured\n", measured.c_str());
                continue;
            }
            const double cpu = m->second.first / b->second.first;
            const double wall = m->second.second / b->second.second;
            std::printf("  %-26s / %-30s CPU %8.2fx (goal <= %.1fx, %s), wall %8.2fx\n",
                        measured.c_str(), baseline.c_str(), cpu, goal,
                        cpu <= goal ? "met" : "MISSED", wall);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> m_times;
};

} // namespace

BENCHMARK(readRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(plainTextAndFormats)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(readRtfText)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(setHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(boxSetTextRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(editSetHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(writeRtf)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(toHtml)->Arg(Description)->Arg(Sheet)->Unit(benchmark::kMillisecond);
BENCHMARK(readPathological)->DenseRange(0, PathologyCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(readPlainOfSameSize)->DenseRange(0, PathologyCount - 1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int size : {Description, Sheet})
        std::printf("content %d: RTF %lld bytes, %zu runs, %zu paragraphs, HTML %lld characters\n",
                    size, static_cast<long long>(content(size).rtf.size()),
                    content(size).read.runs.size(), content(size).read.blocks.size(),
                    static_cast<long long>(content(size).html.size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const auto pairs = [](const char *ours, const char *theirs) {
        Pairs p;
        for (int size : {Description, Sheet})
            p.emplace_back(std::string(ours) + "/" + std::to_string(size),
                           std::string(theirs) + "/" + std::to_string(size));
        return p;
    };
    std::printf("\nReading into a document against the floor of filling one:\n");
    reporter.printRatios(pairs("readRtf", "plainTextAndFormats"), 2.0);
    std::printf("\nReading and writing against Qt's HTML:\n");
    reporter.printRatios(pairs("readRtf", "setHtml"), 1.0);
    reporter.printRatios(pairs("boxSetTextRtf", "editSetHtml"), 1.0);
    reporter.printRatios(pairs("writeRtf", "toHtml"), 0.5);
    std::printf("\nPathological inputs against a plain document of the same size "
                "(0 deep nesting, 1 a million tiny groups, 2 10000 fonts, 3 one huge control "
                "word):\n");
    Pairs patho;
    for (int k = 0; k < PathologyCount; ++k)
        patho.emplace_back("readPathological/" + std::to_string(k),
                           "readPlainOfSameSize/" + std::to_string(k));
    reporter.printRatios(patho, 3.0);
    benchmark::Shutdown();
    return 0;
}
