#pragma once

#include <cstddef>
#include <cstdint>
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
// system, and at most kMaxSparePerSize are kept per size, so memory follows
// what the road currently needs.
//
// A buffer is handed out again only after release() has taken it back;
// release() is called by its last owner (for the live road: the texture
// slot that showed it, 20 ms after its successor's answer). Under the
// address sanitizer spares are poisoned, so a read of a released buffer is
// caught as before. Thread-safe: producers request on their workers, the UI
// thread releases.
class NativeBufferPool {
public:
    static constexpr std::size_t kMaxSparePerSize = 8;
    static constexpr std::uint64_t kIdleRequests = 256;

    NativeBufferPool() = default;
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
    std::size_t outstandingCount() const;

private:
    struct Spare {
        std::uint8_t* buffer;
        std::uint64_t releasedAt;
    };

    void dropIdle(std::vector<std::uint8_t*>& freed);

    mutable std::mutex m_mutex;
    std::unordered_map<const void*, std::size_t> m_outstanding;
    std::map<std::size_t, std::vector<Spare>> m_spare;
    std::uint64_t m_requests = 0;
};

} // namespace qrw
