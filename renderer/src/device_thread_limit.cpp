#include "device_thread_limit.h"

#if defined(__linux__)
#include <fmt/format.h>

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#elif defined(_WIN32)
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <windows.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#endif

namespace qrw::renderer {

std::optional<unsigned> deviceThreadLimit(unsigned usable, unsigned online, bool setByUser)
{
    if (setByUser || usable == 0 || online == 0 || usable >= online) {
        return std::nullopt;
    }
    return usable;
}

void limitDeviceThreadsToAffinity()
{
#if defined(__linux__)
    constexpr const char* kThreadCountVariable = "POCL_MAX_PTHREAD_COUNT";
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A machine of more processors than a cpu_set_t holds fails here and
    // keeps the driver's own count.
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::optional<unsigned> limit =
        deviceThreadLimit(static_cast<unsigned>(CPU_COUNT(&allowed)), online > 0 ? static_cast<unsigned>(online) : 0,
                          std::getenv(kThreadCountVariable) != nullptr);
    if (limit) {
        // Not overwriting: a value set meanwhile stays.
        ::setenv(kThreadCountVariable, fmt::format("{}", *limit).c_str(), 0);
    }
#elif defined(_WIN32)
    constexpr const char* kThreadCountVariable = "POCL_MAX_PTHREAD_COUNT";
    constexpr const wchar_t* kThreadCountVariableW = L"POCL_MAX_PTHREAD_COUNT";
    DWORD_PTR allowed = 0;
    DWORD_PTR machine = 0;
    // A process whose threads span processor groups answers 0 for both
    // masks, and keeps the driver's own count.
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &machine)) {
        return;
    }
    // The C runtime copies the environment at start: a variable set since
    // through the Win32 call shows only there.
    const auto isSet = [&] {
        return std::getenv(kThreadCountVariable) != nullptr
               || ::GetEnvironmentVariableW(kThreadCountVariableW, nullptr, 0) != 0;
    };
    const std::optional<unsigned> limit =
        deviceThreadLimit(static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(allowed))),
                          static_cast<unsigned>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)), isSet());
    if (limit && !isSet()) {
        // Both copies: getenv reads the C runtime's, a driver DLL may read the process's block.
        // Under Wine the Unix-side PoCL reads the Unix environment, which neither change reaches.
        ::_putenv_s(kThreadCountVariable, fmt::format("{}", *limit).c_str());
        ::SetEnvironmentVariableW(kThreadCountVariableW, fmt::format(L"{}", *limit).c_str());
    }
#endif
}

} // namespace qrw::renderer
