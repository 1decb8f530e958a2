#pragma once

// What the host library offers the program and its tests. A Windows DLL
// exports only what is marked (exporting everything would re-export the
// compiler's static run-time too), and its users must import it.
#if defined(_WIN32)
#if defined(QRW_HOST_BUILDING)
#define QRW_HOST_EXPORT __declspec(dllexport)
#else
#define QRW_HOST_EXPORT __declspec(dllimport)
#endif
#else
#define QRW_HOST_EXPORT __attribute__((visibility("default")))
#endif
