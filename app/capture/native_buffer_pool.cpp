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
    return static_cast<std::uint8_t*>(std::aligned_alloc(inPlaceAlignment, inPlaceAllocationBytes(bytes)));
#endif
}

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

void NativeBufferPool::dropIdle(std::vector<std::uint8_t*>& freed)
{
    for (auto it = m_spare.begin(); it != m_spare.end();) {
        auto& spares = it->second;
        const auto idle = std::remove_if(spares.begin(), spares.end(), [&](const Spare& spare) {
            if (m_requests - spare.releasedAt <= kIdleRequests) {
                return false;
            }
            QRW_UNPOISON(spare.buffer, it->first);
            freed.push_back(spare.buffer);
            return true;
        });
        spares.erase(idle, spares.end());
        it = spares.empty() ? m_spare.erase(it) : std::next(it);
    }
}

std::uint8_t* NativeBufferPool::acquire(std::size_t bytes)
{
    bytes = std::max<std::size_t>(bytes, 1);
    std::vector<std::uint8_t*> freed;
    std::uint8_t* buffer = nullptr;
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        if (const auto it = m_spare.find(bytes); it != m_spare.end()) {
            // The most recently released is the likeliest still in cache.
            buffer = it->second.back().buffer;
            it->second.pop_back();
            if (it->second.empty()) {
                m_spare.erase(it);
            }
            QRW_UNPOISON(buffer, bytes);
        }
        dropIdle(freed);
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
    std::lock_guard lock(m_mutex);
    m_outstanding.emplace(buffer, bytes);
    return buffer;
}

void NativeBufferPool::release(void* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    std::uint8_t* foreign = nullptr;  // malloc's
    std::uint8_t* extra = nullptr;    // the pool's
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_outstanding.find(buffer);
        if (it == m_outstanding.end()) {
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
            auto& spares = m_spare[bytes];
            if (spares.size() >= kMaxSparePerSize) {
                extra = spares.front().buffer;
                QRW_UNPOISON(extra, bytes);
                spares.erase(spares.begin());
            }
            QRW_POISON(buffer, bytes);
            spares.push_back(Spare{static_cast<std::uint8_t*>(buffer), m_requests});
        }
    }
    std::free(foreign);
    freeAligned(extra);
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

std::size_t NativeBufferPool::outstandingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_outstanding.size();
}

} // namespace qrw
