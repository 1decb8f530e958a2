#pragma once

// The colour of each of the 256 luma codes under a false-colour table, for a
// convert that makes the false colour in its own pass: each code takes the
// colour of the highest stop whose IRE level it reaches, (code - 16) * 100 >=
// level * 219 (exact in double), the last of stops at one level; below every
// stop it is transparent. The rule of the false-colour kernel, which the
// kernel tests hold to the same reference.

#include "qrw_renderer_opencl.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace qrw::renderer {

inline std::array<uint32_t, 256> falseColorByCode(std::span<const FalseColorEntry> stops)
{
    std::array<uint32_t, 256> byCode{};
    for (int code = 0; code < 256; ++code) {
        const double reach = (code - 16) * 100.0;
        const FalseColorEntry* best = nullptr;
        for (const FalseColorEntry& stop : stops) {
            // NaN reaches no code, -inf every one.
            if (static_cast<double>(stop.value) * 219.0 <= reach && (best == nullptr || stop.value >= best->value)) {
                best = &stop;
            }
        }
        if (best != nullptr) {
            std::memcpy(&byCode[static_cast<size_t>(code)], &best->color, sizeof(uint32_t));
        }
    }
    return byCode;
}

} // namespace qrw::renderer
