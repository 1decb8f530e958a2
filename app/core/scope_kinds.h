#pragma once

#include "enum_info.h"

#include <string_view>

namespace qrw {

// What a waveform slot shows; the index is what the settings file stores.
enum class ScopeTypes { luma, rgbOverlayed, rgbParade, yuvParade, rgbBlackLevel };

template <>
struct EnumInfo<ScopeTypes> {
    static constexpr std::string_view name = "ScopeTypes";
    static constexpr std::array<std::string_view, 5> values = {"luma", "rgbOverlayed", "rgbParade", "yuvParade",
                                                               "rgbBlackLevel"};
};

// What the square scope shows.
enum class SquareScopeTypes { vector, chroma, diamond };

template <>
struct EnumInfo<SquareScopeTypes> {
    static constexpr std::string_view name = "SquareScopeTypes";
    static constexpr std::array<std::string_view, 3> values = {"vector", "chroma", "diamond"};
};

// How the horizontal lines of a waveform graticule are labelled.
enum class WFScaleTypes { percentage, bits };

template <>
struct EnumInfo<WFScaleTypes> {
    static constexpr std::string_view name = "WFScaleTypes";
    static constexpr std::array<std::string_view, 2> values = {"percentage", "bits"};
};

// Colour-difference coefficient sets of the vectorscope graticule; never
// stored, always derived by chromaColorSpace.
enum class YUVColorSpaces { bt601, bt709, bt2020 };

template <>
struct EnumInfo<YUVColorSpaces> {
    static constexpr std::string_view name = "YUVColorSpaces";
    static constexpr std::array<std::string_view, 3> values = {"bt601", "bt709", "bt2020"};
};

// The text a value shows in its dropdown or label; "???" for a value without one.
std::string_view scopeTypeDisplayName(ScopeTypes type);
std::string_view squareScopeTypeDisplayName(SquareScopeTypes type);
std::string_view scaleTypeButtonText(WFScaleTypes type);
std::string_view yuvColorSpaceLabel(YUVColorSpaces space);

// A parade kind holds three components side by side, each a third of the width.
constexpr bool isParade(ScopeTypes type)
{
    return type == ScopeTypes::rgbParade || type == ScopeTypes::yuvParade;
}

} // namespace qrw
