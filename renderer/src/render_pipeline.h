#pragma once

// One frame in, every scope image out: the host side of the GPU work. It
// checks the arguments, resolves the colour space, keeps the frame buffers
// (made anew only when the size or the format changes), sets every kernel's
// arguments, then enqueues the uploads, kernels and read-backs on the two
// queues (the kernel queue in order), ordered by events, flushes each queue
// before the other waits on it, and waits once at the end, for what the
// caller gets.
//
// Runs on the caller's thread under the instance's frame lock, then its LUT
// lock and false-colour lock, all held until it returns.

#include "render_images.h"
#include "renderer_instance.h"

#include <cstdint>

namespace qrw::renderer {

inline constexpr uint32_t waveformWidth = waveformImageWidth;
inline constexpr uint32_t waveformHeight = waveformImageHeight;
inline constexpr uint32_t scopeSize = squareScopeImageSide;
inline constexpr uint64_t scopeImageBytes = squareScopeImageBytes;
inline constexpr uint64_t waveformAccumulatorBytes = uint64_t{waveformWidth} * waveformHeight * 3 * 4;
inline constexpr uint64_t scopeAccumulatorBytes = uint64_t{scopeSize} * scopeSize * 4 * 4;
// Work-group height of the waveform kernels.
inline constexpr size_t waveformGroupRows = 256;

// 1080 / h * 8 + 1 in single precision: 9 at 1080 rows, 5 at 2160.
float waveformGain(uint32_t height);

uint32_t renderPipeline(RendererInstance& instance, const uint8_t* srcData, FrameSize size, uint32_t pixelFormat,
                        const DstPointers& dst, uint32_t colorSpace, const MaskParams& mask,
                        const PeakingParams& peaking, const ZebraParams& zebra);

// Converts the last frame's source into `rgba` again where the last render
// drew its picture into the caller's memory instead (m_rgbaBehind); under
// the instance's frame lock. CL_SUCCESS when `rgba` holds the last frame.
cl_int convertIntoRgba(RendererInstance& instance);

} // namespace qrw::renderer
