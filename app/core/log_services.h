/*
 * Defines the categories of log entries, with a table of names and a table of short tags that both
 * follow the order of the enumerators.
 */
#pragma once

#include "enum_info.h"

#include <string_view>

namespace qrw {

// The log categories.
enum class LogServices { main, audio, gfx, ndi, textures, versionControl, camera, decklink, api, crashReporter };

template <>
struct EnumInfo<LogServices> {
    static constexpr std::string_view name = "LogServices";
    static constexpr std::array<std::string_view, 10> values = {
        "main", "audio", "gfx", "ndi", "textures", "versionControl", "camera", "decklink", "api", "crashReporter"};
};

// The category's tag in a log line.
constexpr std::string_view logServiceTag(LogServices category)
{
    // Indexed by the enumerator's number: camera is 6 and gives "CAM". Reordering the enum without
    // this table would mislabel log lines.
    constexpr std::array<std::string_view, 10> tags = {"MAIN", "AUD", "GFX", "NDI", "TEX",
                                                       "VER",  "CAM", "DEC", "API", "SEN"};
    return tags[static_cast<std::size_t>(category)];
}

} // namespace qrw
