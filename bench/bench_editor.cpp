// The spell editor against Qt's own rich-text widget doing the same work:
// - opening a spell with a 64 KB description (load set-up, Ouvrir, window shown)
//   against QTextEdit::setHtml of the same content; goal: at most 0.5×;
// - the toolbar following a selection of a whole 2 MB description (R_SelChange
//   after Ctrl+A) against one toPlainText of the same document; goal: at most 1×.
//   A second pair does the same where only the last word differs, so that the
//   whole selection is read.
#include "editor_parts.h"
#include "scripted_doubles.h"
#include "ratio_reporter.h"

#include "commands/services.h"
#include "editor/bcolordlg.h"
#include "editor/fmodif.h"
#include "main_window/fquorv.h"
#include "session/session.h"
#include "richtext/rtf_writer.h"
#include "shell/dialogs.h"
#include "shell/help_opener.h"
#include "store/catalogue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using namespace quorv;
using quorv::testing::ui;

namespace
{

const QString Game = QStringLiteral("ARS MAGICA");

// A description as users write them: fonts, sizes, colours, bold, italic,
// underline, the three alignments, accented French text; mixed from its first lines.
std::unique_ptr<QTextDocument> makeDescription(qsizetype targetRtfBytes)
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    const QStringList fonts{"Verdana", "Times New Roman", "Arial", "Courier New"};
    const QList<QColor> colours{Qt::black, QColor(192, 0, 0), QColor(0, 0, 160), QColor(0, 128, 0)};
    const QString words = QStringLiteral(
        "Une sphère de flammes jaillit du doigt du lanceur et explose à l'endroit choisi ; "
        "chaque créature prise dans la déflagration subit des dégâts, réduits de moitié "
        "par un jet de réflexes réussi. Portée : 40 mètres. Durée : instantanée.");
    int i = 0;
    qsizetype size = 0;
    while (size < targetRtfBytes) {
        for (int k = 0; k < 20; ++k, ++i) {
            QTextBlockFormat block;
            block.setAlignment(i % 3 == 0   ? Qt::AlignLeft
                               : i % 3 == 1 ? Qt::AlignHCenter
                                            : Qt::AlignRight);
            if (i > 0)
                c.insertBlock(block);
            else
                c.setBlockFormat(block);
            for (int run = 0; run < 4; ++run) {
                QTextCharFormat f;
                f.setFontFamilies({fonts[(i + run) % fonts.size()]});
                f.setFontPointSize(8 + (i + run) % 5 * 2);
                f.setFontWeight((i + run) % 3 == 0 ? QFont::Bold : QFont::Normal);
                f.setFontItalic((i + run) % 5 == 0);
                f.setFontUnderline((i + run) % 7 == 0);
                f.setForeground(colours[(i + run) % colours.size()]);
                c.insertText(words.mid((i * 11 + run * 23) % 100, 50 + run * 9), f);
            }
        }
        size = RtfWriter::write(doc.get()).size();
    }
    return doc;
}

// A worst case for following the selection: 2 MB of runs whose colours change at
// every word, so that the text is cut into many fragments, while font, size, bold,
// italic, underline and alignment stay the same up to the last word, which is bold.
QString lateMixRtf()
{
    static const QString rtf = [] {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(10);
        const QList<QColor> colours{Qt::black, QColor(192, 0, 0), QColor(0, 0, 160)};
        int i = 0;
        while (doc.characterCount() < 1400 * 1000) {
            if (i % 60 == 59)
                c.insertBlock();
            f.setForeground(colours[i % colours.size()]);
            c.insertText(QStringLiteral("sortilège "), f);
            ++i;
        }
        f.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("fin"), f);
        return QString::fromLatin1(RtfWriter::write(&doc));
    }();
    return rtf;
}

// The program's windows over a real catalogue file holding one spell.
struct Editor {
    QTemporaryDir dir;
    Catalogue catalogue;
    ScriptedDialogs dialogs;
    ScriptedHelpOpener help;
    ScriptedColourDialog colours;
    Session session;
    std::unique_ptr<fQUORV> main;
    std::unique_ptr<fModif> editor;
    int num = 0;

    explicit Editor(const QString &rtf)
    {
        (void)catalogue.open(dir.filePath(QStringLiteral("quorv.mdb")));
        num = catalogue.addSpell(Game, QStringLiteral("Boule de feu"), rtf).valueOr(0);
        main = std::make_unique<fQUORV>(session, help);
        editor = std::make_unique<fModif>(catalogue, dialogs, help, colours);
    }

    void open()
    {
        editor->Form_Load();
        editor->setWindowTitle(QStringLiteral("Modification de Sort"));
        editor->Ouvrir(Game, QString::number(num));
    }

    // Opens the spell, then puts rtf in the description box.
    void openWith(const QString &rtf)
    {
        open();
        ui(*editor).R->setTextRTF(rtf);
    }
};

struct Content {
    QString rtf;
    QString html;
};

const Content &content(qsizetype size)
{
    static std::map<qsizetype, Content> cache;
    auto it = cache.find(size);
    if (it == cache.end()) {
        const auto doc = makeDescription(size);
        it = cache
                 .emplace(size,
                          Content{QString::fromLatin1(RtfWriter::write(doc.get())), doc->toHtml()})
                 .first;
    }
    return it->second;
}

constexpr qsizetype Description = 64 * 1024;
constexpr qsizetype Whole = 2 * 1024 * 1024;

void openSpell64K(benchmark::State &state)
{
    Editor e(content(Description).rtf);
    for (auto _ : state) {
        e.open();
        state.PauseTiming();
        if (!e.editor->isVisible() || ui(*e.editor).R->document()->isEmpty())
            state.SkipWithError("the editor did not open the spell");
        e.editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rtf_bytes"] = double(content(Description).rtf.size());
}
BENCHMARK(openSpell64K)->Unit(benchmark::kMillisecond);

void setHtml64K(benchmark::State &state)
{
    const QString &html = content(Description).html;
    QTextEdit edit;
    edit.resize(624, 404);
    edit.show();
    for (auto _ : state) {
        edit.setHtml(html);
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
}
BENCHMARK(setHtml64K)->Unit(benchmark::kMillisecond);

// Times Ctrl+A in R, the caret put back at the start, untimed, before each press.
void timeCtrlA(benchmark::State &state, RichTextBox *R)
{
    for (auto _ : state) {
        state.PauseTiming();
        R->setSelStart(0);
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(R, &press);
    }
}

void selChangeCtrlA2M(benchmark::State &state)
{
    Editor e{QString()};
    e.openWith(content(Whole).rtf);
    RichTextBox *R = ui(*e.editor).R;
    timeCtrlA(state, R);
    // Everything has more than one value in the whole text: the toolbar says so.
    if (R->SelLength() == 0 || ui(*e.editor).C[0]->currentText() != QStringLiteral(" ") ||
        !ui(*e.editor).C[1]->currentText().isEmpty())
        state.SkipWithError("the toolbar did not follow the whole selection");
    state.counters["chars"] = double(R->document()->characterCount());
}
BENCHMARK(selChangeCtrlA2M)->Unit(benchmark::kMillisecond);

void selChangeCtrlA2MLateMix(benchmark::State &state)
{
    Editor e{QString()};
    e.openWith(lateMixRtf());
    RichTextBox *R = ui(*e.editor).R;
    timeCtrlA(state, R);
    // Only bold is mixed: the boxes show the one font and size.
    if (ui(*e.editor).C[0]->currentText() != QStringLiteral("Arial") ||
        ui(*e.editor).C[1]->currentText() != QStringLiteral("10"))
        state.SkipWithError("the toolbar did not follow the whole selection");
    state.counters["chars"] = double(R->document()->characterCount());
}
BENCHMARK(selChangeCtrlA2MLateMix)->Unit(benchmark::kMillisecond);

void toPlainText2MLateMix(benchmark::State &state)
{
    Editor e{QString()};
    e.openWith(lateMixRtf());
    const RichTextBox *R = ui(*e.editor).R;
    for (auto _ : state)
        benchmark::DoNotOptimize(R->toPlainText().size());
}
BENCHMARK(toPlainText2MLateMix)->Unit(benchmark::kMillisecond);

void toPlainText2M(benchmark::State &state)
{
    Editor e{QString()};
    e.openWith(content(Whole).rtf);
    const RichTextBox *R = ui(*e.editor).R;
    for (auto _ : state)
        benchmark::DoNotOptimize(R->toPlainText().size());
}
BENCHMARK(toPlainText2M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"openSpell64K", "setHtml64K"}}, 0.5);
    reporter.printRatios({{"selChangeCtrlA2M", "toPlainText2M"},
                          {"selChangeCtrlA2MLateMix", "toPlainText2MLateMix"}},
                         1.0);
    benchmark::Shutdown();
    return 0;
}
