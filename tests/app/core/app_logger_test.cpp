/*
 * Drives AppLogger through its public calls and checks the places an entry shows up: the list in
 * memory, the pending list waiting for the file, and the text of the log file itself. The logger
 * reads time through a lambda over a test variable, so stamps and file names are exact and a test
 * moves time by changing that variable. Work the logger leaves for later happens while
 * test::runUntil waits, so results that depend on it are checked after that wait. The last tests
 * check line formatting and the removal of colour codes without a logger.
 */
#include "app_logger.h"
#include "log_format.h"
#include "process_end.h"
#include "qt_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// 2026-12-16 09:05:03.250 UTC; the tests run with TZ=UTC.
const LogClock::time_point kMorning = LogClock::time_point(1797411903250ms);

std::string readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

class AppLoggerTest : public ::testing::Test {
protected:
    AppLoggerTest() { test::testApp(); }

    // Passes no error object, so the stored message is exactly the given text, with no stack trace
    // even at fatal level.
    void add(const std::string& message, LogLevel level = LogLevel::info, LogServices category = LogServices::main)
    {
        logger.addEntry(message, category, nullptr, level);
    }

    // Order matters here: members are built top to bottom and destroyed in reverse, so events and
    // now exist before the logger that refers to them and outlive it.
    test::TemporaryHome home;
    AppEvents events;
    LogClock::time_point now = kMorning;
    // The newline at the end of the build line is kept, which is why the file shows a blank line
    // after it.
    AppLogger logger{events, "build line\n", [this] { return now; }};
};

TEST_F(AppLoggerTest, listIsCutToTheNewest500AfterEvery100thEntry)
{
    std::size_t seenByLastHandler = 0;
    // logUpdated comes before the cut, so the handler still sees the longer list: at total 600 it
    // sees 600 entries, and the list then drops to 500.
    events.logUpdated.subscribe([&](const NoArgs&) { seenByLastHandler = logger.entries().size(); });
    // Entry 1 is the build line; the checkpoints count every entry ever made.
    const std::map<std::int64_t, std::pair<std::size_t, std::size_t>> checkpoints = {
        // total -> (size at rest, size the handler saw)
        {100, {100, 100}}, {500, {500, 500}}, {599, {599, 599}}, {600, {500, 600}}, {700, {500, 600}},
    };
    // Counting starts at 2 since the build line is entry 1; this way n equals the total number of
    // entries made. At 599 nothing is cut because the check falls on multiples of 100, and after
    // 600 the list grows again until 700.
    for (std::int64_t n = 2; n <= 700; ++n) {
        add("entry " + std::to_string(n));
        if (const auto it = checkpoints.find(n); it != checkpoints.end()) {
            SCOPED_TRACE("after entry " + std::to_string(n));
            EXPECT_EQ(logger.entries().size(), it->second.first);
            EXPECT_EQ(seenByLastHandler, it->second.second);
        }
        // 600 entries less the oldest 100 leaves 101 to 600; the build line is among those
        // removed.
        if (n == 600) {
            EXPECT_EQ(logger.entries().front()->message, "entry 101");
            EXPECT_EQ(logger.entries().back()->message, "entry 600");
        }
    }
    EXPECT_EQ(logger.totalCount(), 700);
}

TEST_F(AppLoggerTest, fileGetsPendingEntriesInOrderOnceOutputIsOn)
{
    add("before the file");
    logger.openLogFile(home.path() + "/Documents");
    add("file open, output off");
    EXPECT_EQ(logger.pending().size(), 3u);

    logger.setWriteToFile(true);
    EXPECT_EQ(logger.pending().size(), 3u) << "switching on writes nothing by itself";
    // An entry keeps the time at which it was added: after this step the three waiting lines are
    // still written with 09:05:03 and only the new one with 09:05:05.
    now += 2s;
    // A warning is written at once, and everything pending goes ahead of it, so the order in the
    // file is the order of the calls.
    add("\x1b[31mred\x1b[0m warning", LogLevel::warning, LogServices::ndi);
    EXPECT_TRUE(logger.pending().empty());
    EXPECT_EQ(logger.entries().back()->message, "\x1b[31mred\x1b[0m warning") << "the entry keeps its colours";

    bool done = false;
    logger.shutdown([&done] { done = true; });
    ASSERT_TRUE(test::runUntil([&done] { return done; }));
    EXPECT_EQ(readFile(logger.logFilePath()), "[INFO] [MAIN] [09:05:03] build line\n\n"
                                              "[INFO] [MAIN] [09:05:03] before the file\n"
                                              "[INFO] [MAIN] [09:05:03] file open, output off\n"
                                              "[WARN] [NDI] [09:05:05] red warning\n");
}

// A process killed right after a warning still has it in the file; quieter
// lines follow within the flush interval.
TEST_F(AppLoggerTest, warningsReachTheFileAtOnceAndOtherLinesSoonAfter)
{
    logger.openLogFile(home.path() + "/Documents");
    logger.setWriteToFile(true);
    add("engine started");
    // Writing the warning takes the quieter line before it along; no wait comes before the read,
    // so both must already be in the file.
    add("frame dropped", LogLevel::warning, LogServices::ndi);
    const std::string warned = readFile(logger.logFilePath());
    EXPECT_NE(warned.find("[INFO] [MAIN] [09:05:03] engine started\n"), std::string::npos) << warned;
    EXPECT_NE(warned.find("[WARN] [NDI] [09:05:03] frame dropped\n"), std::string::npos) << warned;

    add("still saved", LogLevel::success);
    // The fake clock stands still here, so the flush must come from real time passing during the
    // wait; 30 seconds is only its upper limit.
    EXPECT_TRUE(test::runUntil([&] { return readFile(logger.logFilePath()).find("still saved") != std::string::npos; },
                               std::chrono::seconds(30)));
}

// While nothing is written the pending list stays bounded: the build line,
// one line counting what was dropped, then the newest entries.
TEST_F(AppLoggerTest, pendingEntriesAreBoundedWhileNothingIsWritten)
{
    struct Case {
        const char* name;
        bool fileOpen;
    };
    for (const Case c : {Case{"output off", true}, Case{"no file", false}}) {
        SCOPED_TRACE(c.name);
        AppEvents ownEvents;
        AppLogger own{ownEvents, "build line", [this] { return now; }};
        if (c.fileOpen) {
            own.openLogFile(home.path() + "/Documents/" + c.name);
        }
        constexpr int kAdded = 12'345;
        for (int i = 1; i <= kAdded; ++i) {
            own.addEntry("entry " + std::to_string(i), LogServices::main, nullptr, LogLevel::info);
        }
        const auto& pending = own.pending();
        ASSERT_GE(pending.size(), 3u);
        EXPECT_LE(pending.size(), AppLogger::kMaxPending + 1);
        EXPECT_EQ(pending.front()->message, "build line");
        EXPECT_EQ(pending.back()->message, "entry " + std::to_string(kAdded));
        // Two of the pending entries are not from the loop: the build line and the count line.
        // With 1002 pending, for example, 1000 would be kept and 11345 dropped, and the oldest one
        // kept would be entry 11346.
        const std::int64_t kept = static_cast<std::int64_t>(pending.size()) - 2;
        const std::int64_t dropped = kAdded - kept;
        EXPECT_EQ(pending[1]->message,
                  std::to_string(dropped) + " log entries were dropped while the log file was not written");
        EXPECT_EQ(pending[2]->message, "entry " + std::to_string(dropped + 1));
        if (c.fileOpen) {
            own.setWriteToFile(true);
            // Switching output on writes nothing by itself; this warning starts the write, and the
            // file then holds the count of dropped entries right after the build line.
            own.addEntry("output on", LogServices::main, nullptr, LogLevel::warning);
            const std::string text = readFile(own.logFilePath());
            EXPECT_EQ(text.rfind("[INFO] [MAIN] [09:05:03] build line\n"
                                 "[WARN] [MAIN] [09:05:03] "
                                     + std::to_string(dropped) + " log entries were dropped",
                                 0),
                      0u)
                << text.substr(0, 200);
            EXPECT_TRUE(own.pending().empty());
        }
    }
}

TEST_F(AppLoggerTest, shutdownWithOutputOffClosesAtOnceAndDropsPending)
{
    logger.openLogFile(home.path() + "/Documents");
    add("never written");
    bool done = false;
    logger.shutdown([&done] { done = true; });
    // No wait comes between the call and this check: with output off the callback runs before
    // shutdown returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(readFile(logger.logFilePath()), "");
    // broadcast returns false when nobody is subscribed, so this shows that the logger gave up its
    // own subscription.
    EXPECT_FALSE(events.logCountersReset.broadcast()) << "the logger stops listening at shutdown";
}

TEST_F(AppLoggerTest, logFileIsNamedByStartTimeAndNeverEmptiesAnEarlierOne)
{
    const QString documents = home.path() + "/Documents";
    logger.openLogFile(documents);
    logger.setWriteToFile(true);
    add("first start");
    bool done = false;
    logger.shutdown([&done] { done = true; });
    ASSERT_TRUE(test::runUntil([&done] { return done; }));

    // The clock has not moved, so both loggers derive the same name from 09:05:03; the second has
    // to step aside to the suffix _2 instead of opening the existing file.
    AppLogger second(events, "second build line\n", [this] { return now; });
    second.openLogFile(documents);

    const QString folder = documents + "/Quarvo/logs";
    ASSERT_TRUE(logger.logFolder().has_value());
    EXPECT_EQ(*logger.logFolder(), folder);
    EXPECT_EQ(logger.logFilePath(), folder + "/qrw_20261216_090503.log");
    EXPECT_EQ(second.logFilePath(), folder + "/qrw_20261216_090503_2.log");
    EXPECT_NE(readFile(logger.logFilePath()).find("first start"), std::string::npos);
}

TEST_F(AppLoggerTest, errorAndFatalEntriesAreCountedAndAnnounced)
{
    std::vector<std::string> raised;
    events.errorLogged.subscribe([&](const NoArgs&) { raised.push_back("errorLogged"); });
    events.errorNotice.subscribe([&](const ErrorNoticeArgs& a) { raised.push_back("errorNotice:" + a.message); });
    events.logUpdated.subscribe([&](const NoArgs&) { raised.push_back("logUpdated"); });

    logError(logger, "disk full");
    // An error raises three events in this order, and the notice carries the bare message without
    // the stack trace. Fatal entries and warnings raise logUpdated alone, though fatal ones are
    // still counted.
    EXPECT_EQ(raised, (std::vector<std::string>{"errorLogged", "errorNotice:disk full", "logUpdated"}));
    raised.clear();
    logFatal(logger, "no GPU");
    add("bare fatal", LogLevel::fatal);
    add("warning", LogLevel::warning);
    EXPECT_EQ(raised, (std::vector<std::string>{"logUpdated", "logUpdated", "logUpdated"}));
    EXPECT_EQ(logger.errorsSinceReset(), 1);
    EXPECT_EQ(logger.fatalsSinceReset(), 2);

    const std::string& stored = logger.entries()[1]->message;
    const std::string expectedStart = "disk full\n\x1b[31;1mMessage:\x1b[0m \x1b[31mQRWError: disk full\x1b[0m\n";
    EXPECT_EQ(stored.substr(0, expectedStart.size()), expectedStart);
    EXPECT_GT(stored.size(), expectedStart.size()) << "the stack trace of the call follows";
    EXPECT_EQ(logger.entries()[3]->message, "bare fatal") << "only logError and logFatal supply a QRWError";

    // The logger listens to this event itself, so broadcast returns true. The two counters go back
    // to 0 while the total stays at 5: the build line plus the four entries added here.
    EXPECT_TRUE(events.logCountersReset.broadcast());
    EXPECT_EQ(logger.errorsSinceReset(), 0);
    EXPECT_EQ(logger.fatalsSinceReset(), 0);
    EXPECT_EQ(logger.totalCount(), 5);
}

std::vector<std::string> messagesAfterBuildLine(const AppLogger& logger)
{
    std::vector<std::string> messages;
    for (std::size_t i = 1; i < logger.entries().size(); ++i) {
        messages.push_back(logger.entries()[i]->message);
    }
    return messages;
}

// A sender that fails every frame sends the same error hundreds of times:
// one line, then one count line when its run ends, whatever came between.
TEST_F(AppLoggerTest, aRunOfIdenticalEntriesIsOneLineAndOneCountLine)
{
    struct Entry {
        const char* message;
        LogLevel level;
        LogServices category;
        // How far the clock moves before the entry.
        std::chrono::milliseconds after{0};
    };
    struct Case {
        const char* name;
        std::vector<Entry> added;
        // Once every run has ended.
        std::vector<std::string> expected;
        // The badge's count: one for each error the log shows, a run once.
        int errors;
    };
    const Entry a{"bad frame", LogLevel::error, LogServices::ndi};
    const Entry b{"other frame", LogLevel::error, LogServices::ndi};
    const Entry found{"Found 3 NDI Sources.", LogLevel::info, LogServices::ndi};
    // Comes exactly kRepeatWindow after the entry before it, which is already enough to start a
    // new run.
    const Entry aLater{"bad frame", LogLevel::error, LogServices::ndi, AppLogger::kRepeatWindow};
    // Entries belong to one run when message, level and category all match. In the first case the
    // first a is stored, the next three are only counted, b is stored as a new entry, and the
    // count line for a follows when its run ends, hence 3 and not 4. Information entries are
    // stored each time, however often they repeat.
    const std::vector<Case> cases = {
        {"a burst, then another entry",
         {a, a, a, a, b},
         {"bad frame", "other frame", "bad frame (repeated 3 times)"},
         2},
        {"one repeat", {a, a, b}, {"bad frame", "other frame", "bad frame (repeated 1 time)"}, 2},
        // Entries between the repeats do not end their run.
        {"other errors between", {a, a, b, a, a}, {"bad frame", "other frame", "bad frame (repeated 3 times)"}, 2},
        {"information between",
         {a, found, a, found, a},
         {"bad frame", "Found 3 NDI Sources.", "Found 3 NDI Sources.", "bad frame (repeated 2 times)"},
         1},
        {"two runs side by side",
         {a, b, a, b, b},
         {"bad frame", "other frame", "bad frame (repeated 1 time)", "other frame (repeated 2 times)"},
         2},
        // Past its window the run ends with its count; the next one begins anew.
        {"past the window",
         {a, a, aLater, a},
         {"bad frame", "bad frame (repeated 1 time)", "bad frame", "bad frame (repeated 1 time)"},
         2},
        {"no repeat, no count", {a, b}, {"bad frame", "other frame"}, 2},
        {"another level is another entry",
         {a, {"bad frame", LogLevel::warning, LogServices::ndi}, a},
         {"bad frame", "bad frame", "bad frame (repeated 1 time)"},
         1},
        {"another category is another entry",
         {a, {"bad frame", LogLevel::error, LogServices::main}},
         {"bad frame", "bad frame"},
         2},
        {"information repeats as it comes",
         {{"frame", LogLevel::info, LogServices::ndi}, {"frame", LogLevel::info, LogServices::ndi}},
         {"frame", "frame"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppEvents ownEvents;
        AppLogger own{ownEvents, "build line", [this] { return now; }};
        int errorsAnnounced = 0;
        ownEvents.errorLogged.subscribe([&](const NoArgs&) { ++errorsAnnounced; });
        // Saved so that the clock steps of one case do not carry over into the next.
        LogClock::time_point start = now;
        for (const Entry& entry : c.added) {
            now += entry.after;
            own.addEntry(entry.message, entry.category, nullptr, entry.level);
        }
        // Ends the runs that are still open, so their count lines are in the list before it is
        // compared.
        own.flushNow();
        now = start;
        EXPECT_EQ(messagesAfterBuildLine(own), c.expected);
        EXPECT_EQ(own.errorsSinceReset(), c.errors) << "a run counts once for the badge";
        EXPECT_EQ(errorsAnnounced, c.errors);
    }
}

TEST_F(AppLoggerTest, aRunThatStopsIsCountedAndTheFileHoldsOneStackTrace)
{
    logger.openLogFile(home.path() + "/Documents");
    logger.setWriteToFile(true);
    // The first error is stored in full and the other 899 only add to its count, so the list holds
    // the build line, the error and, later, one count line.
    for (int i = 0; i < 900; ++i) {
        logError(logger, "frame refused: NULL data", LogServices::ndi);
    }
    // Nothing here ends the run by hand and the fake clock stays put, so the count line has to
    // come by itself during the wait.
    ASSERT_TRUE(test::runUntil([this] { return logger.entries().size() == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(logger.entries()[2]->message, "frame refused: NULL data (repeated 899 times)");
    EXPECT_EQ(logger.errorsSinceReset(), 1);

    // The next one starts a run of its own.
    logError(logger, "frame refused: NULL data", LogServices::ndi);
    EXPECT_EQ(logger.entries().size(), 4u);
    logger.flushNow();
    const std::string text = readFile(logger.logFilePath());
    // This text stands only in the part that logError adds from the error object; the count line
    // has the message without it, so each hit is one error stored in full.
    const std::string kTrace = "QRWError: frame refused";
    std::size_t traces = 0;
    for (std::size_t at = text.find(kTrace); at != std::string::npos; at = text.find(kTrace, at + 1)) {
        ++traces;
    }
    EXPECT_EQ(traces, 2u) << "one per run, not one per frame";
    EXPECT_NE(text.find("[ERROR] [NDI] [09:05:03] frame refused: NULL data (repeated 899 times)\n"), std::string::npos);
}

TEST_F(AppLoggerTest, aFullFileGivesWayToANewOneAndTheOldestGoes)
{
    // Lines of 64 bytes: "[INFO] [MAIN] [09:05:03] " and a 38-byte message, with the newline.
    const std::uint64_t bound = 640;
    // Set before the file is opened, so that the first file already falls under it. At 64 bytes a
    // line, 640 bytes hold ten lines; the 100 lines need far more than three files, so old ones
    // have to go.
    logger.setFileBound(bound, 3);
    logger.openLogFile(home.path() + "/Documents");
    logger.setWriteToFile(true);
    const QString first = logger.logFilePath();
    const QDir folder(*logger.logFolder());
    for (int i = 0; i < 100; ++i) {
        add("line " + std::to_string(1000 + i) + std::string(29, '.'));
    }
    logger.flushNow();
    const QStringList files = folder.entryList({"qrw_*.log"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(first)) << "the oldest file went";
    std::uint64_t total = 0;
    for (const QString& name : files) {
        const std::string text = readFile(folder.filePath(name));
        // One line past the bound at most, and the notes at the top.
        EXPECT_LE(text.size(), bound + 64 + 400) << name.toStdString();
        total += text.size();
    }
    EXPECT_LE(total, 3 * (bound + 64 + 400));
    const std::string newest = readFile(logger.logFilePath());
    EXPECT_EQ(newest.rfind("[WARN] [MAIN] [09:05:03] The log file ", 0), 0u) << newest.substr(0, 200);
    EXPECT_NE(newest.find(" reached 640 bytes; the log goes on in this file\n"), std::string::npos);
    EXPECT_NE(newest.find("Removed the oldest log file of this run: "), std::string::npos);
    EXPECT_NE(newest.find("line 1099"), std::string::npos) << "the newest lines are kept";
}

TEST_F(AppLoggerTest, failingHandlerNeverEscapesTheLoggingCall)
{
    logger.openLogFile(home.path() + "/Documents");
    logger.setWriteToFile(true);
    std::vector<std::string> notices;
    // An exception from a handler leaves broadcast, as the AppEvent tests show, so the logger has
    // to contain it for each event separately: errorLogged fails here and errorNotice must still
    // go out.
    events.errorLogged.subscribe([](const NoArgs&) { throw std::runtime_error("badge broke"); });
    events.errorNotice.subscribe([&](const ErrorNoticeArgs& a) { notices.push_back(a.message); });
    events.logUpdated.subscribe([](const NoArgs&) { throw std::runtime_error("panel broke"); });

    EXPECT_NO_THROW(logError(logger, "still logged"));
    EXPECT_EQ(notices, std::vector<std::string>{"still logged"});
    EXPECT_TRUE(logger.pending().empty()) << "the flush still ran";
    EXPECT_EQ(logger.errorsSinceReset(), 1);
}

TEST_F(AppLoggerTest, anImmediateEndOfTheProcessStillLeavesEveryLineInTheFile)
{
    logger.openLogFile(home.path() + "/Documents");
    logger.setWriteToFile(true);
    add("closed again during the shutdown", LogLevel::warning);
    // No destructor runs in the ended process: the file object never closes.
    EXPECT_EXIT(endProcessNow(logger), ::testing::ExitedWithCode(kUnfinishedShutdownExitCode), "");
    EXPECT_NE(readFile(logger.logFilePath()).find("closed again during the shutdown"), std::string::npos);
}

TEST(LogFormat, linesAndTimes)
{
    const LogClock::time_point sevenOhFive = LogClock::time_point(1797404703000ms); // 07:05:03 UTC
    const LogClock::time_point evening = LogClock::time_point(1797454800000ms);     // 21:00:00 UTC
    EXPECT_EQ(formatLogTime(sevenOhFive), "07:05");
    EXPECT_EQ(formatLogTime(sevenOhFive, true), "07:05:03");
    EXPECT_EQ(formatLogTime(evening, true), "21:00:00");
    // Parts of a second are cut, never rounded, also before the epoch.
    EXPECT_EQ(formatLogTime(sevenOhFive + 999ms, true), "07:05:03");
    // One millisecond before the epoch belongs to the second 23:59:59 of the day before; cutting
    // toward zero would give 00:00:00.
    EXPECT_EQ(formatLogTime(LogClock::time_point(-1ms), true), "23:59:59");

    struct Case {
        LogLevel level;
        LogServices category;
        std::string message;
        std::string line;
    };
    // The tags are fixed short forms and not the names of the enum values, and a line break within
    // the message stays as it is. Colour codes are taken out on the way into the line.
    const std::vector<Case> cases = {
        {LogLevel::warning, LogServices::ndi, "late frame", "[WARN] [NDI] [07:05:03] late frame\n"},
        {LogLevel::success, LogServices::textures, "ok", "[SUCC] [TEX] [07:05:03] ok\n"},
        {LogLevel::fatal, LogServices::crashReporter, "a\nb", "[FATAL] [SEN] [07:05:03] a\nb\n"},
        {LogLevel::error, LogServices::versionControl, "\x1b[31;1mbold\x1b[0m", "[ERROR] [VER] [07:05:03] bold\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatLogLine(LogEntry{c.level, c.category, c.message, sevenOhFive}), c.line);
    }
}

TEST(LogFormat, stripAnsiRemovesOnlyColourCodes)
{
    // A code is removed only when complete: escape character, opening bracket, digits or
    // semicolons, then m. Anything short of that stays byte for byte, including a lone escape at
    // the very end of the text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[31mred\x1b[0m", "red"},
        {"\x1b[31;1m\x1b[0m", ""},
        {"\x1b[1;2;3mx", "x"},
        {"\x1b[31", "\x1b[31"},     // unterminated: kept
        {"\x1b[3a1m", "\x1b[3a1m"}, // not digits and semicolons: kept
        {"[31m plain brackets", "[31m plain brackets"},
        {"tail\x1b", "tail\x1b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(stripAnsi(input), expected);
    }
}

} // namespace
} // namespace qrw
