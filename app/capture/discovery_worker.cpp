/*
 * Runs one timed search for NDI sources and posts the address and length of each list fetched from
 * the finder. The handshake's pending flag goes up with a fetched list and down when it is read,
 * and the loop fetches nothing newer in between.
 */
#include "discovery_worker.h"

namespace qrw {

namespace {
constexpr std::uint32_t kWaitMs = 1000;
constexpr std::chrono::milliseconds kStopCheck{50};
} // namespace

bool SourceListHandshake::waitUntilRead(const WorkerContext& context)
{
    std::unique_lock lock(m_mutex);
    while (m_pending) {
        if (context.stopRequested()) {
            return false;
        }
        // A raised stop flag does not signal this condition, so the wait wakes every 50 ms to
        // check it.
        m_read.wait_for(lock, kStopCheck);
    }
    return !context.stopRequested();
}

void SourceListHandshake::markSent()
{
    std::lock_guard lock(m_mutex);
    m_pending = true;
}

void SourceListHandshake::markRead()
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = false;
    }
    m_read.notify_all();
}

void discoveryWorkerMain(WorkerContext& context, const DiscoveryWorkerStart& start, const CaptureApi& api,
                         SourceListHandshake& handshake)
{
    const auto began = std::chrono::steady_clock::now();
    std::uint32_t count = 0;
    while (std::chrono::steady_clock::now() - began < start.searchTime && !context.stopRequested()) {
        if (!api.waitForSources(start.finder, kWaitMs) || !handshake.waitUntilRead(context)) {
            continue;
        }
        const NDIlib_source_t* array = api.currentSources(start.finder, &count);
        // Raised before the send: the reader may answer at once, and a later raise would undo its
        // markRead.
        handshake.markSent();
        WorkerMessage::Map map;
        map.emplace("pSources",
                    WorkerMessage::integer(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(array))));
        map.emplace("sourceCount", WorkerMessage::integer(count));
        if (!start.replyPort.send(WorkerMessage::map(std::move(map)))) {
            // An undelivered list has no reader to lower the flag, and the next wait would last
            // until a stop.
            handshake.markRead();
        }
    }
}

} // namespace qrw
