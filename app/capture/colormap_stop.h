#pragma once

#include "app_settings.h"

#include <qrw_renderer_opencl.h>

#include <string>
#include <vector>

namespace qrw {

// A colour as the views hold it: four channels from 0 to 1.
using DisplayColor = AppSettings::DisplayColor;

// One stop of a false-colour map: an IRE level and the colour from there up.
struct ColormapStop {
    double level = 0;
    DisplayColor color;

    bool operator==(const ColormapStop&) const = default;
};

// A false-colour map: its stops in ascending order of level.
using Colormap = std::vector<ColormapStop>;

// "IRE >= 100.0: R1.0 G0.0 B0.0 A1.0": each number the shortest text that reads back the same.
std::string colormapStopText(const ColormapStop& stop);

// Each channel times 255, rounded half away from zero, in the renderer's byte order.
Rgba8 colorToRgba8(const DisplayColor& color);

} // namespace qrw
