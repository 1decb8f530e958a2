#pragma once

// Host memory that the driver allocated for a buffer (CL_MEM_ALLOC_HOST_PTR),
// mapped once and kept mapped for as long as it lives. A discrete GPU's
// driver pins such memory, so a write from it or a read into it goes at the
// bus's rate; from memory it has not pinned, the driver copies through
// bounce buffers of its own first. The buffer itself is never handed to a
// command: only its mapped memory is, as the host side of writes and reads,
// which OpenCL 1.2 allows while the buffer stays mapped.
//
// Owned by one renderer instance and used under its frame lock. Move-only;
// its end unmaps the memory and waits until that is done.

#include "opencl_cpp.h"

#include <cstdint>

namespace qrw::renderer {

class StagingBuffer {
public:
    StagingBuffer() = default;
    // Takes over `buffer` and its mapping at `host` (mapped on `queue`).
    StagingBuffer(cl::Buffer buffer, cl::CommandQueue queue, void* host, uint64_t bytes);
    ~StagingBuffer();

    StagingBuffer(StagingBuffer&& other) noexcept;
    StagingBuffer& operator=(StagingBuffer&& other) noexcept;
    StagingBuffer(const StagingBuffer&) = delete;
    StagingBuffer& operator=(const StagingBuffer&) = delete;

    uint8_t* host() const { return m_host; }
    uint64_t bytes() const { return m_bytes; }
    // Mapped and of exactly `bytes`.
    bool holds(uint64_t bytes) const { return m_host != nullptr && m_bytes == bytes; }

    // Unmaps and lets the buffer go.
    void release();

private:
    cl::Buffer m_buffer;
    cl::CommandQueue m_queue;
    uint8_t* m_host = nullptr;
    uint64_t m_bytes = 0;
};

} // namespace qrw::renderer
