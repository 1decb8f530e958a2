/*
 * Routes a log message, UTF-8 or UTF-16, by the thread that raised it. log and logWide fetch that
 * thread's callbacks through lookupCallbacks, and handOn either calls the one of the right kind,
 * which ends the matter, or queues the text if its queue is on and leaves the printing to the
 * caller. m_callbacksLock guards the callback map and m_lock guards both queues; neither is held
 * while a callback runs. Consumers block in waitForAny until handOn wakes them, take copies with
 * popUtf8 or popUtf16, and give each text back through releaseText.
 */
#include "log_queue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qrw::renderer {

namespace {

constexpr std::array<const char*, 5> kLogLevelNames = {"success", "info", "warning", "error", "fatal"};
constexpr std::array<const char16_t*, 5> kLogLevelNamesWide = {u"success", u"info", u"warning", u"error", u"fatal"};

constexpr int64_t nanosPerMilli = 1'000'000;
// Upper bound of a single wait in waitForAny, which loops, so a longer timeout is served in
// several rounds.
constexpr int64_t kLongestWaitMs = 86'400'000; // one day

const char* levelName(uint8_t level)
{
    return level < kLogLevelNames.size() ? kLogLevelNames[level] : "unknown";
}

std::u16string_view levelNameWide(uint8_t level)
{
    return level < kLogLevelNamesWide.size() ? kLogLevelNamesWide[level] : u"unknown";
}

// Taken from the steady clock, so a change of the system time neither shortens nor lengthens a
// wait.
int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Allocates with malloc because releaseText frees with std::free. The terminator is copied too: a
// UTF-16 text of 3 units takes (3 + 1) * 2 = 8 bytes. Null when memory runs out.
template <typename Char>
Char* copyText(const std::basic_string<Char>& text)
{
    auto* copy = static_cast<Char*>(std::malloc((text.size() + 1) * sizeof(Char)));
    if (copy != nullptr) {
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(Char));
    }
    return copy;
}

// Hands the oldest entry to `out` as a copy the caller frees; an entry whose
// copy fails stays queued. The queue's lock is held.
template <typename Char, typename Entry>
bool popOldest(std::deque<std::pair<uint8_t, std::basic_string<Char>>>& entries, Entry& out)
{
    if (entries.empty()) {
        return false;
    }
    // These are references into the front entry, so the copy and the length must be taken before
    // pop_front destroys it.
    const auto& [level, text] = entries.front();
    Char* copy = copyText(text);
    if (copy == nullptr) {
        return false;
    }
    out.level = level;
    out.text = copy;
    out.length = text.size();
    entries.pop_front();
    return true;
}

} // namespace

LogQueue& LogQueue::instance()
{
    static LogQueue queue;
    return queue;
}

uint32_t currentThreadId()
{
#if defined(_WIN32)
    return static_cast<uint32_t>(::GetCurrentThreadId());
#else
    return static_cast<uint32_t>(::gettid());
#endif
}

void writeStdoutLine(std::string_view line)
{
    // One fwrite holds the stream's lock for the whole line.
    if (std::fwrite(line.data(), 1, line.size(), stdout) == line.size()) {
        // Flushed per line, so a message is not left in the stream's buffer if the process ends
        // abruptly.
        std::fflush(stdout);
    } else {
        std::clearerr(stdout);
    }
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the low half, which would otherwise be read again as
            // unpaired.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes, the upper five bits first: U+00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Four bytes for code points from a surrogate pair: U+1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Returns a copy, so the shared lock is gone before the callback is called and a callback may
// itself log or register. A thread that registered nothing gets a pair of nulls, which handOn
// treats as no callback.
ThreadLogCallbacks LogQueue::lookupCallbacks() const
{
    const uint32_t id = currentThreadId();
    std::shared_lock lock(m_callbacksLock);
    const auto found = m_callbacksByThread.find(id);
    return found != m_callbacksByThread.end() ? found->second : ThreadLogCallbacks{};
}

// Replaces an earlier pair of the same thread. The inner scope must end before logWide, which
// locks m_callbacksLock again through lookupCallbacks and would deadlock on a lock still held. The
// message already goes to the new UTF-16 callback, if there is one.
void LogQueue::setCallbacks(qrw_log_callback8_fn utf8, qrw_log_callback16_fn utf16)
{
    {
        std::unique_lock lock(m_callbacksLock);
        m_callbacksByThread[currentThreadId()] = ThreadLogCallbacks{utf8, utf16};
    }
    logWide(u"Log callback set", qrw_com_log_level_success);
}

template <typename Entry, typename Char>
bool LogQueue::handOn(void (*callback)(Entry), const std::atomic<bool>& queueOn, Entries<Char>& entries,
                      const std::basic_string<Char>& text, qrw_com_log_level_e level)
{
    if (callback != nullptr) {
        Entry entry{};
        entry.level = level;
        // Points into the caller's string, which lives only until the log call returns; a callback
        // that keeps the text must copy it.
        entry.text = text.c_str();
        entry.length = text.size();
        callback(entry);
        return true;
    }
    // Relaxed order is enough: the flag publishes no other data, and the entries themselves are
    // guarded by m_lock.
    if (queueOn.load(std::memory_order_relaxed)) {
        {
            std::lock_guard lock(m_lock);
            entries.emplace_back(level, text);
        }
        // Notified after m_lock is released, so a woken waiter does not run straight into a held
        // lock.
        m_entryQueued.notify_all();
    }
    return false;
}

void LogQueue::log(std::string text, qrw_com_log_level_e level)
{
    if (handOn(lookupCallbacks().utf8, m_useUtf8Queue, m_utf8Entries, text, level)) {
        return;
    }
    std::string line = "[STDOUT] [";
    line += levelName(level);
    line += "] ";
    line += text;
    line += '\n';
    writeStdoutLine(line);
}

void LogQueue::logWide(std::u16string text, qrw_com_log_level_e level)
{
    if (handOn(lookupCallbacks().utf16, m_useUtf16Queue, m_utf16Entries, text, level)) {
        return;
    }
    // Written as UTF-8 on the ordinary stream, so both paths share one stream
    // without switching its orientation.
    std::u16string line = u"[STDOUT] [";
    line += levelNameWide(level);
    line += u"] ";
    line += text;
    line += u'\n';
    writeStdoutLine(utf16ToUtf8(line));
}

// Entries queued before a queue is switched off stay there and can still be popped.
void LogQueue::setUseQueues(bool useUtf8Queue, bool useUtf16Queue)
{
    m_useUtf8Queue.store(useUtf8Queue, std::memory_order_relaxed);
    m_useUtf16Queue.store(useUtf16Queue, std::memory_order_relaxed);
}

uint64_t LogQueue::utf8QueueSize() const
{
    std::lock_guard lock(m_lock);
    return m_utf8Entries.size();
}

uint64_t LogQueue::utf16QueueSize() const
{
    std::lock_guard lock(m_lock);
    return m_utf16Entries.size();
}

bool LogQueue::popUtf8(LogEntry8* out)
{
    if (out == nullptr) {
        return false;
    }
    std::lock_guard lock(m_lock);
    return popOldest(m_utf8Entries, *out);
}

bool LogQueue::popUtf16(LogEntry16* out)
{
    if (out == nullptr) {
        return false;
    }
    std::lock_guard lock(m_lock);
    return popOldest(m_utf16Entries, *out);
}

void LogQueue::releaseText(void* text)
{
    std::free(text);
}

// Returns whether either queue holds an entry, without taking it; with several consumers, another
// may pop it first. A timeout of zero or less checks once and does not block. With both queues off
// it returns false at once.
bool LogQueue::waitForAny(int64_t timeoutMs)
{
    if (!m_useUtf8Queue.load(std::memory_order_relaxed) && !m_useUtf16Queue.load(std::memory_order_relaxed)) {
        return false;
    }
    std::unique_lock lock(m_lock);
    const int64_t now = steadyNowNs();
    int64_t deadline = now;
    if (timeoutMs > 0) {
        const int64_t maxValue = std::numeric_limits<int64_t>::max();
        // Divides instead of multiplying to test for overflow: a timeout too long for 64-bit
        // nanoseconds becomes the largest deadline instead of wrapping into the past.
        deadline = (timeoutMs > (maxValue - now) / nanosPerMilli) ? maxValue : now + timeoutMs * nanosPerMilli;
    }
    // The queues are tested again after each wake, since a wait can end spuriously or another
    // consumer can have emptied them.
    while (m_utf8Entries.empty() && m_utf16Entries.empty()) {
        const int64_t current = steadyNowNs();
        if (current >= deadline) {
            break;
        }
        const int64_t remainingNs = deadline - current;
        // Rounded up to whole milliseconds: 1,500,000 ns left gives a wait of 2 ms. Rounded down,
        // the last part of a millisecond would become waits of 0 ms and the loop would spin.
        const int64_t waitMs =
            std::min(remainingNs / nanosPerMilli + (remainingNs % nanosPerMilli != 0 ? 1 : 0), kLongestWaitMs);
        m_entryQueued.wait_for(lock, std::chrono::milliseconds(waitMs));
    }
    return !m_utf8Entries.empty() || !m_utf16Entries.empty();
}

} // namespace qrw::renderer
