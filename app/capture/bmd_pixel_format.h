#pragma once

#include <cstdint>
#include <string>

namespace qrw {

// A four-character code: the 32-bit value whose bytes, most significant
// first, are the four characters.
constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24)
           | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16)
           | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8)
           | static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// The DeckLink SDK's pixel-format codes. DeckLink sources cannot be opened
// in this program; the table is what a DeckLink source's FourCC would be
// shown by.
enum class BMDPixelFormat : std::uint32_t {
    bmdFormatUnspecified = 0,
    bmdFormat8BitYUV = fourCharCode("2vuy"),
    bmdFormat10BitYUV = fourCharCode("v210"),
    bmdFormat8BitARGB = 32,
    bmdFormat8BitBGRA = fourCharCode("BGRA"),
    bmdFormat10BitRGB = fourCharCode("r210"),
    bmdFormat12BitRGB = fourCharCode("R12B"),
    bmdFormat12BitRGBLE = fourCharCode("R12L"),
    bmdFormat10BitRGBXLE = fourCharCode("R10l"),
    bmdFormat10BitRGBX = fourCharCode("R10b"),
    bmdFormatH265 = fourCharCode("hev1"),
    bmdFormatDNxHR = fourCharCode("AVdh"),
};

// Raises ArgumentError "Unknown value for BMDPixelFormat: <code>".
BMDPixelFormat bmdPixelFormatFromValue(std::int64_t code);
// "8BitYUV", "H265", ...
std::string bmdPixelFormatDisplayName(BMDPixelFormat format);
// "BMDPixelFormat." and the value's name.
std::string bmdPixelFormatText(BMDPixelFormat format);

} // namespace qrw
