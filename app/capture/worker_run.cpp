/*
 * Starts an NDI worker on a port, asks it to end, and waits for that end without blocking the UI
 * thread. A stop goes askEnd, then awaitWorkerEnd, whose timer rounds ask the given poll whether
 * the run still lives. end closes the port and gives up the worker, so it needs a started run and
 * works once per run.
 */
#include "worker_run.h"

#include "app_logger.h"
#include "end_capture.h"

#include <QDebug>
#include <QTimer>

namespace qrw {

void WorkerRun::start(Worker::Body body, const char* threadName)
{
    Worker::Options options;
    options.onExit = port->sendPort();
    options.onError = port->sendPort();
    options.exitMessage = WorkerMessage::text("onExit");
    options.paused = true;
    options.threadName = threadName;
    worker = Worker::spawn(std::move(body), WorkerMessage(), std::move(options));
    // Resumed only now, so `worker` is already set when the body begins to run.
    worker->resume();
}

void WorkerRun::askEnd()
{
    endAsked = true;
    worker->inbox().send(WorkerMessage::object(EndCapture{}));
}

std::unique_ptr<Worker> WorkerRun::end()
{
    port->close();
    worker->kill();
    return std::move(worker);
}

void awaitWorkerEnd(std::weak_ptr<bool> alive, WorkerStopPoll poll, std::function<void()> done, int round)
{
    qDebug() << poll.waitingLine;
    if (round >= poll.rounds) {
        poll.kill();
        logWarning(poll.lateLine, LogServices::ndi);
        if (done) {
            done();
        }
        return;
    }
    // Copied first, because the lambda below moves `poll` away.
    const std::chrono::milliseconds interval = poll.interval;
    QTimer::singleShot(interval, [alive, poll = std::move(poll), done = std::move(done), round]() mutable {
        const auto token = alive.lock();
        if (!token || !*token) {
            return;
        }
        if (!poll.running()) {
            if (done) {
                done();
            }
            return;
        }
        awaitWorkerEnd(std::move(alive), std::move(poll), std::move(done), round + 1);
    });
}

} // namespace qrw
