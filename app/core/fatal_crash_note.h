#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qrw {

// A file opened once more for appending, for writes from a fatal signal's
// handler: a descriptor on POSIX, a HANDLE on Windows, held as an integer;
// -1 is none.
using CrashFileHandle = std::intptr_t;

// The lines a log file was given but not yet handed to the system, in
// memory reserved up front, beside a second handle of that file: a fatal
// signal's handler writes them without allocating or locking. The logger
// that owns the file appends, clears and sets the file on its own thread;
// the handler only reads. A crash during the hand-over to the system may
// write some lines twice, never lose them.
class CrashLogTail {
public:
    static constexpr std::size_t kCapacity = 256 * 1024;

    CrashLogTail();
    ~CrashLogTail();
    CrashLogTail(const CrashLogTail&) = delete;
    CrashLogTail& operator=(const CrashLogTail&) = delete;

    // False, and nothing kept, when `text` does not fit beside what is held.
    bool append(std::string_view text);
    std::string_view held() const { return {m_bytes.get(), m_size.load(std::memory_order_acquire)}; }
    void clear() { m_size.store(0, std::memory_order_release); }

    // The file the lines belong to, opened again for appending; an empty
    // path, or one that cannot be opened, leaves none.
    void setFile(const QString& path);
    CrashFileHandle file() const noexcept { return m_file.load(std::memory_order_acquire); }

    // Writes what is held to the file. Async-signal-safe.
    void writeOut() const noexcept;

private:
    std::unique_ptr<char[]> m_bytes;
    std::atomic<std::size_t> m_size{0};
    std::atomic<CrashFileHandle> m_file{-1};
};

// The note of a crash: on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or, on Windows, an unhandled exception, the registered log tail
// is written to its file with a fatal line that names the signal, and the
// crash reporter's events file gets a fatal event. The handler only formats
// into fixed buffers and writes to handles opened beforehand; then the
// handler that was there before (or the system's) ends the process.
namespace fatalCrashNote {

// Installs the handlers; once per process, later calls do nothing.
void install();
// The tail whose lines the note writes first; nullptr for none.
void setLogTail(CrashLogTail* tail);
// The crash reporter's events file (created when missing) and what its
// events carry; an empty path for none.
void setReportFile(const QString& path, const std::string& release, const std::string& environment);

} // namespace fatalCrashNote

} // namespace qrw
