#pragma once

#include "native_buffer_pool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Where capture takes its native buffers: allocateNativeBuffer, or a
// stand-in that fails on demand. Null means the memory ran out.
using NativeAllocator = std::function<std::uint8_t*(std::size_t bytes)>;

// The log text of an allocation that found no memory, e.g.
// "out of memory: could not allocate 8294400 bytes for the picture".
inline std::string outOfMemoryText(std::int64_t bytes, const std::string& purpose)
{
    return "out of memory: could not allocate " + std::to_string(bytes) + " bytes " + purpose;
}

// Owns one native buffer until its address is handed on with release().
using NativeBuffer = std::unique_ptr<std::uint8_t[], NativeBufferDeleter>;

} // namespace qrw
