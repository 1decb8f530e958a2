#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>

#include <psapi.h>
#else
#include <unistd.h>

#include <fstream>
#endif

namespace qrw::test {

// The process's resident memory in bytes: its resident pages on Linux, its
// working set on Windows.
inline std::size_t residentBytes()
{
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return counters.WorkingSetSize;
#else
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// The process's resident memory, in MiB.
inline double residentMiB()
{
    return static_cast<double>(residentBytes()) / (1024.0 * 1024.0);
}

} // namespace qrw::test
