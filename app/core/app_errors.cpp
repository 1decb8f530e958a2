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
#include <string_view>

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
namespace {

std::string hexText(std::uintptr_t value)
{
    char hex[2 * sizeof(std::uintptr_t)];
    const auto end = std::to_chars(hex, hex + sizeof hex, value, 16).ptr;
    return "0x" + std::string(hex, end);
}

// "Qt6Core.dll+0x229b41": the module and the offset in it. Naming the
// function needs the debug information, which an installation does not
// carry, and a bare address means nothing once the module is placed
// elsewhere on the next start; the build's own files resolve the offset.
std::string frameText(void* frame)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(frame), &module)) {
        return hexText(reinterpret_cast<std::uintptr_t>(frame));
    }
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    std::wstring_view name(path.data(), length);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), text.data(), bytes, nullptr, nullptr);
    return text + "+"
           + hexText(reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(module));
}

} // namespace

std::string captureStackTrace(int skipFrames)
{
    std::array<void*, kMaxFrames> frames{};
    const int count = static_cast<int>(::CaptureStackBackTrace(static_cast<DWORD>(skipFrames),
                                                               static_cast<DWORD>(kMaxFrames), frames.data(), nullptr));
    std::string trace;
    // A null frame ends the stack (under Wine, garbage may follow it).
    for (int i = 0; i < count && frames[i] != nullptr; ++i) {
        trace += "#" + std::to_string(i) + " " + frameText(frames[i]) + "\n";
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
