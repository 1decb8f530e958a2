#pragma once

// The components the waveform counting counts: the `counted` bits of the
// accumulate_waveforms kernel, in a header of their own so that the kernel
// tests pass the renderer's very values.

#include <cstdint>

namespace qrw::renderer {

inline constexpr std::uint32_t kCountRgb = 1;
inline constexpr std::uint32_t kCountLuma = 2;
inline constexpr std::uint32_t kCountChroma = 4;
inline constexpr std::uint32_t kCountEveryComponent = kCountRgb | kCountLuma | kCountChroma;

} // namespace qrw::renderer
