#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qrw {

// Pixel memory that crosses threads and the plug-in boundary as a plain
// address: allocated by the producer (a worker), released on the UI thread,
// always through these two calls.
inline std::uint8_t* allocateNativeBuffer(std::size_t bytes)
{
    return static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
}

inline void releaseNativeBuffer(void* buffer)
{
    std::free(buffer);
}

struct NativeBufferDeleter {
    void operator()(void* buffer) const { releaseNativeBuffer(buffer); }
};

// Owns one native buffer until its address is handed on with release().
using NativeBuffer = std::unique_ptr<std::uint8_t[], NativeBufferDeleter>;

} // namespace qrw
