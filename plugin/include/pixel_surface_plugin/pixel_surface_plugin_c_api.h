#pragma once

// The plug-in's one export; the host's registrant calls it at start-up.

#include "qrw_host_api/plugin_api.h"

#if defined(_WIN32)
#define PIXEL_SURFACE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define PIXEL_SURFACE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

PIXEL_SURFACE_PLUGIN_EXPORT void Pixel_surfacePluginRegisterWithRegistrar(QrwPluginRegistrarRef registrar);

#ifdef __cplusplus
} // extern "C"
#endif
