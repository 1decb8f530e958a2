/*
 * Checks how a log entry becomes coloured text for the log view. An entry turns into seven runs:
 * brackets, level tag, service tag, time and message, each with its own colour over one base
 * style. Joined together, the runs must give the same words as the line formatLogLine() makes, so
 * the view and the log file can't drift apart. Colour codes inside a message are removed and don't
 * influence the runs, and the table behind the modifier colours is checked on its own.
 */
#include "log_entry_text.h"
#include "log_format.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qrw {
namespace {

const TextStyle kBase = textMono().withSize(15);

// 13:05:09 UTC (the tests run with TZ=UTC).
LogEntry entryOf(LogLevel level, LogServices category, std::string message)
{
    // The sum is 46800 + 300 + 9 = 47109 seconds after the clock's epoch, which prints as 13:05:09
    // in UTC. In another time zone the expected time text wouldn't match.
    return LogEntry{level, category, std::move(message),
                    LogClock::time_point(std::chrono::seconds(13 * 3600 + 5 * 60 + 9))};
}

TEST(LogEntryText, SevenRunsColouredByLevelCategoryAndTime)
{
    struct Case {
        LogLevel level;
        LogServices category;
        QColor tag;
        QColor categoryColor;
    };
    const QColor white(Qt::white);
    // The first five rows go through the levels with a different service each, the last five keep
    // info and vary the service. Within a row the two colours differ, so mixing up level and
    // service shows: gfx, for example, has the green of the success tag and is paired with
    // warning.
    const std::vector<Case> cases = {
        {LogLevel::info, LogServices::main, white, QColor(0x9E, 0x9E, 0x9E)},
        {LogLevel::success, LogServices::ndi, QColor(0xC3, 0xE8, 0x85), QColor(0x1A, 0x5D, 0xDB)},
        {LogLevel::warning, LogServices::gfx, QColor(0xFF, 0xCB, 0x5E), QColor(0xC3, 0xE8, 0x85)},
        {LogLevel::error, LogServices::textures, QColor(0xB7, 0x1C, 0x1C), QColor(0xFF, 0xCB, 0x5E)},
        {LogLevel::fatal, LogServices::crashReporter, QColor(0xF4, 0x43, 0x36), QColor(0xB7, 0x1C, 0x1C)},
        {LogLevel::info, LogServices::api, white, QColor(0xFF, 0x6F, 0x00)},
        {LogLevel::info, LogServices::decklink, white, QColor(0xFF, 0x8C, 0x00)},
        {LogLevel::info, LogServices::camera, white, QColor(0xF0, 0x62, 0x92)},
        {LogLevel::info, LogServices::versionControl, white, QColor(0xFF, 0x14, 0x93)},
        {LogLevel::info, LogServices::audio, white, QColor(0x89, 0xDD, 0xFF)},
    };
    for (const Case& c : cases) {
        const LogEntry entry = entryOf(c.level, c.category, "Started.");
        const StyledText runs = logEntryToStyledText(entry, kBase);
        const std::string name = enumText(c.level) + " " + enumText(c.category);
        // Has to be an ASSERT: the loop below indexes two lists of seven by the run number, and an
        // eighth run would read past their ends.
        ASSERT_EQ(runs.size(), 7u) << name;
        const std::vector<QString> texts = {"[",           QString::fromUtf8(logLevelTag(c.level)),
                                            "] [",         QString::fromUtf8(logServiceTag(c.category)),
                                            "] [",         "13:05:09",
                                            "] Started.\n"};
        // Position 5 is the time, whose colour is the same for all levels and services.
        const std::vector<QColor> colors = {white, c.tag, white, c.categoryColor, white, QColor(0x89, 0xDD, 0xFF),
                                            white};
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, texts[i]) << name << " run " << i;
            EXPECT_EQ(runs[i].style.color, colors[i]) << name << " run " << i;
            // Setting the colour back to the base's leaves the rest of the style to compare, so a
            // run that changed its font or size fails here.
            EXPECT_EQ(runs[i].style.withColor(kBase.color), kBase) << name << " run " << i;
        }
        // The words are those of the file's line.
        EXPECT_EQ(plainText(runs).toStdString(), formatLogLine(entry)) << name;
    }
}

TEST(LogEntryText, ColourCodesAreStrippedAndColourNothing)
{
    // Mixes the logger's own codes with a handwritten one of three parameters, 1;32;40. What
    // remains without them is "Message: boom!".
    const std::string coloured = std::string(kAnsiRedBold) + "Message:" + std::string(kAnsiReset) + " "
                                 + std::string(kAnsiRed) + "boom" + std::string(kAnsiReset) + "\x1b[1;32;40m!";
    const StyledText runs = logEntryToStyledText(entryOf(LogLevel::error, LogServices::main, coloured), kBase);
    // Still seven: coloured parts don't split the message into more runs.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs.back().text, "] Message: boom!\n");
    EXPECT_EQ(runs.back().style.color, QColor(Qt::white));
    EXPECT_FALSE(plainText(runs).contains(QChar(0x1b)));
}

TEST(LogEntryText, ModifierTableAndColours)
{
    EXPECT_EQ(modifierColor({}), std::nullopt);
    // With two modifiers given, the result is the white of the first and not the red of the
    // second.
    const std::vector<LogFormatModifiers> two = {LogFormatModifiers::colorBrWhite, LogFormatModifiers::colorRed};
    const std::optional<QColor> first = modifierColor(two);
    ASSERT_TRUE(first.has_value());
    // rgba() puts alpha in the top byte: B3 is 179 of 255, so this is white at about 70 percent
    // opacity.
    EXPECT_EQ(first->rgba(), 0xB3FFFFFFu);
    EXPECT_EQ(kLogColorTable[static_cast<std::size_t>(LogFormatModifiers::colorBrGreen)],
              kLogColorTable[static_cast<std::size_t>(LogFormatModifiers::colorGreen)]);
    EXPECT_EQ(enumText(LogFormatModifiers::colorBrightPink), "LogFormatModifiers.colorBrightPink");
    // The table is indexed by the modifier's numeric value, so a modifier added to the enum needs
    // its row in the table, at the same position.
    EXPECT_EQ(enumCount<LogFormatModifiers>(), kLogColorTable.size());
}

} // namespace
} // namespace qrw
