/*
 * Turns a colour of four floating-point channels into the renderer's bytes, and a colour-map stop
 * into one line of text.
 */
#include "colormap_stop.h"

#include "text_form.h"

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
    // Rounds before clamping: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and is held to 255.
    return static_cast<std::uint8_t>(std::clamp(std::round(channel * kFull), 0.0, kFull));
}
} // namespace

Rgba8 colorToRgba8(const DisplayColor& color)
{
    return {channelByte(color.red), channelByte(color.green), channelByte(color.blue), channelByte(color.alpha)};
}

std::string colormapStopText(const ColormapStop& stop)
{
    using textForm::real;
    return "IRE >= " + real(stop.level) + ": R" + real(stop.color.red) + " G" + real(stop.color.green) + " B"
           + real(stop.color.blue) + " A" + real(stop.color.alpha);
}

} // namespace qrw
