/*
 * C entry point that registers the plugin with the host; it ignores a null registrar and reports a
 * std::exception on stderr instead of letting it cross the C boundary.
 */
#include <cstdio>
#include <exception>

#include "pixel_surface_plugin.h"
#include "pixel_surface_plugin/pixel_surface_plugin_c_api.h"

extern "C" void Pixel_surfacePluginRegisterWithRegistrar(QrwPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    try {
        qrw::pixel_surface::Pixel_surfacePlugin::registerWithRegistrar(
            qrw::host::PluginRegistrar::forHandle(registrar));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pixel_surface: registration failed: %s\n", e.what());
    }
}
