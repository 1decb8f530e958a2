#pragma once

// The calendar time of a moment in the system's zone, from any thread
// (localtime_r, or localtime_s on Windows).

#include <ctime>

namespace qrw {

inline std::tm localTimeOf(std::time_t value)
{
    std::tm local{};
#if defined(_WIN32)
    // localtime_s refuses moments before 1970. 400 Gregorian years are
    // 146,097 days, whole weeks, so the calendar and a zone's rules repeat
    // as many centuries later.
    constexpr std::time_t kFourCenturies = std::time_t{146'097} * 86'400;
    std::time_t centuries = 0;
    if (value < 0) {
        centuries = (-(value + 1)) / kFourCenturies + 1;
        value += centuries * kFourCenturies;
    }
    localtime_s(&local, &value);
    local.tm_year -= static_cast<int>(centuries * 400);
#else
    localtime_r(&value, &local);
#endif
    return local;
}

} // namespace qrw
