#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Base64 of RFC 4648 with the standard alphabet, "=" padding and no line breaks.
namespace qrw::base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);

// Raises FormatError for a character outside the alphabet, a length that is
// not a multiple of four, or padding anywhere but at the end.
std::vector<std::uint8_t> decode(std::string_view text);

} // namespace qrw::base64
