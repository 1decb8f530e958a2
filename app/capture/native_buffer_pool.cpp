/*
 * Serves aligned memory blocks by exact size and keeps released ones for reuse. A block is either
 * outstanding, recorded by address with its size, or a spare, listed under its size from oldest to
 * newest release; acquire() and release() move it between the two. Both also sweep out idle
 * spares, and a release makes room under the byte bound as well. One mutex guards these tables and
 * counters, while system allocation and freeing run outside it, so a slow system call does not
 * hold up other threads.
 */
#include "native_buffer_pool.h"

#include <in_place_alignment.h>

#include <algorithm>
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QRW_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define QRW_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
// Without the sanitizer both arguments are still evaluated and cast to void, so a variable used
// only here causes no unused warning.
#define QRW_POISON(address, bytes) ((void)(address), (void)(bytes))
#define QRW_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace qrw {

namespace {

// The pool's memory starts on the renderer's in-place alignment, so a render
// on a CPU device draws into it without a copy.
std::uint8_t* allocateAligned(std::size_t bytes)
{
#if defined(_WIN32)
    return static_cast<std::uint8_t*>(_aligned_malloc(bytes, inPlaceAlignment));
#else
    // The argument order is the reverse of _aligned_malloc's. The pool books the plain `bytes`,
    // not the result of inPlaceAllocationBytes().
    return static_cast<std::uint8_t*>(std::aligned_alloc(inPlaceAlignment, inPlaceAllocationBytes(bytes)));
#endif
}

// Counterpart of allocateAligned(): a block from _aligned_malloc may only go to _aligned_free,
// which is why release() keeps malloc's addresses apart.
void freeAligned(void* buffer)
{
#if defined(_WIN32)
    _aligned_free(buffer);
#else
    std::free(buffer);
#endif
}

} // namespace

NativeBufferPool::~NativeBufferPool()
{
    trim();
}

NativeBufferPool& NativeBufferPool::shared()
{
    // Never destroyed: buffers may come back while static objects go.
    static auto* pool = new NativeBufferPool();
    return *pool;
}

// Runs under m_mutex and only collects blocks in `freed`; the caller frees them after unlocking.
// Sizes expire first, because a size missing from m_asked condemns all its spares in the second
// loop.
void NativeBufferPool::dropIdle(std::chrono::steady_clock::time_point now, std::vector<std::uint8_t*>& freed)
{
    for (auto it = m_asked.begin(); it != m_asked.end();) {
        it = now - it->second > kIdleTime ? m_asked.erase(it) : std::next(it);
    }
    for (auto it = m_spare.begin(); it != m_spare.end();) {
        auto& spares = it->second;
        const bool sizeIdle = !m_asked.contains(it->first);
        // remove_if calls the predicate exactly once per element, so each dropped spare is
        // collected and subtracted once.
        const auto idle = std::remove_if(spares.begin(), spares.end(), [&](const Spare& spare) {
            // m_requests never falls, so the unsigned difference cannot wrap. A spare released at
            // request 100 stays through request 356 and goes at 357.
            if (!sizeIdle && m_requests - spare.releasedAt <= kIdleRequests) {
                return false;
            }
            QRW_UNPOISON(spare.buffer, it->first);
            freed.push_back(spare.buffer);
            m_spareBytes -= it->first;
            return true;
        });
        spares.erase(idle, spares.end());
        // Emptied lists are erased because dropOverBudget() reads front() of each list.
        it = spares.empty() ? m_spare.erase(it) : std::next(it);
    }
}

// Runs under m_mutex. The bound counts the incoming block too: with 8294400 bytes as the largest
// size it is 49766400, so at most five such spares remain beside the incoming one. As `incoming`
// never exceeds `largest`, the loop ends at the latest when no spare is left.
void NativeBufferPool::dropOverBudget(std::size_t incoming, std::vector<std::uint8_t*>& freed)
{
    const std::size_t largest = std::max(incoming, m_asked.empty() ? std::size_t{0} : m_asked.rbegin()->first);
    const std::uint64_t budget = static_cast<std::uint64_t>(largest) * kSpareFramesOfLargest;
    while (!m_spare.empty() && m_spareBytes + incoming > budget) {
        // Each list is in release order, so comparing the fronts finds the oldest spare of all. On
        // a tie the smaller size goes, since the map is sorted by size.
        auto oldest = m_spare.begin();
        for (auto it = m_spare.begin(); it != m_spare.end(); ++it) {
            if (it->second.front().releasedAt < oldest->second.front().releasedAt) {
                oldest = it;
            }
        }
        const Spare spare = oldest->second.front();
        oldest->second.erase(oldest->second.begin());
        QRW_UNPOISON(spare.buffer, oldest->first);
        freed.push_back(spare.buffer);
        m_spareBytes -= oldest->first;
        if (oldest->second.empty()) {
            m_spare.erase(oldest);
        }
    }
}

std::uint8_t* NativeBufferPool::acquire(std::size_t bytes)
{
    bytes = std::max<std::size_t>(bytes, 1);
    // Read before locking, so another thread may already have stored a later time; the negative
    // age then counts as not idle.
    const auto now = m_clock();
    std::vector<std::uint8_t*> freed;
    std::uint8_t* buffer = nullptr;
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        // Stamped, and a spare taken, before the sweep: after a long pause the request still
        // reuses a block that dropIdle() would otherwise have dropped.
        m_asked[bytes] = now;
        if (const auto it = m_spare.find(bytes); it != m_spare.end()) {
            // The most recently released is the likeliest still in cache.
            buffer = it->second.back().buffer;
            it->second.pop_back();
            m_spareBytes -= bytes;
            if (it->second.empty()) {
                m_spare.erase(it);
            }
            QRW_UNPOISON(buffer, bytes);
        }
        dropIdle(now, freed);
    }
    for (std::uint8_t* idle : freed) {
        freeAligned(idle);
    }
    if (buffer == nullptr) {
        buffer = allocateAligned(bytes);
        if (buffer == nullptr) {
            return nullptr;
        }
    }
    // The lock was let go for the allocation. Until this entry exists the block is in neither
    // table, which is harmless as the caller does not have its address yet.
    std::lock_guard lock(m_mutex);
    m_outstanding.emplace(buffer, bytes);
    return buffer;
}

void NativeBufferPool::release(void* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    const auto now = m_clock();
    std::uint8_t* foreign = nullptr;  // malloc's
    std::vector<std::uint8_t*> freed; // the pool's
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_outstanding.find(buffer);
        if (it == m_outstanding.end()) {
            // A repeated release of a block that is still a spare ends here; otherwise it would be
            // taken for malloc's and freed while listed.
            const bool spare = std::any_of(m_spare.begin(), m_spare.end(), [buffer](const auto& entry) {
                return std::any_of(entry.second.begin(), entry.second.end(),
                                   [buffer](const Spare& s) { return s.buffer == buffer; });
            });
            if (spare) {
                return;
            }
            foreign = static_cast<std::uint8_t*>(buffer);
        } else {
            const std::size_t bytes = it->second;
            m_outstanding.erase(it);
            dropIdle(now, freed);
            if (!m_asked.contains(bytes)) {
                // A size nobody asks for any more is not kept.
                freed.push_back(static_cast<std::uint8_t*>(buffer));
            } else {
                if (const auto full = m_spare.find(bytes);
                    full != m_spare.end() && full->second.size() >= kMaxSparePerSize) {
                    // Not emptied: the size keeps at least one spare.
                    freed.push_back(full->second.front().buffer);
                    QRW_UNPOISON(full->second.front().buffer, bytes);
                    full->second.erase(full->second.begin());
                    m_spareBytes -= bytes;
                }
                // Room is made before the block is listed, so it cannot be chosen as the oldest.
                // This may erase the size's whole entry, which the [] below creates again.
                dropOverBudget(bytes, freed);
                QRW_POISON(buffer, bytes);
                m_spare[bytes].push_back(Spare{static_cast<std::uint8_t*>(buffer), m_requests});
                m_spareBytes += bytes;
            }
        }
    }
    // At most one of `foreign` and `freed` holds anything, and freeing null does nothing.
    std::free(foreign);
    for (std::uint8_t* dropped : freed) {
        freeAligned(dropped);
    }
}

void NativeBufferPool::trim()
{
    std::vector<std::uint8_t*> freed;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [bytes, spares] : m_spare) {
            for (const Spare& spare : spares) {
                QRW_UNPOISON(spare.buffer, bytes);
                freed.push_back(spare.buffer);
            }
        }
        m_spare.clear();
        m_spareBytes = 0;
    }
    for (std::uint8_t* buffer : freed) {
        freeAligned(buffer);
    }
}

std::size_t NativeBufferPool::spareCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& entry : m_spare) {
        count += entry.second.size();
    }
    return count;
}

std::uint64_t NativeBufferPool::spareBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_spareBytes;
}

std::size_t NativeBufferPool::outstandingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_outstanding.size();
}

} // namespace qrw
