#pragma once

#include "enum_info.h"

#include <array>
#include <optional>
#include <string>

// The text forms of the application's records: each field as name and value.
namespace qrw::textForm {

// Shortest text that reads back to the same double, with ".0" on whole
// numbers and never an exponent (shortestText).
std::string real(double value);

inline std::string boolean(bool value)
{
    return value ? "true" : "false";
}

template <typename T>
std::string value(const T& v);

template <typename T, std::size_t N>
std::string list(const std::array<T, N>& values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < N; ++i) {
        text += (i > 0 ? ", " : "") + value(values[i]);
    }
    return text + "]";
}

template <typename T>
std::string value(const T& v)
{
    if constexpr (std::is_same_v<T, bool>) {
        return boolean(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return real(v);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(v);
    } else if constexpr (std::is_enum_v<T>) {
        return enumText(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else {
        return v.has_value() ? value(*v) : std::string("null");
    }
}

} // namespace qrw::textForm
