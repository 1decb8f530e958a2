#include "app_errors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cxxabi.h>
#include <execinfo.h>
#endif

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace qrw {

namespace {

constexpr int kMaxFrames = 64;

#if !defined(_WIN32)
// backtrace_symbols gives "file(mangled+0x1f) [0x...]": show the name
// demangled. A frame it has no name for ("file(+0x1f)", the program's own
// functions, which it does not export) says nothing a reader can use: none.
std::optional<std::string> demangleFrame(const char* frame)
{
    std::string text(frame);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return std::nullopt;
    }
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    if (status != 0 || !name) {
        return text;
    }
    return text.substr(0, open + 1) + name.get() + text.substr(plus);
}

#endif

} // namespace

#if defined(_WIN32)
// Addresses only: naming them needs the debug information, which an
// installation does not carry.
std::string captureStackTrace(int skipFrames)
{
    std::array<void*, kMaxFrames> frames{};
    const int count = static_cast<int>(::CaptureStackBackTrace(static_cast<DWORD>(skipFrames),
                                                               static_cast<DWORD>(kMaxFrames), frames.data(), nullptr));
    std::string trace;
    for (int i = 0; i < count; ++i) {
        char hex[2 * sizeof(std::uintptr_t)];
        const auto end = std::to_chars(hex, hex + sizeof hex, reinterpret_cast<std::uintptr_t>(frames[i]), 16).ptr;
        trace += "#" + std::to_string(i) + " 0x" + std::string(hex, end) + "\n";
    }
    return trace;
}
#else
std::string captureStackTrace(int skipFrames)
{
    std::array<void*, kMaxFrames> frames{};
    const int count = backtrace(frames.data(), kMaxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), count), &std::free);
    std::string trace;
    if (!symbols) {
        return trace;
    }
    int shown = 0;
    for (int i = skipFrames; i < count; ++i) {
        if (const std::optional<std::string> frame = demangleFrame(symbols.get()[i])) {
            trace += "#" + std::to_string(shown++) + " " + *frame + "\n";
        }
    }
    return trace;
}

#endif

} // namespace qrw
