#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qrw {

namespace {

// The longest fixed form of a double: the 309 digits of the largest, or the
// 324 decimals of the smallest, with sign and point.
constexpr std::size_t kLongestFixed = 330;

} // namespace

std::string fixedText(double value, int decimals)
{
    const int places = std::max(decimals, 0);
    std::string text(kLongestFixed + static_cast<std::size_t>(places), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, places);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string shortestText(double value)
{
    std::string text(kLongestFixed, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    if (std::isfinite(value) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace qrw
