#pragma once

#include "native_buffer_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qrw {

// Pixel memory that crosses threads and the plug-in boundary as a plain
// address: allocated by the producer (a worker), released on the UI thread,
// always through these two calls. The memory comes from the process's
// buffer pool, which reuses released buffers of the same size.
inline std::uint8_t* allocateNativeBuffer(std::size_t bytes)
{
    return NativeBufferPool::shared().acquire(bytes);
}

inline void releaseNativeBuffer(void* buffer)
{
    NativeBufferPool::shared().release(buffer);
}

struct NativeBufferDeleter {
    void operator()(void* buffer) const { releaseNativeBuffer(buffer); }
};

// Owns one native buffer until its address is handed on with release().
using NativeBuffer = std::unique_ptr<std::uint8_t[], NativeBufferDeleter>;

} // namespace qrw
