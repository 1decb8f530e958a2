#pragma once

#include "colormap_stop.h"

#include <string>
#include <vector>

namespace qrw {

// One named colormap the settings can choose by its position.
struct FalseColorPreset {
    std::string name;
    Colormap stops;
};

// The built-in colormap: 15 opaque bands from -9 IRE (near black) to 102 IRE
// (dark red), with grey at 43-47 and pink at 54-58 for exposure and skin.
const Colormap& defaultColormap();

// "Default", "Clipping as Red" and "Skin Tones", in index order.
const std::vector<FalseColorPreset>& falseColorPresets();

} // namespace qrw
