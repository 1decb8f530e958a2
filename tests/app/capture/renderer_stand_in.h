#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#if defined(QRW_STAND_IN_BUILDING)
#define QRW_STAND_IN_API __declspec(dllexport)
#else
#define QRW_STAND_IN_API __declspec(dllimport)
#endif
#else
#define QRW_STAND_IN_API __attribute__((visibility("default")))
#endif

// The recording renderer's own exports, for the tests that load it.
extern "C" {
// Forgets the calls; instances whose bit is set answer every call with 2.
QRW_STAND_IN_API void standInReset(std::uint32_t failingInstances);
QRW_STAND_IN_API std::size_t standInCallCount();
QRW_STAND_IN_API const char* standInCall(std::size_t index);
}
