#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace qrw {

// A job's result that can say why the job failed: it is made with its
// defaults and the error text when the job raises.
template <typename Result>
concept JobResultWithError = std::default_initializable<Result> && requires(Result result, std::string text)
{
    result.error = text;
};

// Runs `job` once on a background thread of the application's pool and hands
// its result to `done` on the thread of `context` (the UI thread). The job
// gets only what it captured, so it works on copies and touches no shared
// state. When `context` is gone before the result arrives, `done` is not
// called and the result is destroyed: results own their buffers (RAII), so
// nothing leaks. A job that raises (memory running out included) does not
// end the program: `done` gets a default result that carries the error. The
// application waits for running jobs when it ends.
template <JobResultWithError Result>
void runOneShotJob(QObject* context, std::function<Result()> job, std::function<void(Result)> done)
{
    // The answer goes through the application object, which outlives every
    // job; whether `context` still lives is asked only on its own thread.
    QPointer<QObject> receiver = context;
    QCoreApplication* app = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([app, receiver, job = std::move(job), done = std::move(done)]() mutable {
        std::shared_ptr<Result> result;
        try {
            result = std::make_shared<Result>(job());
        } catch (const std::exception& e) {
            result = std::make_shared<Result>();
            result->error = std::string(e.what());
        }
        QMetaObject::invokeMethod(
            app,
            [receiver, result, done = std::move(done)]() mutable {
                if (!receiver.isNull()) {
                    done(std::move(*result));
                }
            },
            Qt::QueuedConnection);
    });
}

// Calls `done` on the application's thread once every one-shot job has
// ended. The wait runs on a thread of its own, so the UI thread stays free
// and the caller can bound the wait (a job that hangs never calls `done`).
inline void whenOneShotJobsEnded(std::function<void()> done)
{
    QCoreApplication* app = QCoreApplication::instance();
    std::thread([app, done = std::move(done)]() mutable {
        QThreadPool::globalInstance()->waitForDone();
        QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
    }).detach();
}

// The context of jobs whose answer belongs to the application as a whole.
inline QObject* applicationContext()
{
    return QCoreApplication::instance();
}

} // namespace qrw
