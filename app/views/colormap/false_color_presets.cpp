/*
 * Builds the built-in colormaps once, on first use, from levels and packed 0xRRGGBB colours.
 */
#include "false_color_presets.h"

#include <cstdint>

namespace qrw {

namespace {

constexpr double kByteMax = 255.0;

// A stop from the byte values of its colour.
ColormapStop stop(double level, std::uint32_t rgb, std::uint8_t alpha = 0xFF)
{
    // For 0x096596, the shift by 8 leaves 0x0965 and the mask keeps 0x65, so green is 101 / 255,
    // about 0.396.
    const auto channel = [](std::uint32_t byte) { return static_cast<double>(byte & 0xFFu) / kByteMax; };
    return {level, {channel(rgb >> 16), channel(rgb >> 8), channel(rgb), channel(alpha)}};
}

} // namespace

const Colormap& defaultColormap()
{
    static const Colormap colormap{
        stop(-9, 0x2B0E2B), stop(0, 0x502751),  stop(2, 0x096596),  stop(8, 0x128598),   stop(15, 0x42A3A9),
        stop(24, 0x858585), stop(43, 0x62B946), stop(47, 0x9F9F9F), stop(54, 0xECB5BC),  stop(58, 0xD1D1D1),
        stop(77, 0xF0E78C), stop(84, 0xFFFF01), stop(93, 0xFF8B00), stop(100, 0xFF0000), stop(102, 0x800000),
    };
    return colormap;
}

const std::vector<FalseColorPreset>& falseColorPresets()
{
    // Settings store a position in this list, and the first entry stands in for an unknown one, so
    // reordering changes what a stored index means.
    static const std::vector<FalseColorPreset> presets{
        {"Default", defaultColormap()},
        {"Clipping as Red", {stop(100, 0xFF0000)}},
        {"Skin Tones",
         {stop(50, 0x096596), stop(58, 0x46B97D), stop(63, 0x31C400), stop(70, 0x81ED5D), stop(75, 0xFF0000),
          stop(80, 0x000000, 0x00)}},
    };
    return presets;
}

} // namespace qrw
