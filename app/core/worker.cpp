/*
 * Runs one body on one thread and turns the way it ends into notices. spawn starts the thread,
 * which waits in run until resume or kill. After the body, run sends the error notice if there was
 * a throw, marks the worker ended and sends the exit notice. m_mutex guards m_paused and the wait;
 * the stop and ended flags are atomics read without it.
 */
#include "worker.h"

#include "app_errors.h"
#include "qrw_error.h"

#include <qrw_native/thread_name.h>

namespace qrw {

std::unique_ptr<Worker> Worker::spawn(Body body, WorkerMessage startRecord, Options options)
{
    std::unique_ptr<Worker> worker(new Worker(std::move(body), std::move(startRecord), std::move(options)));
    // Started only once every member exists.
    worker->m_thread = std::thread([raw = worker.get()] { raw->run(); });
    return worker;
}

Worker::Worker(Body body, WorkerMessage startRecord, Options options)
    : m_body(std::move(body)),
      m_startRecord(std::move(startRecord)),
      m_options(std::move(options)),
      m_paused(m_options.paused)
{}

Worker::~Worker()
{
    // The thread uses this object's members, and destroying a joinable std::thread ends the
    // process, so the stop comes first and the join waits for it.
    kill();
    join();
}

void Worker::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_resumed.notify_all();
}

void Worker::kill()
{
    {
        // Under the lock: a paused thread between its check and its wait
        // would otherwise miss the wake-up and wait for good.
        std::lock_guard lock(m_mutex);
        m_stop.store(true, std::memory_order_release);
    }
    m_inbox.close();
    m_resumed.notify_all();
}

void Worker::join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void Worker::run()
{
    if (!m_options.threadName.empty()) {
        setThreadName(m_options.threadName.c_str());
    }
    {
        std::unique_lock lock(m_mutex);
        // A kill also ends the wait: the body is then skipped, but the exit notice is still sent.
        m_resumed.wait(lock, [this] { return !m_paused || m_stop.load(std::memory_order_acquire); });
    }
    if (!m_stop.load(std::memory_order_acquire)) {
        std::optional<WorkerMessage> error;
        try {
            WorkerContext context(m_startRecord, m_inbox, m_stop);
            m_body(context);
        } catch (const std::exception& e) {
            std::string trace;
            // An exception of neither type leaves the trace empty, so the notice keeps its two
            // texts.
            if (const auto* traced = dynamic_cast<const TracedError*>(&e)) {
                trace = traced->stackTrace();
            } else if (const auto* own = dynamic_cast<const QRWError*>(&e)) {
                trace = own->stackTrace();
            }
            error = WorkerMessage::list({WorkerMessage::text(e.what()), WorkerMessage::text(trace)});
        } catch (...) {
            error = WorkerMessage::list({WorkerMessage::text("unknown error"), WorkerMessage::text("")});
        }
        if (error && m_options.onError) {
            m_options.onError->send(*error);
        }
    }
    // Set before the exit notice, so whoever receives the notice finds hasEnded true.
    m_ended.store(true, std::memory_order_release);
    if (m_options.onExit) {
        m_options.onExit->send(m_options.exitMessage);
    }
}

} // namespace qrw
