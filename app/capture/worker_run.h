#pragma once

#include "receive_port.h"
#include "send_port.h"
#include "worker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qrw {

// One run of an NDI receiving worker as the UI thread holds it: the worker,
// the UI-side port its messages arrive on and the control port it announces
// first. The video and the metadata receiver start, stop and die alike: a
// stop puts an EndCapture into the worker's inbox and polls until the run is gone,
// killing it when the bound runs out. UI thread only.
struct WorkerRun {
    std::unique_ptr<Worker> worker;
    std::unique_ptr<ReceivePort> port;
    std::optional<SendPort> workerPort;
    // A stop was asked for: its end is no failure.
    bool endAsked = false;
    bool failed = false;

    // Spawns the body paused with exit notice ("onExit") and error list both
    // bound for `port`, which must be open, then resumes it on a thread of
    // that name.
    void start(Worker::Body body, const char* threadName);
    // The inbox is the control port: the end reaches even a worker whose
    // port has not been announced yet.
    void askEnd();
    // Closes the port and kills the worker; the worker is handed back so its
    // thread can be retired.
    std::unique_ptr<Worker> end();
};

// How a stop waits for its worker: polls every `interval`, at most `rounds` times.
struct WorkerStopPoll {
    std::chrono::milliseconds interval;
    int rounds = 0;
    // The debug line of each round and the warning of a kill.
    const char* waitingLine = "";
    const char* lateLine = "";
    std::function<bool()> running;
    std::function<void()> kill;
};

// Calls `done` once `poll.running` is false, or after a kill when the rounds
// are used up. Nothing runs after `alive` is false or gone.
void awaitWorkerEnd(std::weak_ptr<bool> alive, WorkerStopPoll poll, std::function<void()> done, int round = 0);

} // namespace qrw
