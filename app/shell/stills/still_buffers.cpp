/*
 * Gets native memory from the given allocator and turns a null result into an exception, so
 * callers never see an empty buffer.
 */
#include "still_buffers.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace qrw {

NativeBuffer allocateStillBuffer(std::size_t bytes, NativeAllocate allocate)
{
    NativeBuffer buffer(allocate(bytes));
    // A null for zero bytes, as for an empty frame, also raises.
    if (!buffer) {
        throw std::runtime_error("Not enough memory for " + std::to_string(bytes) + " bytes");
    }
    return buffer;
}

NativeBuffer copyToStillBuffer(const std::vector<std::uint8_t>& bytes, NativeAllocate allocate)
{
    NativeBuffer buffer = allocateStillBuffer(bytes.size(), allocate);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return buffer;
}

} // namespace qrw
