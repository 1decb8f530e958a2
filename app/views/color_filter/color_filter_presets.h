#pragma once

#include "app_settings.h"

#include <array>
#include <string>
#include <vector>

namespace qrw {

using ColorFilterMatrix = std::array<double, AppSettings::kColorFilterSize>;

// One named colour matrix of the colour-filter menu.
struct ColorFilterPreset {
    std::string name;
    ColorFilterMatrix matrix;
};

// The 16 presets in the dropdown's order, from "None" to "10x".
const std::vector<ColorFilterPreset>& colorFilterPresets();

} // namespace qrw
