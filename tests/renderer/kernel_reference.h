#pragma once

// CPU references of the renderer's kernels: the same inputs and outputs as
// each kernel, written plainly so a test can compare the device's result
// with them pixel by pixel.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qrw::reference {

using Bytes = std::vector<std::uint8_t>;
using Counters = std::vector<std::uint32_t>;

inline constexpr int kWaveformW = 580;
inline constexpr int kWaveformH = 256;
inline constexpr int kScopeN = 256;
inline constexpr std::size_t kWaveformCounters = std::size_t{kWaveformW} * kWaveformH * 3;
inline constexpr std::size_t kScopeCounters = std::size_t{kScopeN} * kScopeN;

// The renderer's pixel formats (qrw_rocl_pixfmt_e values).
enum class PixelFormat : std::uint32_t {
    rgba8888 = 1,
    bgra8888 = 2,
    argb8888 = 3,
    bgrx8888 = 4,
    bgr888InverseY = 5,
    rgb888 = 6,
    uyvy422 = 7,
    yuyv422 = 8,
    nv12 = 9,
    uyvy10bit422 = 10,
};

// Bytes of one frame, as the host sizes the source buffer.
std::size_t frameBytes(PixelFormat format, std::uint32_t w, std::uint32_t h);

struct MaskRect {
    bool active = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Converted {
    Bytes rgba; // w * h * 4
    Bytes yuv;  // w * h * 3, 8-bit studio Y'CbCr
};

struct WaveformAccumulators {
    Counters rgb; // [row][column][R, G, B], row 255 - code
    Counters yuv; // [row][column][Y', Cb, Cr]
};

enum WaveformImage { wfLuma, wfRgb, wfRgbParade, wfRgbBlacks, wfYuvParade, waveformImageCount };
enum ScopeImage { scVector, scChroma, scDiamond, scopeImageCount };

using WaveformImages = std::array<Bytes, waveformImageCount>;
using ScopeImages = std::array<Bytes, scopeImageCount>;

struct FalseColorStop {
    float level = 0.0f;
    std::array<std::uint8_t, 4> color{};
};
static_assert(sizeof(FalseColorStop) == 8);

// Gain the host hands to the image kernels for a frame of height h.
float waveformGain(std::uint32_t h);

Converted convert(PixelFormat format, std::span<const std::uint8_t> source, std::uint32_t w, std::uint32_t h,
                  std::uint32_t colorSpace);

WaveformAccumulators accumulateWaveforms(const Converted& frame, std::uint32_t w, std::uint32_t h,
                                         const MaskRect& mask);
WaveformImages createWaveformImages(const WaveformAccumulators& acc, std::uint32_t frameWidth, float gain);

Counters accumulateUvScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask);
Counters accumulateXyzScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask,
                            std::uint32_t colorSpace);
Counters accumulateDiamondScope(const Converted& frame, std::uint32_t w, std::uint32_t h, const MaskRect& mask);
ScopeImages createScopeImages(const Counters& uv, const Counters& xyz, const Counters& diamond,
                              std::uint32_t frameWidth, float gain);

Bytes applyLut(const Bytes& composite, std::uint32_t w, std::uint32_t h, std::span<const float> lut, std::uint32_t size,
               float intensity);
Bytes applyFocusPeaking(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold,
                        std::array<std::uint8_t, 4> color, std::int32_t method, float gain);
Bytes applyZebra(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold);
Bytes createFalseColor(const Bytes& yuv, std::uint32_t w, std::uint32_t h, std::span<const FalseColorStop> stops);

} // namespace qrw::reference
