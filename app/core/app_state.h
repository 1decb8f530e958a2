#pragma once

#include "enum_info.h"

#include <string_view>

namespace qrw {

// The application phase that selects the screen; it only moves forward.
enum class AppState { loading, main, shutdown };

template <>
struct EnumInfo<AppState> {
    static constexpr std::string_view name = "AppState";
    static constexpr std::array<std::string_view, 3> values = {"loading", "main", "shutdown"};
};

} // namespace qrw
