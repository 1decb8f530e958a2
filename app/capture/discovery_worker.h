#pragma once

#include "capture_api.h"
#include "worker.h"

#include <ndi_abi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qrw {

// Keeps the finder from replacing a source array that the UI thread has not
// read yet: the worker asks for a newer array only once the UI side has
// copied the one it was last sent.
class SourceListHandshake {
public:
    // On the worker: waits until the last list was read or the stop flag rose.
    bool waitUntilRead(const WorkerContext& context);
    void markSent();
    // On the UI thread, after copying the list.
    void markRead();

private:
    std::mutex m_mutex;
    std::condition_variable m_read;
    bool m_pending = false;
};

struct DiscoveryWorkerStart {
    SendPort replyPort;
    NDIlib_find_instance_t finder = nullptr;
    std::chrono::milliseconds searchTime{10'000};
};

// One search: waits on the finder for the search time and sends
// {"pSources", "sourceCount"} whenever the list changes. Ends early when killed.
void discoveryWorkerMain(WorkerContext& context, const DiscoveryWorkerStart& start, const CaptureApi& api,
                         SourceListHandshake& handshake);

} // namespace qrw
