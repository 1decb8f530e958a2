#include "qrw_native/thread_name.h"

#if defined(__linux__)
#include <pthread.h>
#endif

#include <cstring>

namespace qrw {

namespace {

// Linux refuses a longer name outright rather than cutting it.
constexpr std::size_t kMaxNameBytes = 15;

} // namespace

void setThreadName(const char* name)
{
#if defined(__linux__)
    char cut[kMaxNameBytes + 1] = {};
    std::strncpy(cut, name, kMaxNameBytes);
    pthread_setname_np(pthread_self(), cut);
#else
    (void)name;
#endif
}

std::string threadName()
{
#if defined(__linux__)
    char name[kMaxNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) {
        return name;
    }
#endif
    return {};
}

} // namespace qrw
