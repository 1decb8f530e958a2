#include <gtest/gtest.h>

#include <stdexcept>

#include "host/support/qt_test_app.h"
#include "qrw_host/host.h"
#include "qrw_host/plugin_registrant.h"

namespace qrw::host {
namespace {

TEST(PluginRegistrant, DerivesLibraryAndExportFromTheName)
{
    EXPECT_EQ(PluginRegistrant::libraryPath("plugins", "pixel_surface"), "plugins/libpixel_surface_plugin.so");
    EXPECT_EQ(PluginRegistrant::registerExport("pixel_surface"), "Pixel_surfacePluginRegisterWithRegistrar");
    EXPECT_EQ(PluginRegistrant::registerExport("a1"), "A1PluginRegisterWithRegistrar");
}

TEST(PluginRegistrant, RefusesNamesThatCouldLeaveThePluginFolder)
{
    for (const char* name : {"", "../evil", "a/b", "a.b", "Pixel", "1a", "a b", "/abs"}) {
        EXPECT_THROW(PluginRegistrant::libraryPath("plugins", name), std::invalid_argument) << name;
        EXPECT_THROW(PluginRegistrant::registerExport(name), std::invalid_argument) << name;
    }
}

TEST(PluginRegistrant, ReportsAPluginThatDoesNotLoad)
{
    test::testApplication();
    Host host;
    EXPECT_THROW(PluginRegistrant::registerAll(host, {"not_installed"}, "plugins"), std::runtime_error);
    // A library without the export is refused too: the host library itself.
    EXPECT_THROW(host.loadPlugin("libquarvo_host.so", "Not_installedPluginRegisterWithRegistrar"), std::runtime_error);
}

} // namespace
} // namespace qrw::host
