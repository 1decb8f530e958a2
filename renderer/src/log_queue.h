#pragma once

// The library's one log. A message goes back to the thread that raised it when
// that thread registered a callback for its text kind; otherwise it goes into
// the optional in-memory queue and always to standard output. Any thread may
// log; callbacks run on the logging thread with no lock held.

#include "qrw_renderer_opencl.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace qrw::renderer {

struct ThreadLogCallbacks {
    qrw_log_callback8_fn utf8 = nullptr;
    qrw_log_callback16_fn utf16 = nullptr;
};

class LogQueue {
public:
    static LogQueue& instance();

    LogQueue() = default;
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    void log(std::string text, qrw_com_log_level_e level);
    void logWide(std::u16string text, qrw_com_log_level_e level);

    // Registers the pair for the calling thread, then logs "Log callback set".
    void setCallbacks(qrw_log_callback8_fn utf8, qrw_log_callback16_fn utf16);
    ThreadLogCallbacks lookupCallbacks() const;

    void setUseQueues(bool useUtf8Queue, bool useUtf16Queue);
    uint64_t utf8QueueSize() const;
    uint64_t utf16QueueSize() const;

    // Hands the oldest entry to the caller, who frees its text with
    // releaseText(); false (out untouched) when empty or out is null.
    bool popUtf8(LogEntry8* out);
    bool popUtf16(LogEntry16* out);
    static void releaseText(void* text);

    bool waitForAny(int64_t timeoutMs);

private:
    template <typename Char>
    using Entries = std::deque<std::pair<uint8_t, std::basic_string<Char>>>;

    // Gives `text` to the thread's callback of its kind (true), or else
    // queues it when that queue is on (false: the caller prints it too).
    template <typename Entry, typename Char>
    bool handOn(void (*callback)(Entry), const std::atomic<bool>& queueOn, Entries<Char>& entries,
                const std::basic_string<Char>& text, qrw_com_log_level_e level);

    std::atomic<bool> m_useUtf8Queue{false};
    std::atomic<bool> m_useUtf16Queue{false};
    Entries<char> m_utf8Entries;
    Entries<char16_t> m_utf16Entries;
    mutable std::mutex m_lock;
    std::condition_variable m_entryQueued;
    mutable std::shared_mutex m_callbacksLock;
    std::unordered_map<uint32_t, ThreadLogCallbacks> m_callbacksByThread;
};

// The 32-bit id of the calling operating-system thread.
uint32_t currentThreadId();

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Writes a whole line to standard output with one write, so lines of
// different threads never interleave; a failed write is dropped.
void writeStdoutLine(std::string_view line);

} // namespace qrw::renderer
