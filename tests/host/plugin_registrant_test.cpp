/*
 * Checks how a plug-in name becomes a library path and an export name, and how loading fails. The
 * naming tests work on strings alone; the last two touch the disk with relative paths, so they
 * depend on the working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "host/support/qt_test_app.h"
#include "qrw_host/host.h"
#include "qrw_host/plugin_registrant.h"

namespace qrw::host {
namespace {

TEST(PluginRegistrant, DerivesLibraryAndExportFromTheName)
{
    using Naming = PluginRegistrant::Naming;
    EXPECT_EQ(PluginRegistrant::libraryPath("plugins", "pixel_surface", Naming::posix),
              std::filesystem::path("plugins") / "libpixel_surface_plugin.so");
    EXPECT_EQ(PluginRegistrant::libraryPath("plugins", "pixel_surface", Naming::windows),
              std::filesystem::path("plugins") / "pixel_surface_plugin.dll");
    // Only the first letter is raised; the underscore and the letter after it stay as they are.
    EXPECT_EQ(PluginRegistrant::registerExport("pixel_surface"), "Pixel_surfacePluginRegisterWithRegistrar");
    EXPECT_EQ(PluginRegistrant::registerExport("a1"), "A1PluginRegisterWithRegistrar");
}

TEST(PluginRegistrant, RefusesNamesThatCouldLeaveThePluginFolder)
{
    // Covers the empty name, separators, a dot, a capital, a leading digit and a space. Both
    // functions must refuse them, as either may be called without the other.
    for (const char* name : {"", "../evil", "a/b", "a.b", "Pixel", "1a", "a b", "/abs"}) {
        EXPECT_THROW(PluginRegistrant::libraryPath("plugins", name), std::invalid_argument) << name;
        EXPECT_THROW(PluginRegistrant::registerExport(name), std::invalid_argument) << name;
    }
}

// The tests run in the staged installation folder: the name the registrant
// derives on this platform is the file the build made.
TEST(PluginRegistrant, NamesTheStagedPluginOfThisPlatform)
{
    EXPECT_TRUE(std::filesystem::is_regular_file(
        PluginRegistrant::libraryPath(PluginRegistrant::kDefaultFolder, "pixel_surface")));
}

TEST(PluginRegistrant, ReportsAPluginThatDoesNotLoad)
{
    test::testApplication();
    Host host;
    EXPECT_THROW(PluginRegistrant::registerAll(host, {"not_installed"}, "plugins"), std::runtime_error);
    // A library without the export is refused too: the host library itself.
#if defined(_WIN32)
    const char* hostLibrary = "quarvo_host.dll";
#else
    const char* hostLibrary = "libquarvo_host.so";
#endif
    // Makes sure the file is there, so the exception below comes from the missing export and not
    // from a missing file.
    ASSERT_TRUE(std::filesystem::is_regular_file(hostLibrary));
    EXPECT_THROW(host.loadPlugin(hostLibrary, "Not_installedPluginRegisterWithRegistrar"), std::runtime_error);
}

} // namespace
} // namespace qrw::host
