// The table's server against what players would otherwise wait for: a character
// knowing 500 spells, its page made ready by the system's Chromium already running
// against its sheet written as a PDF by quorv --sheet-pdf (goal: at most twice as
// long);
// a spell taught seen by ten open pages (each listening to the share's events and
// fetching the new contents, as the page does) against two seconds; and an idle
// share, with those ten pages listening, against one per cent of a core.
#include "ratio_reporter.h"
#include "table_fixture.h"

#include "table/table_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

namespace
{

using namespace quorv;

struct Served {
    QTemporaryDir dir;
    QString catalogue;
    std::unique_ptr<table::TableService> service;
    QUrl address;
};

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

Served &served()
{
    static Served s = [] {
        Served made;
        made.catalogue = made.dir.filePath(QStringLiteral("catalogue.mdb"));
        if (!table_fixture::makeCatalogue(made.catalogue, 500))
            qFatal("no catalogue");
        table::TableEngine::Settings settings;
        settings.catalogue = made.catalogue;
        settings.limits.requestsBurst = 100000; // the benchmark asks far more than a phone
        made.service = std::make_unique<table::TableService>(settings);
        QObject::connect(made.service.get(), &table::TableService::shared,
                         [&made](int, const QUrl &address) { made.address = address; });
        made.service->share({table_fixture::kGame, table_fixture::kCharacter});
        waitFor([&made] { return !made.address.isEmpty(); }, 30000);
        made.address.setHost(QStringLiteral("127.0.0.1"));
        return made;
    }();
    return s;
}

void BM_SheetPdf(benchmark::State &state)
{
    Served &s = served();
    const QString pdf = s.dir.filePath(QStringLiteral("sheet.pdf"));
    for (auto _ : state) {
        QProcess quorv;
        quorv.start(QStringLiteral(QUORV_PROGRAM),
                    {QStringLiteral("--catalogue"), s.catalogue, QStringLiteral("--sheet-pdf"),
                     table_fixture::kGame, table_fixture::kCharacter, pdf});
        if (!quorv.waitForFinished(120000) || quorv.exitCode() != 0)
            state.SkipWithError("quorv --sheet-pdf failed");
    }
}

// How long the share takes to be ready in a browser already running, as a phone's
// is: page_ready.mjs opens it in a new tab at a phone's size for each line it is
// sent and answers with the time from the navigation's start until the page is
// loaded, its script run and its first content painted.
class ReadyPages
{
public:
    explicit ReadyPages(const QString &address)
    {
        m_node.start(QStringLiteral("node"),
                     {QStringLiteral(PAGE_READY_SCRIPT), address, QStringLiteral(TABLE_MODULES)});
        m_ok = readLine() == "ready";
    }
    ~ReadyPages()
    {
        m_node.closeWriteChannel();
        if (!m_node.waitForFinished(20000))
            m_node.kill();
    }
    // Seconds, or -1 when the browser did not answer.
    double next()
    {
        if (!m_ok)
            return -1;
        m_node.write("\n");
        bool number = false;
        const double ms = readLine().toDouble(&number);
        return number ? ms / 1000 : -1;
    }

private:
    QByteArray readLine()
    {
        while (!m_node.canReadLine())
            if (!m_node.waitForReadyRead(120000))
                return {};
        return m_node.readLine().trimmed();
    }

    QProcess m_node;
    bool m_ok = false;
};

void BM_PageReadyInBrowser(benchmark::State &state)
{
    Served &s = served();
    ReadyPages pages(s.address.toString());
    for (auto _ : state) {
        const double seconds = pages.next();
        if (seconds < 0) {
            state.SkipWithError("the page was not read");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// What a browser started for the page alone adds, for the record: a headless
// Chromium started to read the page, against one started to read a blank page.
double dumpDom(const QString &address, const QByteArray &expected)
{
    QElapsedTimer timer;
    timer.start();
    QProcess chromium;
    chromium.start(QStringLiteral("/usr/bin/chromium"),
                   {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--window-size=390,844"),
                    QStringLiteral("--dump-dom"), address});
    if (!chromium.waitForFinished(120000) || !chromium.readAllStandardOutput().contains(expected))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

void BM_PageInNewBrowser(benchmark::State &state)
{
    Served &s = served();
    for (auto _ : state) {
        // The page's script has run when the descriptions' colours are given.
        const double page = dumpDom(s.address.toString(), "style=\"color: rgb(200, 0, 0)");
        const double blank = dumpDom(QStringLiteral("about:blank"), "<body>");
        if (page < 0 || blank < 0) {
            state.SkipWithError("the page was not read");
            break;
        }
        state.SetIterationTime(std::max(page - blank, 0.0));
    }
}

// Ten pages listening; a spell taught; the time until each has fetched the contents
// that hold it.
void BM_ChangeSeenOnTenPages(benchmark::State &state)
{
    Served &s = served();
    const quint16 port = quint16(s.address.port());
    const QByteArray path = s.address.path().toLatin1();
    std::vector<std::unique_ptr<QTcpSocket>> pages;
    for (int i = 0; i < 10; ++i) {
        auto page = std::make_unique<QTcpSocket>();
        page->connectToHost(QHostAddress::LocalHost, port);
        page->waitForConnected(5000);
        page->write("GET " + path + "/events HTTP/1.1\r\nHost: x\r\n\r\n");
        pages.push_back(std::move(page));
    }
    waitFor(
        [&pages] {
            for (auto &p : pages)
                if (!p->peek(4096).contains("data: "))
                    return false;
            return true;
        },
        10000);
    for (auto &p : pages)
        p->readAll();
    int round = 0;
    double total = 0;
    for (auto _ : state) {
        const QString word = QStringLiteral("vu%1").arg(++round);
        QElapsedTimer timer;
        timer.start();
        if (!table_fixture::teach(s.catalogue, QStringLiteral("Appris %1").arg(round),
                                  QStringLiteral("{\\rtf1 %1\\par}").arg(word))) {
            state.SkipWithError("no spell taught");
            break;
        }
        int seen = 0;
        std::vector<bool> told(pages.size(), false);
        waitFor(
            [&] {
                for (size_t i = 0; i < pages.size(); ++i)
                    if (!told[i] && pages[i]->readAll().contains("data: ")) {
                        told[i] = true;
                        QTcpSocket fetch;
                        fetch.connectToHost(QHostAddress::LocalHost, port);
                        fetch.waitForConnected(5000);
                        fetch.write("GET " + path +
                                    "/contents HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                        // The contents end with the list's own end.
                        QByteArray contents;
                        while (!contents.endsWith("</div>") && fetch.waitForReadyRead(5000))
                            contents += fetch.readAll();
                        seen += contents.contains(word.toUtf8());
                    }
                return seen == int(pages.size());
            },
            20000);
        total += timer.nsecsElapsed() / 1e9;
        if (seen != int(pages.size()))
            state.SkipWithError("a page did not see the change");
    }
    state.counters["seconds"] = round ? total / round : 0;
}

// The share served, ten pages listening, nothing changing: the process's processor
// time over a few seconds of wall time.
void BM_IdleShare(benchmark::State &state)
{
    Served &s = served();
    const quint16 port = quint16(s.address.port());
    const QByteArray path = s.address.path().toLatin1();
    std::vector<std::unique_ptr<QTcpSocket>> pages;
    for (int i = 0; i < 10; ++i) {
        auto page = std::make_unique<QTcpSocket>();
        page->connectToHost(QHostAddress::LocalHost, port);
        page->waitForConnected(5000);
        page->write("GET " + path + "/events HTTP/1.1\r\nHost: x\r\n\r\n");
        pages.push_back(std::move(page));
    }
    double share = 0;
    for (auto _ : state) {
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double used =
            double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        share = used / (wall.nsecsElapsed() / 1e9);
    }
    state.counters["cpu_share"] = share;
}

// What the two measures above are held to: two seconds, one per cent of a core.
void BM_Budgets(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    state.counters["seconds"] = 2.0;
    state.counters["cpu_share"] = 0.01;
}

BENCHMARK(BM_SheetPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PageReadyInBrowser)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_PageInNewBrowser)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_ChangeSeenOnTenPages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_IdleShare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Budgets)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quorv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int missed = reporter.printRatios(
        {{"BM_PageReadyInBrowser/iterations:15/manual_time", "BM_SheetPdf/iterations:3/real_time"}},
        2.0);
    missed += reporter.printRatios(
        {{"BM_ChangeSeenOnTenPages/iterations:5/real_time:seconds",
          "BM_Budgets/iterations:1:seconds"},
         {"BM_IdleShare/iterations:1/real_time:cpu_share", "BM_Budgets/iterations:1:cpu_share"}},
        1.0);
    served().service.reset();
    benchmark::Shutdown();
    return missed ? 1 : 0;
}
