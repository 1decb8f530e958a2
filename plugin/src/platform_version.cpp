/*
 * Builds the text that names the running system. On Windows the release is found by probing
 * thresholds from newest to oldest through a callback, which the real system test fills in;
 * elsewhere uname supplies the kernel release.
 */
#include "platform_version.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace qrw::pixel_surface {

bool isAtLeast(const WindowsVersion& actual, const WindowsVersion& wanted)
{
    // A differing major settles it: 10.0 against 6.2 is true although minor 0 is below 2.
    if (actual.major != wanted.major)
        return actual.major > wanted.major;
    if (actual.minor != wanted.minor)
        return actual.minor > wanted.minor;
    return actual.servicePackMajor >= wanted.servicePackMajor;
}

std::string windowsPlatformVersion(const std::function<bool(const WindowsVersion&)>& atLeast)
{
    std::string text = "Windows ";
    // Newest first, since 10.0 would also pass the 6.2 and 6.1 tests; 6.3 fails here, passes 6.2
    // and yields "8".
    if (atLeast(WindowsVersion{10, 0, 0})) {
        text += "10+";
    } else if (atLeast(WindowsVersion{6, 2, 0})) {
        text += "8";
    } else if (atLeast(WindowsVersion{6, 1, 0})) {
        // Below 6.1 nothing is appended, and the text keeps its trailing space.
        text += "7";
    }
    return text;
}

#if defined(_WIN32)
namespace {

bool systemIsAtLeast(const WindowsVersion& wanted)
{
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = wanted.major;
    info.dwMinorVersion = wanted.minor;
    info.wServicePackMajor = static_cast<WORD>(wanted.servicePackMajor);
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

} // namespace

std::string platformVersion()
{
    return windowsPlatformVersion(systemIsAtLeast);
}
#else
std::string platformVersion()
{
    utsname name{};
    if (::uname(&name) != 0)
        return "Linux ";
    return std::string("Linux ") + name.release;
}
#endif

} // namespace qrw::pixel_surface
