#include <gtest/gtest.h>

#include <string>

#include "platform_version.h"

namespace qrw::pixel_surface {
namespace {

TEST(PlatformVersion, NamesWindowsByTheSystemsVersionTest)
{
    const struct {
        WindowsVersion system;
        const char* expected;
    } cases[] = {
        {{10, 0, 0}, "Windows 10+"}, {{11, 0, 0}, "Windows 10+"}, {{6, 3, 0}, "Windows 8"}, // 8.1 is past 6.2
        {{6, 2, 0}, "Windows 8"},    {{7, 0, 0}, "Windows 8"}, // a higher major decides alone
        {{6, 1, 1}, "Windows 7"},    {{6, 1, 0}, "Windows 7"},    {{6, 0, 2}, "Windows "},  {{5, 9, 9}, "Windows "},
    };
    for (const auto& c : cases) {
        const auto text =
            windowsPlatformVersion([&](const WindowsVersion& wanted) { return isAtLeast(c.system, wanted); });
        EXPECT_EQ(text, c.expected) << c.system.major << "." << c.system.minor << " sp" << c.system.servicePackMajor;
    }
}

// On Windows the version test answers as Windows 8 unless the program's
// manifest names Windows 10; the test programs carry the application's
// manifest and run on Windows 10 or later (CI: Wine set to Windows 10).
TEST(PlatformVersion, NamesThisSystem)
{
    const std::string text = platformVersion();
#if defined(_WIN32)
    EXPECT_EQ(text, "Windows 10+");
#else
    EXPECT_EQ(text.rfind("Linux ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Linux ").size()) << "the kernel release follows";
#endif
}

} // namespace
} // namespace qrw::pixel_surface
