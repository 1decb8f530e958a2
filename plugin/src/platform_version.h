#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qrw::pixel_surface {

// A Windows version as the system's version test sees it.
struct WindowsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t servicePackMajor = 0;
};

// The system's version test: major, then minor, then service-pack major, each
// greater than or equal, where a higher major (or minor) decides on its own.
bool isAtLeast(const WindowsVersion& actual, const WindowsVersion& wanted);

// "Windows " and then "10+" (10.0 or later), "8" (6.2), "7" (6.1) or nothing.
std::string windowsPlatformVersion(const std::function<bool(const WindowsVersion&)>& atLeast);

// The answer of "getPlatformVersion" on this system: the Windows text above,
// or on Linux "Linux " and the kernel release.
std::string platformVersion();

} // namespace qrw::pixel_surface
