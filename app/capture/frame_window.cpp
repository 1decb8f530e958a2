/*
 * Keeps a short queue of tickets under one mutex. A frame gets its ticket from enter and leaves by
 * take, by drop, by being pushed out or by close; the last three make a later take return false.
 */
#include "frame_window.h"

#include <algorithm>

namespace qrw {

std::optional<FrameWindow::Ticket> FrameWindow::enter()
{
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return std::nullopt;
    }
    const Ticket ticket = m_next++;
    m_frames.push_back(ticket);
    if (m_frames.size() > kMaxFramesInFlight) {
        // The ticket just added stays; a third frame pushes out the oldest.
        m_frames.pop_front();
    }
    return ticket;
}

bool FrameWindow::take(Ticket ticket)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_frames.begin(), m_frames.end(), ticket);
        if (it == m_frames.end()) {
            return false;
        }
        // With 4 and 5 waiting, taking 5 removes both, and a later take of 4 returns false.
        m_frames.erase(m_frames.begin(), it + 1);
    }
    m_room.notify_all();
    return true;
}

bool FrameWindow::hasNewer(Ticket ticket) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_frames.begin(), m_frames.end(), ticket);
    return it != m_frames.end() && it + 1 != m_frames.end();
}

void FrameWindow::drop(Ticket ticket)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_frames.begin(), m_frames.end(), ticket);
        if (it == m_frames.end()) {
            return;
        }
        m_frames.erase(it);
    }
    m_room.notify_all();
}

bool FrameWindow::waitForRoom(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Closing also ends the wait with true, so a caller learns of it only when enter returns no
    // ticket.
    return m_room.wait_for(lock, timeout, [this] { return m_closed || m_frames.size() < kMaxFramesInFlight; });
}

void FrameWindow::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_frames.clear();
    }
    m_room.notify_all();
}

std::size_t FrameWindow::framesWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

} // namespace qrw
