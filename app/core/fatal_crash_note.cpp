/*
 * Leaves a last trace when the process dies: the log lines still held in memory, a fatal line
 * after them, and a fatal event for the crash reports. Memory is reserved and files are opened
 * beforehand, by the tail's constructor, setFile and setReportFile, and the results are left in
 * atomics and fixed buffers. The handler calls writeNote, which reads those, builds its text on
 * the stack and writes it, then gives way to the handler before it. A crash may come between two
 * steps of a setter, so a handle is withdrawn before it is closed and published only when all that
 * belongs to it is ready.
 */
#include "fatal_crash_note.h"

#include "log_level.h"
#include "log_services.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace qrw {

namespace {

// ---- the one seam of native calls ----

CrashFileHandle openForAppending(const QString& path)
{
#if defined(_WIN32)
    // Shared as the logger's own handle shares the file; closed before the
    // logger removes or renames it.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<CrashFileHandle>(handle);
#else
    const QByteArray name = QFile::encodeName(path);
    // O_APPEND moves each write to the file's current end, so what the logger has added through
    // its own handle meanwhile is not overwritten. A failed open gives -1, the same value as no
    // file.
    return ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
#endif
}

void closeHandle(CrashFileHandle file)
{
    if (file == -1) {
        return;
    }
#if defined(_WIN32)
    CloseHandle(reinterpret_cast<HANDLE>(file));
#else
    ::close(static_cast<int>(file));
#endif
}

// Async-signal-safe.
void writeAll(CrashFileHandle file, const char* data, std::size_t size) noexcept
{
    if (file == -1) {
        return;
    }
    // A call may take only part of the bytes: with 60 of 100 written, the next call gets the last
    // 40. An error ends the loop silently, as a handler has nobody to report it to.
    while (size > 0) {
#if defined(_WIN32)
        DWORD written = 0;
        // WriteFile counts in 32 bits, where a plain cast would turn 4 GiB into 0; pieces of at
        // most 1 GiB avoid that.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        if (!WriteFile(reinterpret_cast<HANDLE>(file), data, chunk, &written, nullptr) || written == 0) {
            return;
        }
#else
        const ssize_t written = ::write(static_cast<int>(file), data, size);
        // An interrupted call wrote nothing and is simply made again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
#endif
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Seconds and milliseconds since the Unix epoch. Async-signal-safe.
std::int64_t epochMillisNow() noexcept
{
#if defined(_WIN32)
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    // The system gives the time as two 32-bit halves. Joined, 10,000 ticks make one millisecond,
    // and the subtraction moves the start from 1601 to 1970.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // 100 ns ticks since 1601.
    return static_cast<std::int64_t>(ticks / 10'000) - 11'644'473'600'000;
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // For example 5 s and 250,000,000 ns give 5000 + 250 = 5250.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#endif
}

// ---- what the handler reads, set beforehand on the UI thread ----

std::atomic<CrashLogTail*> g_tail{nullptr};
std::atomic<CrashFileHandle> g_reportFile{-1};
// The local time's offset from UTC, read when a file is set: the handler
// cannot ask the C library.
std::atomic<std::int64_t> g_utcOffsetSeconds{0};
// What every event carries between its time and its exception:
// ,"level":"fatal","release":"...","environment":"..."
constexpr std::size_t kReportMiddleCapacity = 1024;
// Rewritten only while g_reportFile is -1. The handler looks here after it has seen a file, so it
// does not meet half-copied text.
std::array<char, kReportMiddleCapacity> g_reportMiddle{};
std::atomic<std::size_t> g_reportMiddleSize{0};
std::atomic<bool> g_noteWritten{false};

void readUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
#if defined(_WIN32)
    localtime_s(&local, &now);
    gmtime_s(&utc, &now);
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    // With both flags equal, mktime reads the two clock times by the same rule and their
    // difference is the full offset, summer time included: 14:00 local against 12:00 UTC gives
    // 7200.
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    g_utcOffsetSeconds.store(static_cast<std::int64_t>(std::difftime(std::mktime(&local), std::mktime(&utc))));
}

// Text built in a fixed buffer; what does not fit is cut. Async-signal-safe.
class NoteText {
public:
    void add(std::string_view text) noexcept
    {
        // m_size never passes the buffer's size, so the subtraction cannot wrap. With 1020 of 1024
        // bytes used, a text of 10 keeps its first 4.
        const std::size_t n = text.size() < m_bytes.size() - m_size ? text.size() : m_bytes.size() - m_size;
        std::memcpy(m_bytes.data() + m_size, text.data(), n);
        m_size += n;
    }
    // Digits are found lowest first and added in reverse, with zeros up to minDigits: 7 with two
    // digits gives "07". minDigits must not exceed the 24 places of the array.
    void addNumber(std::int64_t value, int minDigits = 1) noexcept
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
        // signed type.
        std::uint64_t rest = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0 || count < minDigits);
        if (negative) {
            add("-");
        }
        while (count > 0) {
            add(std::string_view(&digits[--count], 1));
        }
    }
    const char* data() const noexcept { return m_bytes.data(); }
    std::size_t size() const noexcept { return m_size; }

private:
    std::array<char, 1024> m_bytes{};
    std::size_t m_size = 0;
};

// The log line and the event of one crash; runs once.
void writeNote(std::string_view type, std::string_view what) noexcept
{
    // The flag is taken before any work, so a second crash, on another thread or within the note
    // itself, leaves at once instead of writing a second note.
    if (g_noteWritten.exchange(true)) {
        return;
    }
    const std::int64_t millis = epochMillisNow();
    if (const CrashLogTail* tail = g_tail.load(std::memory_order_acquire)) {
        // The held lines go first, so that the fatal line follows them in the order things
        // happened.
        tail->writeOut();
        // As the logger's lines: "[FATAL] [MAIN] [HH:mm:ss] ..." in local time.
        const std::int64_t local = millis / 1000 + g_utcOffsetSeconds.load();
        // The second modulo keeps the result in 0..86,399 for a negative time too. 45,296 then
        // gives 45,296 / 3600 = 12, 754 % 60 = 34 and 45,296 % 60 = 56, written as 12:34:56.
        const std::int64_t ofDay = ((local % 86'400) + 86'400) % 86'400;
        NoteText line;
        line.add("[");
        line.add(logLevelTag(LogLevel::fatal));
        line.add("] [");
        line.add(logServiceTag(LogServices::main));
        line.add("] [");
        line.addNumber(ofDay / 3600, 2);
        line.add(":");
        line.addNumber(ofDay / 60 % 60, 2);
        line.add(":");
        line.addNumber(ofDay % 60, 2);
        line.add("] The process crashed: ");
        line.add(type);
        line.add(" (");
        line.add(what);
        line.add(")\n");
        writeAll(tail->file(), line.data(), line.size());
    }
    // Independent of the log: the event is written even when no tail is registered.
    const CrashFileHandle report = g_reportFile.load(std::memory_order_acquire);
    if (report != -1) {
        NoteText event;
        // The pieces are joined without escaping. That holds because the callers pass literals
        // free of quotes and backslashes, and the middle part was escaped when it was set; a new
        // caller must keep to this.
        event.add(R"({"kind":"event","time":)");
        event.addNumber(millis);
        event.add(std::string_view(g_reportMiddle.data(), g_reportMiddleSize.load(std::memory_order_acquire)));
        event.add(R"(,"exception":{"type":")");
        event.add(type);
        event.add(R"(","value":")");
        event.add(what);
        event.add(R"(","stackTrace":""},"contexts":{},"breadcrumbs":[],"attachments":[]})");
        event.add("\n");
        writeAll(report, event.data(), event.size());
    }
}

#if defined(_WIN32)

LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers)
{
    // Without a record the code is 0, which falls to the general note below.
    const DWORD code =
        pointers != nullptr && pointers->ExceptionRecord != nullptr ? pointers->ExceptionRecord->ExceptionCode : 0;
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        writeNote("EXCEPTION_ACCESS_VIOLATION", "access violation");
        break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        writeNote("EXCEPTION_ILLEGAL_INSTRUCTION", "illegal instruction");
        break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        writeNote("EXCEPTION_INT_DIVIDE_BY_ZERO", "integer division by zero");
        break;
    case EXCEPTION_STACK_OVERFLOW:
        writeNote("EXCEPTION_STACK_OVERFLOW", "stack overflow");
        break;
    case EXCEPTION_IN_PAGE_ERROR:
        writeNote("EXCEPTION_IN_PAGE_ERROR", "page not readable");
        break;
    default:
        writeNote("unhandled exception", "a structured exception no handler took");
        break;
    }
    // With no earlier filter the search goes on, so the system's own crash handling still follows.
    return g_previousFilter != nullptr ? g_previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int)
{
    // Nothing is raised again here: abort() ends the process once its handler returns.
    writeNote("SIGABRT", "abort");
}

void installHandlers()
{
    g_previousFilter = SetUnhandledExceptionFilter(&onUnhandledException);
    std::signal(SIGABRT, &onAbort);
}

#else

struct FatalSignal {
    int number;
    const char* type;
    const char* what;
};
// The position of a signal here is also its position in g_previous, so both must keep the same
// order.
constexpr std::array<FatalSignal, 5> kFatalSignals = {{{SIGSEGV, "SIGSEGV", "segmentation fault"},
                                                       {SIGBUS, "SIGBUS", "bus error"},
                                                       {SIGILL, "SIGILL", "illegal instruction"},
                                                       {SIGFPE, "SIGFPE", "arithmetic fault"},
                                                       {SIGABRT, "SIGABRT", "abort"}}};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};

void onFatalSignal(int number, siginfo_t* info, void*)
{
    std::size_t index = 0;
    // Stops at the last entry even without a match, so the index stays within both arrays.
    while (index + 1 < kFatalSignals.size() && kFatalSignals[index].number != number) {
        ++index;
    }
    writeNote(kFatalSignals[index].type, kFatalSignals[index].what);
    // The handler that was there before, or the system's, ends the process:
    // a fault comes again as the instruction runs again; a sent signal is
    // sent once more, delivered as this handler returns.
    sigaction(number, &g_previous[index], nullptr);
    // A positive si_code marks a fault the kernel found, which comes back by itself; kill and
    // raise give 0 or less. SIGABRT is named apart because no faulting instruction would run
    // again.
    if (info == nullptr || info->si_code <= 0 || number == SIGABRT) {
        raise(number);
    }
}

void installHandlers()
{
    // A stack of its own, so that a stack overflow still writes the note.
    static std::unique_ptr<char[]> alternateStack;
    constexpr std::size_t kAlternateStackBytes = 64 * 1024;
    // sigaltstack keeps only the pointer, so a static owner holds the memory after this function
    // returns. The setting applies to the calling thread.
    alternateStack = std::make_unique<char[]>(kAlternateStackBytes);
    stack_t stack{};
    stack.ss_sp = alternateStack.get();
    stack.ss_size = kAlternateStackBytes;
    sigaltstack(&stack, nullptr);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = &onFatalSignal;
        // SA_ONSTACK moves the handler to the alternate stack and SA_SIGINFO passes it the
        // si_code. Without SA_NODEFER the signal stays blocked while its handler runs, so raise()
        // there takes effect only after the return.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kFatalSignals[i].number, &action, &g_previous[i]);
    }
}

#endif

} // namespace

// The whole capacity is reserved now, so append only copies and the handler finds the bytes at a
// fixed address.
CrashLogTail::CrashLogTail() : m_bytes(std::make_unique<char[]>(kCapacity)) {}

CrashLogTail::~CrashLogTail()
{
    // Unregistered before the file is closed and the bytes are freed, or a later crash would read
    // both. A tail registered since then is left in place.
    if (g_tail.load() == this) {
        g_tail.store(nullptr);
    }
    closeHandle(m_file.exchange(-1));
}

bool CrashLogTail::append(std::string_view text)
{
    const std::size_t size = m_size.load(std::memory_order_relaxed);
    // Compared with the room left, which cannot wrap as the size stays within the capacity. With
    // 262,100 of 262,144 bytes held, a text of 44 fits and one of 45 is refused whole.
    if (text.size() > kCapacity - size) {
        return false;
    }
    std::memcpy(m_bytes.get() + size, text.data(), text.size());
    // The bytes first, then their count: the handler writes only whole lines.
    m_size.store(size + text.size(), std::memory_order_release);
    return true;
}

void CrashLogTail::setFile(const QString& path)
{
    // Read again with each file, so a change such as summer time reaches the fatal line from the
    // next file on.
    readUtcOffset();
    // The exchange withdraws the handle before it is closed, so a crash in between finds -1 and
    // not a closed file.
    closeHandle(m_file.exchange(-1));
    if (!path.isEmpty()) {
        m_file.store(openForAppending(path), std::memory_order_release);
    }
}

void CrashLogTail::writeOut() const noexcept
{
    // The count is read once and before the bytes, so the view covers only text that was fully
    // copied. Nothing is cleared, as the handler only reads.
    const std::string_view bytes = held();
    writeAll(file(), bytes.data(), bytes.size());
}

namespace fatalCrashNote {

void install()
{
    // The static's initialiser runs once, even with several threads. A second run would save this
    // file's own handlers as the previous ones, and a crash would lead back to them instead of
    // ending the process.
    static const bool installed = [] {
        readUtcOffset();
        installHandlers();
        return true;
    }();
    (void)installed;
}

void setLogTail(CrashLogTail* tail)
{
    g_tail.store(tail, std::memory_order_release);
}

void setReportFile(const QString& path, const std::string& release, const std::string& environment)
{
    // Withdrawn first: until the last line stores the new handle, a crash writes no event, so the
    // middle part can be replaced.
    closeHandle(g_reportFile.exchange(-1));
    if (path.isEmpty()) {
        return;
    }
    // Escaped here because the JSON library allocates, which the handler must not. Release "1.2"
    // gives ,"level":"fatal","release":"1.2","environment": and so on.
    const std::string middle = R"(,"level":"fatal","release":)" + nlohmann::json(release).dump() + R"(,"environment":)"
                               + nlohmann::json(environment).dump();
    // A text too long for the buffer leaves the report file unset, rather than cutting the JSON in
    // the middle.
    if (middle.size() > g_reportMiddle.size()) {
        return;
    }
    std::memcpy(g_reportMiddle.data(), middle.data(), middle.size());
    g_reportMiddleSize.store(middle.size(), std::memory_order_release);
    QDir().mkpath(QFileInfo(path).absolutePath());
    g_reportFile.store(openForAppending(path), std::memory_order_release);
}

} // namespace fatalCrashNote

} // namespace qrw
