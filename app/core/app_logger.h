#pragma once

#include "app_events.h"
#include "fatal_crash_note.h"
#include "log_entry.h"

#include <QString>

#include <chrono>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFile;
class QObject;

namespace qrw {

// The one log of the application. It keeps the newest entries in memory for
// the logs panel and crash reports, counts errors and fatals for the toolbar
// badge, announces every entry through AppEvents and, while file output is on,
// appends each entry as a line to a log file created afresh at every start.
// Adding an entry is synchronous and cheap; the file is opened from the event
// loop, and until then entries wait in the pending list. UI thread only:
// workers send their log texts to the UI thread as messages.
//
// The file's lines reach the disk at once from level warning up, and within
// a second otherwise, so a kill keeps the tail of the log; until then they
// wait in a CrashLogTail, which the process's logger gives the fatal crash
// note, so a crash keeps them too. While
// nothing is written (output off, or no file), the pending list keeps the
// first entry and the newest ones, with one line that counts the rest.
//
// A warning, error or fatal entry identical (level, category and message)
// to one of the last kRepeatWindow makes no entry of its own, as system
// logs do, also when other entries came between them: the run of repeats
// ends with one entry "<message> (repeated N times)" once its window has
// passed, or when no repeat came for kRepeatQuiet, so a sender that fails
// every frame cannot fill the disk. The counters and the error
// announcements follow the log: a run counts once, with its first entry.
//
// The file is bounded too: once it holds kMaxFileBytes the logger goes on in
// a new file beside it (named by that time), whose first line names the one
// before, and removes the oldest file of this run past kKeptFiles.
class AppLogger {
public:
    using Clock = std::function<LogClock::time_point()>;

    // The list is cut back to this many entries ...
    static constexpr std::size_t kKeptEntries = 500;
    // ... after every this many entries.
    static constexpr std::int64_t kTrimInterval = 100;
    // Entries that wait for the file, at most (the count line aside) ...
    static constexpr std::size_t kMaxPending = 10'000;
    // ... dropped this many at a time, the oldest after the first entry.
    static constexpr std::size_t kPendingDropBatch = 1'000;
    // Buffered lines below level warning reach the disk within this time.
    static constexpr std::chrono::milliseconds kFlushInterval{1000};
    // A run of repeats with no repeat for this long is closed with its count.
    static constexpr std::chrono::milliseconds kRepeatQuiet{1000};
    // Repeats this long after a run's first entry start a run of their own.
    static constexpr std::chrono::milliseconds kRepeatWindow{10'000};
    // Runs open at once, at most; the oldest is closed for a new one.
    static constexpr std::size_t kMaxRepeatRuns = 64;
    // A log file is closed and a new one started once it holds this much ...
    static constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
    // ... and this run's files beyond this many are removed, oldest first.
    static constexpr std::size_t kKeptFiles = 4;

    // Adds `firstEntry` (the build line) as its first entry at level info.
    AppLogger(AppEvents& events, const std::string& firstEntry, Clock clock = &LogClock::now);
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    // The process's logger, created on first use; it opens its log file under
    // the documents folder from the event loop.
    static AppLogger& instance();

    void addEntry(const std::string& message, LogServices category, const std::exception* error, LogLevel level);

    // Creates "Quarvo/logs" under the documents folder and a new file
    // "qrw_yyyyMMdd_HHmmss.log" in it; a start within the same second as an
    // earlier one gets a numbered name instead of emptying the earlier file.
    // Writes nothing. Raises FileSystemError.
    void openLogFile(const QString& documentsFolder);

    // For tests: a smaller bound of a file and of the files kept.
    void setFileBound(std::uint64_t maxFileBytes, std::size_t keptFiles)
    {
        m_maxFileBytes = maxFileBytes;
        m_keptFiles = keptFiles;
    }

    // Only sets the switch: pending lines are written by the next entry.
    void setWriteToFile(bool enabled) { m_writeToFile = enabled; }
    bool writeToFile() const { return m_writeToFile; }

    void resetCounters();

    // Makes this logger's file the one a fatal crash note writes to
    // (fatal_crash_note.h); the process's logger does so when it is made.
    void giveTailToCrashNote() { fatalCrashNote::setLogTail(&m_tail); }

    // Writes the pending entries (while file output is on) and hands the
    // file's buffered lines to the system at once; for an end of the process
    // that runs no destructor.
    void flushNow();

    // Waits (at most 500 ms, in the event loop) until pending entries are
    // written, closes the file and stops listening to counter resets; then
    // calls `done`.
    void shutdown(std::function<void()> done);

    // Replaced at every trim: fetch anew on each use.
    const std::vector<LogEntryPtr>& entries() const { return m_entries; }
    const std::vector<LogEntryPtr>& pending() const { return m_pending; }
    const std::optional<QString>& logFolder() const { return m_logFolder; }
    QString logFilePath() const;
    std::int64_t errorsSinceReset() const { return m_errorsSinceReset; }
    std::int64_t fatalsSinceReset() const { return m_fatalsSinceReset; }
    std::int64_t totalCount() const { return m_totalCount; }

private:
    struct RepeatRun {
        LogLevel level;
        LogServices category;
        std::string message;
        LogClock::time_point started;
        std::int64_t repeats = 0;
        std::int64_t repeatsAtCheck = 0;
        // The counters' reset the run was last counted in: a run that goes
        // on after the user has read the logs counts once more.
        std::uint64_t countedInReset = 0;
    };

    void append(LogEntryPtr entry);
    // The run `message` repeats, counted; none when it starts a new entry.
    RepeatRun* takeRepeat(const std::string& message, LogServices category, LogLevel level);
    void countAndAnnounce(const std::string& message, LogLevel level);
    // Closes the runs whose window has passed (all with `all`), each with its
    // count entry when it had repeats; `tell`: the listeners hear of each.
    void closeRepeatRuns(bool all, bool tell);
    void appendCount(const RepeatRun& run, bool tell);
    void checkRepeatRuns();
    void queueRepeatCheck();
    QString createLogFile(const QString& folder);
    void writeLine(const std::string& line);
    // Hands the lines waiting in the tail to the file.
    void writeTail();
    void rollFile();
    // Tells the listeners of the entry just appended, writes and trims.
    void publishAppended(LogLevel level);
    void flushPending(LogLevel newest);
    void boundPending();
    void trimEntries();
    void finishShutdown();
    template <typename Arg>
    void broadcastGuarded(AppEvent<Arg>& event, const Arg& argument, const char* name);

    AppEvents& m_events;
    Clock m_clock;
    std::unique_ptr<QFile> m_sink;
    CrashLogTail m_tail;
    std::optional<QString> m_logFolder;
    bool m_writeToFile = false;
    std::vector<LogEntryPtr> m_entries;
    std::vector<LogEntryPtr> m_pending;
    std::int64_t m_errorsSinceReset = 0;
    std::uint64_t m_resets = 0;
    std::int64_t m_fatalsSinceReset = 0;
    std::int64_t m_totalCount = 0;
    std::int64_t m_droppedPending = 0;
    bool m_flushQueued = false;
    std::vector<RepeatRun> m_runs;
    std::uint64_t m_maxFileBytes = kMaxFileBytes;
    std::size_t m_keptFiles = kKeptFiles;
    std::uint64_t m_fileBytes = 0;
    // This run's files, oldest first; the last one is open.
    std::vector<QString> m_files;
    // The time stamp and number of the newest file's name: files of one
    // second count on, so a name freed by a removal is not taken again.
    QString m_lastStamp;
    int m_lastNumber = 0;
    bool m_repeatCheckQueued = false;
    std::optional<HandlerId> m_resetSubscription;
    std::unique_ptr<QObject> m_timerContext;
};

// Entry points every part of the application calls; each uses the process's
// logger. logError and logFatal without an error supply a QRWError holding the
// message and the stack of the call.
void logMessage(const std::string& message, LogServices category = LogServices::main,
                const std::exception* error = nullptr, LogLevel level = LogLevel::info);
void logInfo(const std::string& message, LogServices category = LogServices::main);
void logSuccess(const std::string& message, LogServices category = LogServices::main);
void logWarning(const std::string& message, LogServices category = LogServices::main);
void logError(const std::string& message, LogServices category = LogServices::main,
              const std::exception* error = nullptr);
void logFatal(const std::string& message, LogServices category = LogServices::main,
              const std::exception* error = nullptr);

// The same two with an explicit logger.
void logError(AppLogger& logger, const std::string& message, LogServices category = LogServices::main,
              const std::exception* error = nullptr);
void logFatal(AppLogger& logger, const std::string& message, LogServices category = LogServices::main,
              const std::exception* error = nullptr);

AppLogger& startLogger();
void shutdownLogger(std::function<void()> done);

} // namespace qrw
