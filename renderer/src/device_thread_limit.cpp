#include "device_thread_limit.h"

#if defined(__linux__)
#include <fmt/format.h>

#include <sched.h>
#include <unistd.h>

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
#endif
}

} // namespace qrw::renderer
