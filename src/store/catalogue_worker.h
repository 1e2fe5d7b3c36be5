#pragma once

#include "store/catalogue.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace quorv
{

// A piece of catalogue work on a thread of its own, with its own connection to the
// same catalogue (a connection serves one thread only), so that the thread that
// asked for it (the windows') never waits on it. Its progress and its end are told
// on the asking thread by queued calls; stop() asks it to stop between two batches
// (Catalogue::setStopFlag), and what it had not committed is rolled back.
class CatalogueWorker
{
public:
    using Progress = std::function<void(int done, int total)>;
    using Work = std::function<Result<void>(Catalogue &catalogue, const Progress &progress)>;

    // Work on the catalogue that `like` has open, opened the same way, with the same
    // before-change hook.
    explicit CatalogueWorker(const Catalogue &like);
    // Asks the work to stop and waits for its end: the program is closing.
    ~CatalogueWorker();
    CatalogueWorker(const CatalogueWorker &) = delete;
    CatalogueWorker &operator=(const CatalogueWorker &) = delete;

    // Runs before each change the work makes, on the asking thread, while the work
    // waits for it: at first the hook of `like` (the daily copy).
    void setBeforeChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }

    // Starts work, unless some is running (false). progress and done run on this
    // thread, done once, last; a catalogue that cannot be opened is the work's failure.
    bool start(Work work, Progress progress, std::function<void(const Result<void> &)> done);
    // The same for work that gives a value.
    template <typename T>
    bool start(std::function<Result<T>(Catalogue &, const Progress &)> work, Progress progress,
               std::function<void(Result<T>)> done)
    {
        auto given = std::make_shared<std::optional<Result<T>>>();
        return start(
            [work = std::move(work), given](Catalogue &c, const Progress &p) -> Result<void> {
                given->emplace(work(c, p));
                return {};
            },
            std::move(progress),
            [given, done = std::move(done)](const Result<void> &ran) {
                done(ran ? std::move(**given) : Result<T>(ran.failure()));
            });
    }
    // Asks the work to stop; its end is told by done, with a failure marked stopped
    // unless it had finished already.
    void stop();
    bool running() const { return m_thread != nullptr; }

private:
    struct Run;
    QString m_location;
    Catalogue::OpenMode m_mode;
    std::function<void()> m_beforeChange;
    // Lives on the asking thread: the queued calls go to it, and die with it.
    std::unique_ptr<QObject> m_receiver;
    QThread *m_thread = nullptr;
    std::shared_ptr<Run> m_run;
};

} // namespace quorv
