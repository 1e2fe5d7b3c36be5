#include "store/catalogue_worker.h"

#include <QThread>

#include <chrono>
#include <future>

namespace quorv
{

struct CatalogueWorker::Run {
    std::atomic<bool> stop{false};
    Result<void> result;
};

CatalogueWorker::CatalogueWorker(const Catalogue &like)
    : m_location(like.location()), m_mode(like.openMode()), m_beforeChange(like.beforeChange()),
      m_receiver(std::make_unique<QObject>())
{
}

CatalogueWorker::~CatalogueWorker()
{
    if (m_thread) {
        m_run->stop = true;
        m_thread->wait();
        delete m_thread;
    }
    // The calls still queued (progress, the end) go with it.
    m_receiver.reset();
}

bool CatalogueWorker::start(Work work, Progress progress,
                            std::function<void(const Result<void> &)> done)
{
    if (m_thread)
        return false;
    auto run = std::make_shared<Run>();
    m_run = run;
    QObject *receiver = m_receiver.get();
    // Told on the asking thread: the latest step goes, in order, never waited for.
    Progress tell = [receiver, progress](int stepsDone, int total) {
        if (progress)
            QMetaObject::invokeMethod(
                receiver, [progress, stepsDone, total] { progress(stepsDone, total); },
                Qt::QueuedConnection);
    };
    // The hook runs where the asking thread's catalogue lives; the work waits for it,
    // but no longer than a stop asks.
    std::function<void()> beforeChange;
    if (m_beforeChange) {
        beforeChange = [receiver, hook = m_beforeChange, run] {
            auto ran = std::make_shared<std::promise<void>>();
            std::future<void> over = ran->get_future();
            QMetaObject::invokeMethod(
                receiver,
                [hook, ran] {
                    hook();
                    ran->set_value();
                },
                Qt::QueuedConnection);
            while (over.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                if (run->stop)
                    return;
        };
    }
    m_thread = QThread::create(
        [run, work = std::move(work), tell, beforeChange, location = m_location, mode = m_mode] {
            Catalogue catalogue;
            if (Result<void> opened = catalogue.open(location, mode); !opened) {
                run->result = opened;
                return;
            }
            catalogue.setStopFlag(&run->stop);
            catalogue.setBeforeChange(beforeChange);
            run->result = work(catalogue, tell);
        });
    QObject::connect(m_thread, &QThread::finished, receiver, [this, run, done = std::move(done)] {
        // The thread has ended its work: its object goes once it has quite ended.
        m_thread->deleteLater();
        m_thread = nullptr;
        m_run.reset();
        if (done)
            done(run->result);
    });
    m_thread->start();
    return true;
}

void CatalogueWorker::stop()
{
    if (m_run)
        m_run->stop = true;
}

} // namespace quorv
