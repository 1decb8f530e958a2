/*
 * Maps the scope enums to the texts shown for them. Each function keeps a constant table, built on
 * its first call, and hands it to lookup(), which holds the one shared fallback. The returned
 * views point at string literals, so they stay valid for the whole run.
 */
#include "scope_kinds.h"

#include <map>

namespace qrw {

namespace {

constexpr std::string_view kUnnamed = "???";

template <typename E>
std::string_view lookup(const std::map<E, std::string_view>& names, E value)
{
    // A value missing from the table, such as one cast from an out-of-range integer, yields the
    // fallback instead of an exception: index 7 among three names finds nothing.
    const auto it = names.find(value);
    return it == names.end() ? kUnnamed : it->second;
}

} // namespace

std::string_view scopeTypeDisplayName(ScopeTypes type)
{
    static const std::map<ScopeTypes, std::string_view> names = {
        {ScopeTypes::luma, "Luminance Waveform"},   {ScopeTypes::rgbOverlayed, "RGB Waveform"},
        {ScopeTypes::rgbParade, "RGB Parade"},      {ScopeTypes::yuvParade, "YUV Parade"},
        {ScopeTypes::rgbBlackLevel, "Black Level"},
    };
    return lookup(names, type);
}

std::string_view squareScopeTypeDisplayName(SquareScopeTypes type)
{
    static const std::map<SquareScopeTypes, std::string_view> names = {
        {SquareScopeTypes::vector, "UV Vectorscope"},
        {SquareScopeTypes::chroma, "CIE 1931 Chromaticity"},
        {SquareScopeTypes::diamond, "Double Diamond"},
    };
    return lookup(names, type);
}

std::string_view scaleTypeButtonText(WFScaleTypes type)
{
    static const std::map<WFScaleTypes, std::string_view> names = {
        {WFScaleTypes::percentage, "%"},
        {WFScaleTypes::bits, "8Bit"},
    };
    return lookup(names, type);
}

std::string_view yuvColorSpaceLabel(YUVColorSpaces space)
{
    static const std::map<YUVColorSpaces, std::string_view> names = {
        {YUVColorSpaces::bt601, "BT.601"},
        {YUVColorSpaces::bt709, "BT.709"},
        {YUVColorSpaces::bt2020, "BT.2020"},
    };
    return lookup(names, space);
}

} // namespace qrw
