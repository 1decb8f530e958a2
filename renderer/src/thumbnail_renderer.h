#pragma once

// Nearest-neighbour conversion of one frame of any supported format to RGBA
// on the CPU, rows split across OpenMP threads. Needs no device, touches no
// shared state of the library and does not log. Every read stays inside the
// frame's byte count: a chroma byte the frame does not hold (the lone last
// pixel of a 4:2:2 frame with an odd pixel count, the end of an odd-sized
// NV12 chroma plane) reads as neutral chroma.

#include "qrw_renderer_opencl.h"

#include <cstdint>

namespace qrw::renderer {

// 0, 3 for an unsupported format (0, rgb_888, above 10), 7 for a null
// pointer, a source of width or height 0 or a colour space above 3. An empty
// destination answers 0 and writes nothing, whatever the rest.
uint32_t renderThumbnail(const uint8_t* src, FrameSize srcSize, uint8_t* dst, FrameSize dstSize, uint32_t pixelFormat,
                         uint32_t colorSpace);

} // namespace qrw::renderer
