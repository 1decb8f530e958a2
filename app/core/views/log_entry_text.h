#pragma once

#include "enum_info.h"
#include "log_entry.h"
#include "styled_text.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qrw {

// The display colours of log texts.
enum class LogFormatModifiers {
    colorBlack,
    colorRed,
    colorGreen,
    colorYellow,
    colorBlue,
    colorMagenta,
    colorCyan,
    colorWhite,
    colorDarkOrange,
    colorBrightPink,
    colorBrBlack,
    colorBrRed,
    colorBrGreen,
    colorBrYellow,
    colorBrBlue,
    colorBrMagenta,
    colorBrCyan,
    colorBrWhite,
};

template <>
struct EnumInfo<LogFormatModifiers> {
    static constexpr std::string_view name = "LogFormatModifiers";
    static constexpr std::array<std::string_view, 18> values = {
        "colorBlack",   "colorRed",      "colorGreen",      "colorYellow",     "colorBlue",    "colorMagenta",
        "colorCyan",    "colorWhite",    "colorDarkOrange", "colorBrightPink", "colorBrBlack", "colorBrRed",
        "colorBrGreen", "colorBrYellow", "colorBrBlue",     "colorBrMagenta",  "colorBrCyan",  "colorBrWhite"};
};

// ARGB of each modifier, in the order of LogFormatModifiers.
inline constexpr std::array<std::uint32_t, 18> kLogColorTable = {
    0xFF000000, 0xFFF44336, 0xFFC3E885, 0xFFFFCB5E, 0xFF1A5DDB, 0xFFFF1493, 0xFF89DDFF, 0xFFFFFFFF, 0xFFFF8C00,
    0xFFF06292, 0xFF9E9E9E, 0xFFB71C1C, 0xFFC3E885, 0xFFFF6F00, 0xFF0D47A1, 0xFF880E4F, 0xFF006064, 0xB3FFFFFF};

std::vector<LogFormatModifiers> levelColorModifiers(LogLevel level);
LogFormatModifiers categoryColorModifiers(LogServices category);

// The colour of the first modifier; none for an empty list.
std::optional<QColor> modifierColor(std::span<const LogFormatModifiers> modifiers);

// The words of the entry's log line in seven runs: "[", the level tag in the
// level's colour, "] [", the category tag in its colour, "] [", the time
// with seconds in cyan, "] " with the message without colour codes and a
// line break. Runs without a colour of their own keep the base style's.
StyledText logEntryToStyledText(const LogEntry& entry, const TextStyle& base);

} // namespace qrw
