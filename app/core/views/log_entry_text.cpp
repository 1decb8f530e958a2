/*
 * Turns a log entry into styled runs of text for display. Level and category are mapped to colour
 * modifiers, these are looked up in the shared ARGB table, and the result is laid over the
 * caller's base style, which supplies the font and size.
 */
#include "log_entry_text.h"

#include "log_format.h"

namespace qrw {

namespace {

QColor colorOf(LogFormatModifiers modifier)
{
    // The enum value is the table index, so both must keep the same order. fromRgba keeps the
    // alpha byte, which matters for colorBrWhite with its alpha of 0xB3.
    return QColor::fromRgba(kLogColorTable[static_cast<std::size_t>(modifier)]);
}

} // namespace

std::vector<LogFormatModifiers> levelColorModifiers(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        // An empty list makes modifierColor return nothing, so the info tag keeps the base style's
        // colour.
        return {};
    case LogLevel::success:
        return {LogFormatModifiers::colorBrGreen};
    case LogLevel::warning:
        return {LogFormatModifiers::colorYellow};
    case LogLevel::error:
        return {LogFormatModifiers::colorBrRed};
    case LogLevel::fatal:
        return {LogFormatModifiers::colorRed};
    }
    // Reached only by a value outside the listed levels, which is then treated like info.
    return {};
}

LogFormatModifiers categoryColorModifiers(LogServices category)
{
    constexpr std::array<LogFormatModifiers, 10> modifiers = {
        LogFormatModifiers::colorBrBlack,    LogFormatModifiers::colorCyan,       LogFormatModifiers::colorGreen,
        LogFormatModifiers::colorBlue,       LogFormatModifiers::colorYellow,     LogFormatModifiers::colorMagenta,
        LogFormatModifiers::colorBrightPink, LogFormatModifiers::colorDarkOrange, LogFormatModifiers::colorBrYellow,
        LogFormatModifiers::colorBrRed};
    // Indexed by the category's numeric value without a range check, so a category added to
    // LogServices needs its entry here at the matching position.
    return modifiers[static_cast<std::size_t>(category)];
}

std::optional<QColor> modifierColor(std::span<const LogFormatModifiers> modifiers)
{
    if (modifiers.empty()) {
        return std::nullopt;
    }
    return colorOf(modifiers.front());
}

StyledText logEntryToStyledText(const LogEntry& entry, const TextStyle& base)
{
    const TextStyle white = base.withColor(colorOf(LogFormatModifiers::colorWhite));
    const auto coloured = [&base](std::optional<QColor> color) { return color ? base.withColor(*color) : base; };
    const std::vector<LogFormatModifiers> level = levelColorModifiers(entry.level);
    const LogFormatModifiers category = categoryColorModifiers(entry.category);
    // The codes are stripped because the colours come from the runs; the line break ends the
    // entry, so consecutive entries can be joined directly.
    const std::string message = "] " + stripAnsi(entry.message) + "\n";
    return {
        {QStringLiteral("["), white},
        {QString::fromUtf8(logLevelTag(entry.level)), coloured(modifierColor(level))},
        {QStringLiteral("] ["), white},
        {QString::fromUtf8(logServiceTag(entry.category)), coloured(modifierColor({&category, 1}))},
        {QStringLiteral("] ["), white},
        {QString::fromStdString(formatLogTime(entry.time, true)),
         base.withColor(colorOf(LogFormatModifiers::colorCyan))},
        {QString::fromStdString(message), white},
    };
}

} // namespace qrw
