#pragma once

#include <cstdint>
#include <string_view>

namespace qrw {

// A version text as one comparable number: major x 1,000,000 + minor x 1,000
// + patch, from the first "major.minor" or "major.minor.patch" in the text
// (anything before the first digit and after the numbers is ignored; the
// patch is 0 when absent). -1 when the text holds no such numbers, when a
// line break follows them, or when a number has more than nine digits.
std::int64_t parseVersionNumber(std::string_view text);

} // namespace qrw
