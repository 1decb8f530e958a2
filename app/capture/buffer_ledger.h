#pragma once

#include "send_port.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace qrw {

// Ownership of the native buffers that travel inside worker messages. A
// message carries only addresses, so the buffers are entered here before the
// message is sent and taken out by the handler that uses them; whatever is
// still here when the road closes (a killed worker, a closed port, a frame
// the UI never reached) is released here. A handler acts only on buffers it
// could take out: a message whose buffers are gone is stale. The worker
// waits for room before it renders, so at most kMaxFramesInFlight frames
// wait for the UI thread: a slow UI thread neither lets frames and their
// messages pile up nor has the worker render frames that would only be
// dropped. Should frames still come beyond it, the oldest is released.
// Shared by one worker and the UI thread.
class BufferLedger {
public:
    static constexpr std::size_t kMaxFramesInFlight = 2;

    BufferLedger() = default;
    ~BufferLedger();
    BufferLedger(const BufferLedger&) = delete;
    BufferLedger& operator=(const BufferLedger&) = delete;

    // A frame is known by all its buffers, in order: an address alone may
    // come back from the allocator for a later frame.
    using Frame = std::vector<std::uint8_t*>;

    // Enters the buffers of one rendered frame. False (and the buffers
    // released) once the ledger is closed.
    bool addFrame(Frame buffers);
    // Takes the frame out; false when it is no longer here. Older frames
    // still waiting are released: the newest wins.
    bool takeFrame(const Frame& buffers);
    // True when a frame newer than this one is waiting.
    bool hasNewerFrame(const Frame& buffers) const;
    // Releases the frame, if it is still here.
    void releaseFrame(const Frame& buffers);
    // Waits up to `timeout` until fewer than kMaxFramesInFlight frames are
    // here; true once there is room or the ledger is closed.
    bool waitForRoom(std::chrono::milliseconds timeout) const;

    // A raw-frame copy on its way to `replyPort`.
    bool addRaw(std::uint8_t* copy, SendPort replyPort);
    bool takeRaw(const std::uint8_t* copy, const SendPort& replyPort);
    // Releases every copy bound for `replyPort` (a request given up).
    void releaseRawFor(const SendPort& replyPort);

    // Releases everything and refuses (releases) later entries.
    void close();
    std::size_t framesWaiting() const;
    std::size_t rawWaiting() const;

private:
    struct Raw {
        std::uint8_t* copy;
        SendPort replyPort;
    };
    static void releaseAll(Frame& buffers);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_room;
    std::deque<Frame> m_frames;
    std::vector<Raw> m_raw;
    bool m_closed = false;
};

} // namespace qrw
