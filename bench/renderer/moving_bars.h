#pragma once

// Test frames for the renderer benchmarks: 75 % colour bars in BT.709 8-bit
// UYVY that move a few pixels each frame, a luma ramp along the bottom
// quarter, and seeded noise on luma, so the accumulations see a moving,
// noisy picture rather than a still one.

#include <cmath>
#include <cstdint>
#include <vector>

namespace qrw::bench {

inline std::vector<std::uint8_t> movingBarsUyvy(std::uint32_t w, std::uint32_t h, std::uint32_t frame)
{
    // White, yellow, cyan, green, magenta, red, blue, black at 75 %.
    static constexpr double bars[8][3] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75}, {0, 0.75, 0},
                                          {0.75, 0, 0.75},    {0.75, 0, 0},    {0, 0, 0.75},    {0, 0, 0}};
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    std::uint8_t codes[8][3];
    for (int b = 0; b < 8; ++b) {
        const double r = bars[b][0], g = bars[b][1], bl = bars[b][2];
        const double y = kr * r + kg * g + kb * bl;
        codes[b][0] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
        codes[b][1] = static_cast<std::uint8_t>(std::lround(128 + 224 * (bl - y) / (2 * (1 - kb))));
        codes[b][2] = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - y) / (2 * (1 - kr))));
    }
    std::vector<std::uint8_t> out(std::size_t{w} * h * 2);
    std::uint32_t seed = 0x9E3779B9u * (frame + 1);
    const std::uint32_t shift = frame * 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; x += 2) {
            std::uint8_t luma[2], cb, cr;
            if (y >= h * 3 / 4) {
                for (int k = 0; k < 2; ++k) {
                    luma[k] = static_cast<std::uint8_t>(16 + (((x + k + shift) % w) * 219) / w);
                }
                cb = cr = 128;
            } else {
                const std::uint8_t* c = codes[((x + shift) % w) * 8 / w];
                luma[0] = luma[1] = c[0];
                cb = c[1];
                cr = c[2];
            }
            for (int k = 0; k < 2; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const int noisy = luma[k] + static_cast<int>((seed >> 24) % 5) - 2;
                luma[k] = static_cast<std::uint8_t>(noisy < 1 ? 1 : (noisy > 254 ? 254 : noisy));
            }
            std::uint8_t* p = &out[(std::size_t{y} * w + x) * 2];
            p[0] = cb;
            p[1] = luma[0];
            p[2] = cr;
            p[3] = luma[1];
        }
    }
    return out;
}

} // namespace qrw::bench
