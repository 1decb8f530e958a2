#pragma once

// NV12 frame sizes below 4096 x 4096 whose byte count in single precision,
// ceil(w * 1.5f * h), is one byte more than the exact (3 w h + 1) / 2:
// found by comparing the two counts over every size.

#include <cmath>
#include <cstdint>

namespace qrw::renderer::testing {

struct FrameDims {
    uint32_t width;
    uint32_t height;
};

inline constexpr FrameDims kNv12RoundingSizes[] = {{3346, 3345}, {2734, 4095}};

inline constexpr uint64_t exactNv12Bytes(FrameDims d)
{
    return (3 * uint64_t{d.width} * d.height + 1) / 2;
}

inline uint64_t singlePrecisionNv12Bytes(FrameDims d)
{
    return static_cast<uint64_t>(std::ceil(static_cast<float>(d.width) * 1.5f * static_cast<float>(d.height)));
}

} // namespace qrw::renderer::testing
