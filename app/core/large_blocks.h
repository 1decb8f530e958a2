#pragma once

#include <cstddef>

namespace qrw {

// Blocks from this size up get a mapping of their own from the C library,
// given back to the system when freed. Every frame-sized block is above it
// (the smallest, a 576p frame, is 0.8 MB).
inline constexpr std::size_t kOwnMappingBytes = std::size_t{512} << 10;

// Frame-sized memory (frames, pictures, the device's buffers) changes size
// with every source. glibc raises its mapping threshold to the size of each
// large block freed, so the next, smaller frames come from its heaps, which
// keep freed pages for good: switching sources grew the process by hundreds
// of megabytes. A fixed threshold ends that. The buffer pool, the renderer
// and the NDI runtime reuse their blocks, so no frame pays for a mapping.
// Called once at start, before any capture; does nothing where the C
// library is not glibc.
void mapLargeBlocksApart();

} // namespace qrw
