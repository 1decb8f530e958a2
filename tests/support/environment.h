#pragma once

// Sets and clears the process's environment variables on POSIX and Windows
// alike (Windows has no setenv; an empty _putenv_s value removes one).

#include <cstdlib>

namespace qrw::test {

inline bool setEnvironment(const char* name, const char* value)
{
#if defined(_WIN32)
    return ::_putenv_s(name, value) == 0;
#else
    return ::setenv(name, value, 1) == 0;
#endif
}

inline bool unsetEnvironment(const char* name)
{
#if defined(_WIN32)
    return ::_putenv_s(name, "") == 0;
#else
    return ::unsetenv(name) == 0;
#endif
}

} // namespace qrw::test
