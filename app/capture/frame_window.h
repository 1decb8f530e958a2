#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace qrw {

// The rendered frames on their way to the UI thread, each known by a
// ticket. Their buffers travel in the frame messages themselves; the window
// only decides which frames are still worth showing. The worker waits for
// room before it renders, so at most kMaxFramesInFlight frames wait for the
// UI thread: a slow UI thread neither lets frames and their messages pile up
// nor has the worker render frames that would only be dropped. Should
// frames still come beyond it, the oldest leaves the window and its images
// are not shown. Shared by one worker and the UI thread.
class FrameWindow {
public:
    static constexpr std::size_t kMaxFramesInFlight = 2;
    using Ticket = std::uint64_t;

    FrameWindow() = default;
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    // Enters one rendered frame; none once the window is closed.
    std::optional<Ticket> enter();
    // Takes the frame out; false when it is no longer here. Older frames
    // still waiting leave with it: the newest wins.
    bool take(Ticket ticket);
    // True when a frame newer than this one is waiting.
    bool hasNewer(Ticket ticket) const;
    // Lets the frame go, if it is still here.
    void drop(Ticket ticket);
    // Waits up to `timeout` until fewer than kMaxFramesInFlight frames are
    // here; true once there is room or the window is closed.
    bool waitForRoom(std::chrono::milliseconds timeout) const;

    // Empties the window and refuses later frames.
    void close();
    std::size_t framesWaiting() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_room;
    // Oldest first; tickets only grow.
    std::deque<Ticket> m_frames;
    Ticket m_next = 1;
    bool m_closed = false;
};

} // namespace qrw
