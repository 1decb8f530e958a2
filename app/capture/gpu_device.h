#pragma once

#include <qrw_renderer_opencl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrw {

// One GPU as the application lists it, copied out of the renderer's
// DeviceInfo so it outlives the renderer's device list. Immutable values.
struct GPUDeviceProperties {
    std::string platformVendor;
    std::string platformName;
    std::string platformVersion;
    std::string deviceVendor;
    std::string deviceName;
    std::string deviceVersion;
    std::int64_t computeUnits = 0;
    std::int64_t clockFrequency = 0;
    std::int64_t globalMemSize = 0;
    std::int64_t maxMemAllocSize = 0;
    std::int64_t localMemSize = 0;
    std::int64_t maxWorkGroupSize = 0;
    std::int64_t maxImg2DWidth = 0;
    std::int64_t maxImg2DHeight = 0;
    std::int64_t maxSamplers = 0;

    bool operator==(const GPUDeviceProperties&) const = default;
    std::string toString() const;
};

// The renderer's ratios against its reference device, and their total.
struct GPUDeviceScore {
    double computeUnits = 0;
    double clockFrequency = 0;
    double globalMemSize = 0;
    double maxMemAllocSize = 0;
    double localMemSize = 0;
    double maxWorkGroupSize = 0;
    double maxImg2DSize = 0;
    double maxSamplers = 0;
    double total = 0;

    bool operator==(const GPUDeviceScore&) const = default;
    std::string toString() const;
};

struct GpuDevice {
    GPUDeviceProperties properties;
    GPUDeviceScore score;
    // The device's position in the renderer's list: what SelectDevice takes.
    std::int64_t index = 0;

    bool operator==(const GpuDevice&) const = default;
    // deviceVendor " - " deviceName.
    std::string toString() const;

    static GpuDevice fromNative(const DeviceInfo& info);
};

std::size_t hashValue(const GpuDevice& device);

} // namespace qrw

template <>
struct std::hash<qrw::GpuDevice> {
    std::size_t operator()(const qrw::GpuDevice& device) const { return qrw::hashValue(device); }
};
