#pragma once

#include <cstdint>

namespace qrw {

// Rows of an NV12 frame at its line stride that a sender holds: the luma
// plane, then one row of interleaved chroma per two luma rows, rounded down.
// The stand-in runtime allocates these and the application never reads
// more; for an odd height the last luma row has no chroma row of its own.
constexpr std::int64_t nv12SenderRows(std::int64_t height)
{
    return height + height / 2;
}

} // namespace qrw
