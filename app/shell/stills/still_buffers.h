#pragma once

#include "native_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The native memory the still workers (thumbnail, re-render, export) render
// from and into. Allocation goes through `allocate`, so tests can run a
// worker out of memory; a failed allocation raises std::runtime_error with
// the size, which the worker turns into its failure result.
namespace qrw {

using NativeAllocate = std::uint8_t* (*)(std::size_t bytes);

NativeBuffer allocateStillBuffer(std::size_t bytes, NativeAllocate allocate);

// A native copy of the raw frame.
NativeBuffer copyToStillBuffer(const std::vector<std::uint8_t>& bytes, NativeAllocate allocate);

} // namespace qrw
