/*
 * Turns DeckLink pixel-format codes into checked enum values and into text, all from one table
 * that pairs each enumerator with its full name and a short display name. The lookups scan that
 * table from the top and throw ArgumentError when no row matches, so a format without a row can be
 * neither accepted nor shown.
 */
#include "bmd_pixel_format.h"

#include "app_errors.h"

#include <array>
#include <string_view>

namespace qrw {

namespace {

struct FormatEntry {
    BMDPixelFormat format;
    std::string_view name;
    std::string_view displayName;
};

// A new enumerator needs a row here and a larger array size.
constexpr std::array<FormatEntry, 12> kFormats = {{
    {BMDPixelFormat::bmdFormatUnspecified, "bmdFormatUnspecified", "Unspecified"},
    {BMDPixelFormat::bmdFormat8BitYUV, "bmdFormat8BitYUV", "8BitYUV"},
    {BMDPixelFormat::bmdFormat10BitYUV, "bmdFormat10BitYUV", "10BitYUV"},
    {BMDPixelFormat::bmdFormat8BitARGB, "bmdFormat8BitARGB", "8BitARGB"},
    {BMDPixelFormat::bmdFormat8BitBGRA, "bmdFormat8BitBGRA", "8BitBGRA"},
    {BMDPixelFormat::bmdFormat10BitRGB, "bmdFormat10BitRGB", "10BitRGB"},
    {BMDPixelFormat::bmdFormat12BitRGB, "bmdFormat12BitRGB", "12BitRGB"},
    {BMDPixelFormat::bmdFormat12BitRGBLE, "bmdFormat12BitRGBLE", "12BitRGBLE"},
    {BMDPixelFormat::bmdFormat10BitRGBXLE, "bmdFormat10BitRGBXLE", "10BitRGBXLE"},
    {BMDPixelFormat::bmdFormat10BitRGBX, "bmdFormat10BitRGBX", "10BitRGBX"},
    {BMDPixelFormat::bmdFormatH265, "bmdFormatH265", "H265"},
    {BMDPixelFormat::bmdFormatDNxHR, "bmdFormatDNxHR", "DNxHR"},
}};

const FormatEntry& entryOf(BMDPixelFormat format)
{
    for (const FormatEntry& entry : kFormats) {
        if (entry.format == format) {
            return entry;
        }
    }
    throw ArgumentError("Unknown value for BMDPixelFormat: " + std::to_string(static_cast<std::uint32_t>(format)));
}

} // namespace

// Compares in 64 bits, so a negative or too large code is refused, not cut down to a valid one: 32
// gives bmdFormat8BitARGB, but 4294967328 (2^32 + 32) throws.
BMDPixelFormat bmdPixelFormatFromValue(std::int64_t code)
{
    for (const FormatEntry& entry : kFormats) {
        if (static_cast<std::int64_t>(entry.format) == code) {
            return entry.format;
        }
    }
    throw ArgumentError("Unknown value for BMDPixelFormat: " + std::to_string(code));
}

std::string bmdPixelFormatDisplayName(BMDPixelFormat format)
{
    return std::string(entryOf(format).displayName);
}

std::string bmdPixelFormatText(BMDPixelFormat format)
{
    return "BMDPixelFormat." + std::string(entryOf(format).name);
}

} // namespace qrw
