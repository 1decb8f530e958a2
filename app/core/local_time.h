#pragma once

// The calendar time of a moment in the system's zone, from any thread
// (localtime_r, or localtime_s on Windows).

#include <ctime>

namespace qrw {

inline std::tm localTimeOf(std::time_t value)
{
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &value);
#else
    localtime_r(&value, &local);
#endif
    return local;
}

} // namespace qrw
