#pragma once

// The sizes of a render's images and accumulators and the waveform gain.
// The render itself (RendererInstance::render, render_pipeline.cpp) checks
// the arguments, resolves the colour space, keeps the frame buffers (made
// anew only when the size or the format changes), makes the frame's plan
// (render_plan.h), puts the caller's memory in place or copies the frame into
// staging memory where the plan says so, sets every kernel's arguments, hands
// the plan to the executor (render_executor.h) and copies the staged images
// into the caller's memory. It runs on the caller's thread under the instance's
// frame lock, then its LUT lock and false-colour lock, all held until it
// returns.

#include "render_images.h"
#include "renderer_instance.h"

#include <cstdint>

namespace qrw::renderer {

inline constexpr uint32_t kWaveformWidth = kWaveformImageWidth;
inline constexpr uint32_t kWaveformHeight = kWaveformImageHeight;
inline constexpr uint32_t kScopeSize = kSquareScopeImageSide;
inline constexpr uint64_t kScopeImageBytes = kSquareScopeImageBytes;
inline constexpr uint64_t kWaveformAccumulatorBytes = uint64_t{kWaveformWidth} * kWaveformHeight * 3 * 4;
inline constexpr uint64_t kScopeAccumulatorBytes = uint64_t{kScopeSize} * kScopeSize * 4 * 4;
// Work-group height of the waveform kernels.
inline constexpr size_t kWaveformGroupRows = 256;

// 1080 / h * 8 + 1 in single precision: 9 at 1080 rows, 5 at 2160.
float waveformGain(uint32_t height);

} // namespace qrw::renderer
