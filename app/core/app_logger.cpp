/*
 * Keeps the log in memory, folds repeated warnings and errors into one entry with a count, and
 * writes the entries to size-limited files. An entry goes from addEntry to the entry list and the
 * pending list, is announced, then passes through flushPending into the tail and from there to the
 * file. While no file is open the pending list holds the entries, within a bound. Nothing is
 * locked and handlers are called synchronously, so a handler that logs re-enters addEntry; the
 * order of steps allows for that. shutdown should come last, since it closes the file and drops
 * the reset subscription.
 */
#include "app_logger.h"

#include "app_errors.h"
#include "build_info.h"
#include "known_folders.h"
#include "log_format.h"
#include "qrw_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>

namespace qrw {

namespace {

constexpr auto kShutdownPoll = std::chrono::milliseconds(20);
constexpr auto kShutdownLimit = std::chrono::milliseconds(500);
// File names carry the time to the second, so files of the same second are told apart by a number
// up to this one.
constexpr int kMaxSameSecondFiles = 1000;
const QString kLogFolder = QStringLiteral("Quarvo/logs");

std::string repeatedText(const std::string& message, std::int64_t repeats)
{
    return message + " (repeated " + std::to_string(repeats) + (repeats == 1 ? " time)" : " times)");
}

// A failure always carries an error: without one of its own, the message is made one.
void addFailure(AppLogger& logger, const std::string& message, LogServices category, const std::exception* error,
                LogLevel level)
{
    if (error == nullptr) {
        // Lives only until addEntry returns, which is enough: the error is turned into text there
        // and not kept.
        const QRWError own(message);
        logger.addEntry(message, category, &own, level);
    } else {
        logger.addEntry(message, category, error, level);
    }
}

} // namespace

// The first entry is added before any file can be open, so it waits at the head of the pending
// list and becomes the first line of the file.
AppLogger::AppLogger(AppEvents& events, const std::string& firstEntry, Clock clock)
    : m_events(events), m_clock(std::move(clock)), m_timerContext(std::make_unique<QObject>())
{
    m_resetSubscription = m_events.logCountersReset.subscribe([this](const NoArgs&) { resetCounters(); });
    addEntry(firstEntry, LogServices::main, nullptr, LogLevel::info);
}

// The handler subscribed in the constructor captures `this`, so it must be removed before the
// logger is gone, unless finishShutdown has done so.
AppLogger::~AppLogger()
{
    writeTail();
    m_tail.setFile({});
    if (m_resetSubscription) {
        m_events.logCountersReset.unsubscribe(*m_resetSubscription);
    }
}

AppLogger& AppLogger::instance()
{
    // AppEvents::instance() is finished before the logger is, so at exit it is destroyed after it
    // and the destructor can still unsubscribe.
    static AppLogger logger(AppEvents::instance(), buildLine(BuildInfo::current()));
    // A static initialiser runs once, so later calls skip the opening and just return the logger.
    static const bool opening = [] {
        logger.giveTailToCrashNote();
        const auto open = [] {
            try {
                logger.openLogFile(knownFolders::documents());
            } catch (const std::exception& e) {
                // Memory logging goes on; the entries stay pending.
                qWarning("Could not open the log file: %s", e.what());
            }
        };
        // From the event loop when there is one: the first entries wait in
        // the pending list meanwhile.
        if (QCoreApplication::instance() != nullptr) {
            QTimer::singleShot(0, QCoreApplication::instance(), open);
        } else {
            open();
        }
        return true;
    }();
    (void)opening;
    return logger;
}

template <typename Arg>
void AppLogger::broadcastGuarded(AppEvent<Arg>& event, const Arg& argument, const char* name)
{
    // A failing listener must not cost the entry its file line or the trim.
    try {
        event.broadcast(argument);
    } catch (const std::exception& e) {
        qWarning("A %s handler failed: %s", name, e.what());
    } catch (...) {
        qWarning("A %s handler failed", name);
    }
}

void AppLogger::addEntry(const std::string& message, LogServices category, const std::exception* error, LogLevel level)
{
    // Comes before takeRepeat: closing erases from m_runs, which would invalidate the pointer that
    // takeRepeat returns. It also lets a run past its window end, so the same message gets a full
    // entry again.
    closeRepeatRuns(false, true);
    if (RepeatRun* run = takeRepeat(message, category, level)) {
        // Counted and announced with the run's first entry: the badge and the
        // notice speak of what the log shows, one entry for the run, and once
        // more for a run that goes on after the counters were reset.
        if (run->countedInReset != m_resets) {
            // Marked before the announcement, so a handler that logs the same message meanwhile
            // does not count it a second time. With three repeats, a counter reset and a fourth
            // repeat, the fourth raises the fresh counter to 1.
            run->countedInReset = m_resets;
            countAndAnnounce(message, level);
        }
        return;
    }
    // Info and success entries never form a run; each of them is logged in full.
    if (level >= LogLevel::warning) {
        if (m_runs.size() >= kMaxRepeatRuns) {
            // The oldest run gives way, with its count.
            const RepeatRun oldest = std::move(m_runs.front());
            m_runs.erase(m_runs.begin());
            appendCount(oldest, true);
        }
        // Entered before anything is broadcast: a handler that logs this same message again then
        // only raises the repeat count instead of recursing without end.
        m_runs.push_back(RepeatRun{level, category, message, m_clock(), 0, 0, m_resets});
    }
    // The error suffix goes into the entry only. Runs are compared by the bare message, so the
    // same message with a different error counts as a repeat and its own suffix is not shown.
    append(std::make_shared<const LogEntry>(LogEntry{level, category, message + formatErrorSuffix(error), m_clock()}));
    countAndAnnounce(message, level);
    publishAppended(level);
}

// The file is written after the listeners are told. Trimming happens only at multiples of
// kTrimInterval, so between trims the list may hold more than kKeptEntries.
void AppLogger::publishAppended(LogLevel level)
{
    broadcastGuarded(m_events.logUpdated, NoArgs{}, "logUpdated");
    if (m_writeToFile) {
        flushPending(level);
    }
    boundPending();
    // After the broadcast: the listeners see the entry in the list.
    if (m_totalCount % kTrimInterval == 0) {
        trimEntries();
    }
}

// The pointer returned points into m_runs and is good only until a run is added or erased.
AppLogger::RepeatRun* AppLogger::takeRepeat(const std::string& message, LogServices category, LogLevel level)
{
    const auto run = std::find_if(m_runs.begin(), m_runs.end(), [&](const RepeatRun& r) {
        return r.level == level && r.category == category && r.message == message;
    });
    if (run == m_runs.end()) {
        return nullptr;
    }
    ++run->repeats;
    if (!m_repeatCheckQueued) {
        queueRepeatCheck();
    }
    return &*run;
}

void AppLogger::queueRepeatCheck()
{
    // Without an application no timer can fire (and Qt would keep the timer
    // object for good): the run then ends with the next other entry or the
    // shutdown.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    m_repeatCheckQueued = true;
    // The timer is bound to m_timerContext, which the logger owns, so it cannot fire into a
    // destroyed logger.
    QTimer::singleShot(kRepeatQuiet, m_timerContext.get(), [this] {
        // Cleared first, because checkRepeatRuns may queue the next check.
        m_repeatCheckQueued = false;
        checkRepeatRuns();
    });
}

// Example: a run with 3 repeats has repeatsAtCheck 0 at the first check, which stores 3 and queues
// another. If the next check still finds 3, the run ends with "(repeated 3 times)"; if it finds 5,
// it waits again. A run without repeats is left for closeRepeatRuns.
void AppLogger::checkRepeatRuns()
{
    // A run whose repeats stopped since the last check ends now.
    bool waiting = false;
    for (std::size_t i = 0; i < m_runs.size();) {
        RepeatRun& run = m_runs[i];
        if (run.repeats == 0) {
            ++i;
        } else if (run.repeats == run.repeatsAtCheck) {
            // Taken out of the list before appendCount, whose broadcast may let a handler log and
            // change m_runs. The index stays, as the next run has moved into this place.
            const RepeatRun ended = std::move(run);
            m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(i));
            appendCount(ended, true);
        } else {
            run.repeatsAtCheck = run.repeats;
            waiting = true;
            ++i;
        }
    }
    if (waiting) {
        queueRepeatCheck();
    }
}

// `all` ends every run whatever its age; otherwise only those that began at least kRepeatWindow
// ago, even if they still repeat. `tell` decides whether the count entries are broadcast.
void AppLogger::closeRepeatRuns(bool all, bool tell)
{
    const LogClock::time_point now = m_clock();
    for (std::size_t i = 0; i < m_runs.size();) {
        if (!all && now - m_runs[i].started < kRepeatWindow) {
            ++i;
            continue;
        }
        const RepeatRun ended = std::move(m_runs[i]);
        m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(i));
        appendCount(ended, tell);
    }
}

// A message logged four times gives its first entry and one saying "(repeated 3 times)". The count
// goes through append, not addEntry, so it starts no run and raises no counter.
void AppLogger::appendCount(const RepeatRun& run, bool tell)
{
    if (run.repeats == 0) {
        return;
    }
    // The run was counted and announced with its first entry.
    append(std::make_shared<const LogEntry>(
        LogEntry{run.level, run.category, repeatedText(run.message, run.repeats), m_clock()}));
    if (tell) {
        publishAppended(run.level);
    }
}

// Both lists share the entry, so trimming m_entries never takes away a line that is still to be
// written.
void AppLogger::append(LogEntryPtr entry)
{
    m_entries.push_back(entry);
    m_pending.push_back(std::move(entry));
    ++m_totalCount;
}

// Only errors are announced; fatal entries just raise their counter, and lower levels do nothing
// here.
void AppLogger::countAndAnnounce(const std::string& message, LogLevel level)
{
    if (level == LogLevel::error) {
        ++m_errorsSinceReset;
        broadcastGuarded(m_events.errorLogged, NoArgs{}, "errorLogged");
        broadcastGuarded(m_events.errorNotice, ErrorNoticeArgs{message}, "errorNotice");
    } else if (level == LogLevel::fatal) {
        ++m_fatalsSinceReset;
    }
}

// The folder is remembered for rollFile. Entries already waiting are not written here but by the
// next flushPending.
void AppLogger::openLogFile(const QString& documentsFolder)
{
    const QString folder = documentsFolder + QStringLiteral("/") + kLogFolder;
    m_logFolder = folder;
    if (!QDir().mkpath(folder)) {
        throw FileSystemError("Cannot create the log folder " + folder.toStdString());
    }
    m_files = {createLogFile(folder)};
}

QString AppLogger::createLogFile(const QString& folder)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock().time_since_epoch()).count();
    const QString stamp =
        QStringLiteral("qrw_") + QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyyMMdd_HHmmss"));
    auto file = std::make_unique<QFile>();
    // Goes on from the last number within the same second, so the name of a file that rollFile has
    // removed is not used again: after numbers 1 and 2 comes 3, even if 1 is gone.
    const int first = stamp == m_lastStamp ? m_lastNumber + 1 : 1;
    for (int n = first; n <= kMaxSameSecondFiles; ++n) {
        const QString name = n == 1 ? stamp + QStringLiteral(".log")
                                    : stamp + QStringLiteral("_") + QString::number(n) + QStringLiteral(".log");
        file->setFileName(folder + QStringLiteral("/") + name);
        // NewOnly: never truncate the file of another start. Unbuffered: the
        // lines wait in the tail, where a crash note finds them.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_sink = std::move(file);
            m_tail.setFile(m_sink->fileName());
            m_fileBytes = 0;
            m_lastStamp = stamp;
            m_lastNumber = n;
            return m_sink->fileName();
        }
        // If the file exists, the name was taken and the next number is tried. If it does not,
        // another name would not help, so the search ends.
        if (!file->exists()) {
            throw FileSystemError("Cannot create the log file " + file->fileName().toStdString() + ": "
                                  + file->errorString().toStdString());
        }
    }
    throw FileSystemError("Too many log files named " + stamp.toStdString());
}

// When the tail refuses the line, it is emptied into the file first, which keeps the order, and
// the line is tried again; one refused even by the empty tail goes straight to the file. The size
// is checked after the line, so no line is split between files, and m_sink may be null on return.
void AppLogger::writeLine(const std::string& line)
{
    if (!m_tail.append(line)) {
        writeTail();
        if (!m_tail.append(line)) {
            m_sink->write(line.data(), static_cast<qint64>(line.size()));
        }
    }
    m_fileBytes += line.size();
    if (m_fileBytes >= m_maxFileBytes) {
        rollFile();
    }
}

void AppLogger::writeTail()
{
    // A view into the tail, so the tail may be cleared only after the write.
    const std::string_view held = m_tail.held();
    if (m_sink && m_sink->isOpen() && !held.empty()) {
        m_sink->write(held.data(), static_cast<qint64>(held.size()));
    }
    m_tail.clear();
}

// The tail must reach the old file before that is closed, or its last lines would be lost. If no
// new file can be made, m_sink stays null, which flushPending checks.
void AppLogger::rollFile()
{
    const QString full = m_sink->fileName();
    writeTail();
    m_tail.setFile({});
    m_sink->close();
    m_sink.reset();
    std::vector<std::string> notes;
    try {
        m_files.push_back(createLogFile(*m_logFolder));
    } catch (const std::exception& e) {
        // No file to go on in: the entries wait in the pending list, bounded.
        qWarning("Could not start a new log file: %s", e.what());
        return;
    }
    notes.push_back("The log file " + full.toStdString() + " reached " + std::to_string(m_maxFileBytes)
                    + " bytes; the log goes on in this file");
    while (m_files.size() > m_keptFiles) {
        const QString oldest = m_files.front();
        m_files.erase(m_files.begin());
        if (QFile::remove(oldest)) {
            notes.push_back("Removed the oldest log file of this run: " + oldest.toStdString());
        }
    }
    // Written directly instead of through addEntry, because flushPending is walking m_pending
    // while this runs. The notes therefore appear in the file only.
    for (const std::string& note : notes) {
        const std::string line = formatLogLine(LogEntry{LogLevel::warning, LogServices::main, note, m_clock()});
        m_sink->write(line.data(), static_cast<qint64>(line.size()));
        m_fileBytes += line.size();
    }
}

QString AppLogger::logFilePath() const
{
    return m_sink ? m_sink->fileName() : QString();
}

// writeLine may roll the file and fail to open another, so m_sink is tested on each pass. If that
// happens at the third of five entries, `written` is 3: those three are in the old file and the
// last two stay pending.
void AppLogger::flushPending(LogLevel newest)
{
    if (!m_sink) {
        return;
    }
    std::size_t written = 0;
    for (; written < m_pending.size() && m_sink; ++written) {
        const std::string line = formatLogLine(*m_pending[written]);
        if (!line.empty()) {
            writeLine(line);
        }
    }
    if (!m_sink) {
        // No new file could be started: the rest waits, bounded.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(written));
        return;
    }
    m_pending = {};
    m_droppedPending = 0;
    // A warning or worse reaches the file at once; lesser entries wait in the tail for one shared
    // timer of kFlushInterval.
    if (newest >= LogLevel::warning) {
        writeTail();
    } else if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(kFlushInterval, m_timerContext.get(), [this] {
            m_flushQueued = false;
            writeTail();
        });
    }
}

// Drops the oldest waiting entries in batches, sparing the first. The first drop inserts a count
// line at index 1; later drops start at index 2 and replace that line with the new total, so two
// drops report twice kPendingDropBatch. The batch must not exceed kMaxPending, or the erase would
// run past the end.
void AppLogger::boundPending()
{
    if (m_pending.size() <= kMaxPending + (m_droppedPending > 0 ? 1 : 0)) {
        return;
    }
    // Kept: the first entry, then the count line once there is one.
    const auto from = m_pending.begin() + (m_droppedPending > 0 ? 2 : 1);
    m_pending.erase(from, from + static_cast<std::ptrdiff_t>(kPendingDropBatch));
    m_droppedPending += static_cast<std::int64_t>(kPendingDropBatch);
    auto count = std::make_shared<const LogEntry>(LogEntry{
        LogLevel::warning, LogServices::main,
        std::to_string(m_droppedPending) + " log entries were dropped while the log file was not written", m_clock()});
    if (m_droppedPending > static_cast<std::int64_t>(kPendingDropBatch)) {
        m_pending[1] = std::move(count);
    } else {
        m_pending.insert(m_pending.begin() + 1, std::move(count));
    }
}

void AppLogger::flushNow()
{
    // Nobody is told: the process may be ending from a crash.
    closeRepeatRuns(true, false);
    if (m_writeToFile) {
        // Passing warning makes flushPending write the tail now instead of setting a timer.
        flushPending(LogLevel::warning);
    }
    writeTail();
}

void AppLogger::trimEntries()
{
    const std::size_t first = m_entries.size() > kKeptEntries ? m_entries.size() - kKeptEntries : 0;
    // Copying into a new vector gives back the memory of the long list. Entries that others still
    // hold stay alive through their shared pointers.
    m_entries = std::vector<LogEntryPtr>(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end());
}

void AppLogger::resetCounters()
{
    // Open runs carry the older number, so their next repeat is counted and announced afresh.
    ++m_resets;
    m_errorsSinceReset = 0;
    m_fatalsSinceReset = 0;
}

void AppLogger::finishShutdown()
{
    writeTail();
    m_tail.setFile({});
    if (m_sink) {
        m_sink->close();
    }
    if (m_resetSubscription) {
        m_events.logCountersReset.unsubscribe(*m_resetSubscription);
        // Emptied so that the destructor does not unsubscribe a second time.
        m_resetSubscription.reset();
    }
}

// Without file writing, `done` is called before this returns. Otherwise it comes from a timer, at
// the earliest after kShutdownPoll, so an event loop must be running. Entries still pending when
// kShutdownLimit has passed are given up.
void AppLogger::shutdown(std::function<void()> done)
{
    closeRepeatRuns(true, true);
    if (!m_writeToFile) {
        finishShutdown();
        done();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, start, done = std::move(done), poll]() {
        if (m_pending.empty() || std::chrono::steady_clock::now() - start >= kShutdownLimit) {
            finishShutdown();
            // Copied out first: clearing *poll destroys the running lambda together with its
            // captured `done`, so only locals may be used after that.
            auto finished = done;
            *poll = nullptr; // breaks the self-reference
            finished();
            return;
        }
        QTimer::singleShot(kShutdownPoll, m_timerContext.get(), [poll] {
            if (*poll) {
                (*poll)();
            }
        });
    };
    QTimer::singleShot(kShutdownPoll, m_timerContext.get(), [poll] {
        if (*poll) {
            (*poll)();
        }
    });
}

void logMessage(const std::string& message, LogServices category, const std::exception* error, LogLevel level)
{
    AppLogger::instance().addEntry(message, category, error, level);
}

void logInfo(const std::string& message, LogServices category)
{
    logMessage(message, category, nullptr, LogLevel::info);
}

void logSuccess(const std::string& message, LogServices category)
{
    logMessage(message, category, nullptr, LogLevel::success);
}

void logWarning(const std::string& message, LogServices category)
{
    logMessage(message, category, nullptr, LogLevel::warning);
}

void logError(AppLogger& logger, const std::string& message, LogServices category, const std::exception* error)
{
    addFailure(logger, message, category, error, LogLevel::error);
}

void logFatal(AppLogger& logger, const std::string& message, LogServices category, const std::exception* error)
{
    addFailure(logger, message, category, error, LogLevel::fatal);
}

void logError(const std::string& message, LogServices category, const std::exception* error)
{
    logError(AppLogger::instance(), message, category, error);
}

void logFatal(const std::string& message, LogServices category, const std::exception* error)
{
    logFatal(AppLogger::instance(), message, category, error);
}

// The first call creates the logger; made once the application object exists, it leaves the
// opening of the file to the event loop.
AppLogger& startLogger()
{
    return AppLogger::instance();
}

void shutdownLogger(std::function<void()> done)
{
    AppLogger::instance().shutdown(std::move(done));
}

} // namespace qrw
