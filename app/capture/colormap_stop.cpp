#include "colormap_stop.h"

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {
std::uint8_t channelByte(double channel)
{
    constexpr double kFull = 255.0;
    if (!(channel > 0.0)) {
        return 0; // also NaN
    }
    return static_cast<std::uint8_t>(std::clamp(std::round(channel * kFull), 0.0, kFull));
}
} // namespace

Rgba8 colorToRgba8(const DisplayColor& color)
{
    return {channelByte(color.red), channelByte(color.green), channelByte(color.blue), channelByte(color.alpha)};
}

} // namespace qrw
