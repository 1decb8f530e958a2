/*
 * Holds native buffers in two lists under one mutex: frames in order of arrival, and raw copies
 * together with the port they are bound for. Adding hands a buffer to the ledger, a successful
 * take hands it to the caller, and what is left is released here. The methods move entries into
 * locals under the lock and free them after unlocking, so the worker and the UI thread do not wait
 * on each other's releases.
 */
#include "buffer_ledger.h"

#include "native_buffer.h"

#include <algorithm>

namespace qrw {

BufferLedger::~BufferLedger()
{
    close();
}

void BufferLedger::releaseAll(Frame& buffers)
{
    for (std::uint8_t* buffer : buffers) {
        releaseNativeBuffer(buffer);
    }
    buffers.clear();
}

// With frames A and B waiting, adding C makes three, so A is released and B and C stay; the result
// is still true, as it speaks only of the new frame. An empty frame is refused as if the ledger
// were closed.
bool BufferLedger::addFrame(Frame buffers)
{
    std::vector<std::uint8_t*> dropped;
    bool accepted = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || buffers.empty()) {
            dropped = std::move(buffers);
        } else {
            accepted = true;
            m_frames.push_back(std::move(buffers));
            if (m_frames.size() > kMaxFramesInFlight) {
                dropped = std::move(m_frames.front());
                m_frames.pop_front();
            }
        }
    }
    releaseAll(dropped);
    return accepted;
}

bool BufferLedger::takeFrame(const Frame& buffers)
{
    std::vector<Frame> older;
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_frames.begin(), m_frames.end(), buffers);
        if (it != m_frames.end()) {
            found = true;
            // Erasing a frame destroys only its list of pointers, so the older lists are moved out
            // first; otherwise their buffers would leak.
            older.assign(std::make_move_iterator(m_frames.begin()), std::make_move_iterator(it));
            m_frames.erase(m_frames.begin(), it + 1);
        }
    }
    if (found) {
        m_room.notify_all();
    }
    for (auto& frame : older) {
        releaseAll(frame);
    }
    return found;
}

bool BufferLedger::hasNewerFrame(const Frame& buffers) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_frames.begin(), m_frames.end(), buffers);
    return it != m_frames.end() && it + 1 != m_frames.end();
}

void BufferLedger::releaseFrame(const Frame& buffers)
{
    Frame frame;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_frames.begin(), m_frames.end(), buffers);
        if (it == m_frames.end()) {
            return;
        }
        frame = std::move(*it);
        m_frames.erase(it);
    }
    m_room.notify_all();
    releaseAll(frame);
}

// The condition is checked again at each wake-up, and its last result is returned on timeout. True
// may also mean closed, so a following addFrame can still refuse.
bool BufferLedger::waitForRoom(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_room.wait_for(lock, timeout, [this] { return m_closed || m_frames.size() < kMaxFramesInFlight; });
}

// After false the copy is already released and the caller must not touch it.
bool BufferLedger::addRaw(std::uint8_t* copy, SendPort replyPort)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_raw.push_back(Raw{copy, std::move(replyPort)});
            return true;
        }
    }
    releaseNativeBuffer(copy);
    return false;
}

bool BufferLedger::takeRaw(const std::uint8_t* copy, const SendPort& replyPort)
{
    std::lock_guard lock(m_mutex);
    // The address alone is not enough, since a freed one may come back for another request's copy.
    const auto it = std::find_if(m_raw.begin(), m_raw.end(), [copy, &replyPort](const Raw& raw) {
        return raw.copy == copy && raw.replyPort == replyPort;
    });
    if (it == m_raw.end()) {
        return false;
    }
    m_raw.erase(it);
    return true;
}

void BufferLedger::releaseRawFor(const SendPort& replyPort)
{
    std::vector<std::uint8_t*> copies;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_raw.begin(); it != m_raw.end();) {
            if (it->replyPort == replyPort) {
                copies.push_back(it->copy);
                it = m_raw.erase(it);
            } else {
                ++it;
            }
        }
    }
    releaseAll(copies);
}

// Can be called again, as the destructor does: the swaps leave both lists empty, so nothing is
// released twice. Setting m_closed also ends a wait in waitForRoom.
void BufferLedger::close()
{
    std::deque<Frame> frames;
    std::vector<Raw> raw;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        frames.swap(m_frames);
        raw.swap(m_raw);
    }
    m_room.notify_all();
    for (auto& frame : frames) {
        releaseAll(frame);
    }
    for (Raw& entry : raw) {
        releaseNativeBuffer(entry.copy);
    }
}

std::size_t BufferLedger::framesWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

std::size_t BufferLedger::rawWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_raw.size();
}

} // namespace qrw
