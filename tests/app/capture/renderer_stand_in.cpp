// A renderer library that only records the calls the application makes,
// answers with a chosen result per instance, and selects no real device.
#include "renderer_stand_in.h"

#include <qrw_renderer_opencl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One list for both instances, so the order of calls across them can be checked.
std::vector<std::string> g_calls;
std::uint32_t g_failingInstances = 0;

// Bit n of the mask belongs to instance n. With a mask of 2, instance 0 answers 0 and instance 1
// answers 2.
std::uint32_t answer(std::uint8_t rendererId)
{
    return (g_failingInstances >> rendererId) & 1u ? 2u : 0u;
}

// %g drops trailing zeros, so -9 is written "-9" and 99.5 "99.5", as the tests spell them.
std::string real(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

extern "C" {

QRW_STAND_IN_API void standInReset(std::uint32_t failingInstances)
{
    g_calls.clear();
    g_failingInstances = failingInstances;
}

QRW_STAND_IN_API std::size_t standInCallCount()
{
    return g_calls.size();
}

// The pointer belongs to the list: copy the text before the next recorded call or reset. An index
// past the end gives an empty string.
QRW_STAND_IN_API const char* standInCall(std::size_t index)
{
    return index < g_calls.size() ? g_calls[index].c_str() : "";
}

QRW_RENDERER_API DevicePointerList GetCLDevices(void)
{
    return {nullptr, 0};
}

QRW_RENDERER_API void FreeDevicePointerList(DevicePointerList) {}

QRW_RENDERER_API void setLogCallbacks(qrw_log_callback8_fn, qrw_log_callback16_fn) {}

QRW_RENDERER_API uint32_t SelectDevice(uint64_t index)
{
    // Succeeds whatever the mask says, since a selection names no instance.
    g_calls.push_back("SelectDevice(" + std::to_string(index) + ")");
    return 0;
}

QRW_RENDERER_API uint32_t SetFalseColorMap(uint8_t rendererId, const FalseColorEntry* entries, uint32_t count)
{
    // Records only the values, not the colours. Values -9 and 99.5 give "SetFalseColorMap(0, -9
    // 99.5)", and no entries give "SetFalseColorMap(0,)".
    std::string call = "SetFalseColorMap(" + std::to_string(rendererId) + ",";
    for (uint32_t i = 0; i < count; ++i) {
        call += " " + real(entries[i].value);
    }
    g_calls.push_back(call + ")");
    // As the renderer: no table can be made for no entries.
    return count == 0 ? 2u : answer(rendererId);
}

QRW_RENDERER_API uint32_t ToggleLUT(uint8_t rendererId, bool enabled)
{
    g_calls.push_back("ToggleLUT(" + std::to_string(rendererId) + ", " + (enabled ? "on" : "off") + ")");
    return answer(rendererId);
}

QRW_RENDERER_API uint32_t UpdateLUTIntensity(uint8_t rendererId, float intensity)
{
    g_calls.push_back("UpdateLUTIntensity(" + std::to_string(rendererId) + ", " + real(intensity) + ")");
    return answer(rendererId);
}

} // extern "C"
