#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qrw {

// The memory behind the native buffers that cross threads (see
// native_buffer.h). The live road asks for the same few sizes every frame;
// a buffer that comes back is kept as a spare and handed out again for the
// next request of its size, so a frame neither faults in fresh pages nor
// unmaps memory while the renderer's threads run on every core. A spare
// that has not been asked for over kIdleRequests requests goes back to the
// system, and so do the spares of a size not asked for in kIdleTime; at
// most kMaxSparePerSize are kept per size, and all spares together hold at
// most kSpareFramesOfLargest buffers of the largest size still asked for
// (the oldest spare goes first), so memory follows what the road currently
// needs, also while sources and frame sizes change every fraction of a second.
//
// A buffer is handed out again only after release() has taken it back;
// release() is called by its last owner (for the live road: the texture
// slot that showed it, 20 ms after its successor's answer). Under the
// address sanitizer spares are poisoned, so a read of a released buffer is
// caught as before. Thread-safe: producers request on their workers, the UI
// thread releases.
class NativeBufferPool {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t kMaxSparePerSize = 8;
    static constexpr std::uint64_t kIdleRequests = 256;
    static constexpr std::chrono::milliseconds kIdleTime{2000};
    static constexpr std::size_t kSpareFramesOfLargest = 6;

    explicit NativeBufferPool(Clock clock = &std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}
    ~NativeBufferPool();
    NativeBufferPool(const NativeBufferPool&) = delete;
    NativeBufferPool& operator=(const NativeBufferPool&) = delete;

    // The process's pool, behind allocateNativeBuffer and releaseNativeBuffer.
    static NativeBufferPool& shared();

    // `bytes` of uninitialised memory (at least one byte) that starts on
    // inPlaceAlignment (in_place_alignment.h), or null when the system has none.
    std::uint8_t* acquire(std::size_t bytes);
    // Takes back a buffer of acquire(). Null is ignored; so is a buffer that
    // is already back. An address the pool did not hand out came from
    // malloc and is freed.
    void release(void* buffer);
    // Gives every spare back to the system.
    void trim();

    std::size_t spareCount() const;
    std::uint64_t spareBytes() const;
    std::size_t outstandingCount() const;

private:
    struct Spare {
        std::uint8_t* buffer;
        std::uint64_t releasedAt;
    };

    void dropIdle(std::chrono::steady_clock::time_point now, std::vector<std::uint8_t*>& freed);
    // Drops the oldest spares until `incoming` more bytes fit the bound.
    void dropOverBudget(std::size_t incoming, std::vector<std::uint8_t*>& freed);

    mutable std::mutex m_mutex;
    std::unordered_map<const void*, std::size_t> m_outstanding;
    std::map<std::size_t, std::vector<Spare>> m_spare;
    // When each size was last asked for.
    std::map<std::size_t, std::chrono::steady_clock::time_point> m_asked;
    std::uint64_t m_spareBytes = 0;
    std::uint64_t m_requests = 0;
    Clock m_clock;
};

} // namespace qrw
