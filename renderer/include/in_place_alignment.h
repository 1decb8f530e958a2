#pragma once

// On a CPU device a render reads the frame and writes the images in the
// caller's own memory, without a copy, where that memory starts on the
// device's base alignment (PoCL's devices ask 1024 bits). Callers that make
// the buffers of many frames (the application's buffer pool) allocate on
// this alignment, which covers those devices.

#include <cstddef>

namespace qrw {

inline constexpr std::size_t inPlaceAlignment = 128;

// `bytes` rounded up to whole alignments, as aligned allocation wants it.
constexpr std::size_t inPlaceAllocationBytes(std::size_t bytes)
{
    return (bytes + inPlaceAlignment - 1) / inPlaceAlignment * inPlaceAlignment;
}

} // namespace qrw
