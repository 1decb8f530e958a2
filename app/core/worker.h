#pragma once

#include "message_queue.h"
#include "send_port.h"
#include "worker_message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qrw {

// What a worker's body sees: its start record, its inbox and the stop flag
// that a kill raises. Lives on the worker's thread.
class WorkerContext {
public:
    WorkerContext(const WorkerMessage& startRecord, MessageQueue& inbox, const std::atomic<bool>& stop)
        : m_startRecord(startRecord), m_inbox(inbox), m_stop(stop)
    {}

    const WorkerMessage& startRecord() const { return m_startRecord; }
    // Checked by the body between steps; a kill never interrupts a step.
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }
    // None on time-out or once the worker is killed.
    std::optional<WorkerMessage> receive(std::chrono::milliseconds timeout) { return m_inbox.receive(timeout); }
    std::optional<WorkerMessage> tryReceive() { return m_inbox.tryReceive(); }
    SendPort inbox() const { return m_inbox.sendPort(); }

private:
    const WorkerMessage& m_startRecord;
    MessageQueue& m_inbox;
    const std::atomic<bool>& m_stop;
};

// A background worker: one thread with its own inbox, talking to the UI
// thread only through ports. It is spawned paused with its start record and
// runs its body once resumed. When the body ends, by returning, by throwing
// or after a kill, the exit notice goes to the exit port; a throw first sends
// the error notice [error text, stack trace] (a list of two texts) to the
// error port. A kill is cooperative: it raises the stop flag and closes the
// inbox, and the body returns at its next check. The owner's thread joins the
// worker before anything the body uses is destroyed.
class Worker {
public:
    using Body = std::function<void(WorkerContext&)>;

    struct Options {
        std::optional<SendPort> onExit;
        std::optional<SendPort> onError;
        // What the exit notice carries.
        WorkerMessage exitMessage;
        bool paused = true;
        // The thread's name in the system's tools; its threads keep the creator's when empty.
        std::string threadName;
    };

    static std::unique_ptr<Worker> spawn(Body body, WorkerMessage startRecord, Options options);

    // Kills and joins.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Lets a paused worker start its body; no effect afterwards.
    void resume();
    // Raises the stop flag and closes the inbox; returns at once.
    void kill();
    // Waits until the thread has ended.
    void join();

    SendPort inbox() const { return m_inbox.sendPort(); }
    bool hasEnded() const { return m_ended.load(std::memory_order_acquire); }

private:
    Worker(Body body, WorkerMessage startRecord, Options options);
    void run();

    Body m_body;
    WorkerMessage m_startRecord;
    Options m_options;
    MessageQueue m_inbox;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_paused = true;
    std::thread m_thread;
};

} // namespace qrw
