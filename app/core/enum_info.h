#pragma once

#include "app_errors.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrw {

// Names of an enum whose values run 0..N-1, specialised beside each enum:
//   static constexpr std::string_view name;              the enum's own name
//   static constexpr std::array<std::string_view, N> values;  value names in index order
template <typename E>
struct EnumInfo;

template <typename E>
constexpr std::size_t enumCount()
{
    return EnumInfo<E>::values.size();
}

// The text form: the enum's name, ".", the value's name.
template <typename E>
std::string enumText(E value)
{
    const auto index = static_cast<std::size_t>(value);
    const std::string_view valueName = index < enumCount<E>() ? EnumInfo<E>::values[index] : "?";
    return std::string(EnumInfo<E>::name) + "." + std::string(valueName);
}

// A stored index (settings file): "Invalid value for <enum>" when it does not fit.
template <typename E>
E enumFromIndex(std::int64_t index)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= enumCount<E>()) {
        throw ArgumentError("Invalid value for " + std::string(EnumInfo<E>::name));
    }
    return static_cast<E>(index);
}

// A native value (renderer, worker message): "Unknown value for <enum>: <value>".
template <typename E>
E enumFromValue(std::int64_t value)
{
    if (value < 0 || static_cast<std::uint64_t>(value) >= enumCount<E>()) {
        throw ArgumentError("Unknown value for " + std::string(EnumInfo<E>::name) + ": " + std::to_string(value));
    }
    return static_cast<E>(value);
}

template <typename E>
constexpr std::int64_t enumIndex(E value)
{
    return static_cast<std::int64_t>(value);
}

} // namespace qrw
