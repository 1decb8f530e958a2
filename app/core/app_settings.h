#pragma once

#include "renderer_choices.h"
#include "scope_kinds.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qrw {

// The persisted settings of the application, one value replaced whole on
// every change. Its JSON form is the settings file "config.json"; the lists
// have the fixed lengths readers index them by, so a file with other lengths
// is refused on load.
struct AppSettings {
    using Json = nlohmann::ordered_json;

    static constexpr std::size_t kColorFilterSize = 20;
    static constexpr std::size_t kScopeKinds = enumCount<ScopeTypes>();
    static constexpr std::size_t kWaveformSlots = 3;
    static constexpr std::size_t kPeakingColorSize = 4;

    bool audioLevelEnabled = false;
    bool audioOutputEnabled = false;
    std::string audioDeviceName;
    std::string audioAPIName;
    // A 4 x 5 colour matrix row by row (red, green, blue, alpha; four factors and an offset).
    std::array<double, kColorFilterSize> colorFilter = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    bool colorFilterEnabled = false;
    bool coloredVectorscopeBoxes = true;
    bool showSMPTEVectorscopeBoxes = true;
    bool enableLogging = true;
    RendererColorSpace colorSpaceOverride = RendererColorSpace::none;
    bool lutEnabled = false;
    std::optional<std::string> lutPath;
    double lutIntensity = 1.0;
    std::optional<std::string> falseColorMapPath;
    bool falseColorFromPreset = true;
    int falseColorPresetIndex = 0;
    // Indexed by ScopeTypes, not by slot.
    std::array<bool, kScopeKinds> linesEnabled = {true, true, true, true, true};
    bool peakingEnabled = false;
    // Red, green, blue, alpha, 0 to 255.
    std::array<int, kPeakingColorSize> peakingColor = {0, 255, 0, 255};
    double peakingThreshold = 0.3;
    double peakingGain = 4.0;
    EdgeDetectionMethod edgeDetectionMethod = EdgeDetectionMethod::sobel;
    std::array<bool, kScopeKinds> scaleEnabled = {true, true, true, true, true};
    std::array<WFScaleTypes, kScopeKinds> scaleTypes = {WFScaleTypes::percentage, WFScaleTypes::percentage,
                                                        WFScaleTypes::percentage, WFScaleTypes::percentage,
                                                        WFScaleTypes::percentage};
    // The kind of waveform slot 0, 1 and 2.
    std::array<ScopeTypes, kWaveformSlots> scopeLayout = {ScopeTypes::luma, ScopeTypes::rgbOverlayed,
                                                          ScopeTypes::rgbParade};
    SquareScopeTypes squareScopeType = SquareScopeTypes::vector;
    double vScopeScale = 1.0;
    double zebraThreshold = 0.75;
    std::optional<int> selectedGPUDeviceIndex;

    bool operator==(const AppSettings&) const = default;

    // Keys in field order; enums as their index, reals with a decimal point.
    Json toJson() const;
    // Raises TypeError for a missing key or a wrong JSON type, ArgumentError
    // for an index, length or number out of range.
    static AppSettings fromJson(const Json& object);

    // "AppSettings(" each field as "key: value", joined by ", ", ")".
    std::string toString() const;

    struct DisplayColor {
        double red = 0;
        double green = 0;
        double blue = 0;
        double alpha = 0;
        bool operator==(const DisplayColor&) const = default;
    };
    // The peaking colour from the low 8 bits of each component.
    DisplayColor peakingColorValue() const;
    // The kinds in the layout, in slot order, each once.
    std::vector<ScopeTypes> scopeLayoutSet() const;
};

} // namespace qrw
