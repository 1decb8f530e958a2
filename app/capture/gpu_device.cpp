#include "gpu_device.h"

#include "text_form.h"

#include <functional>

namespace qrw {

namespace {

std::string copyText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

template <typename T>
void combine(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::string GPUDeviceProperties::toString() const
{
    using textForm::value;
    return "GPUDeviceProperties(platformVendor: " + platformVendor + ", platformName: " + platformName
           + ", platformVersion: " + platformVersion + ", deviceVendor: " + deviceVendor
           + ", deviceName: " + deviceName + ", deviceVersion: " + deviceVersion
           + ", computeUnits: " + value(computeUnits) + ", clockFrequency: " + value(clockFrequency)
           + ", globalMemSize: " + value(globalMemSize) + ", maxMemAllocSize: " + value(maxMemAllocSize)
           + ", localMemSize: " + value(localMemSize) + ", maxWorkGroupSize: " + value(maxWorkGroupSize)
           + ", maxImg2DWidth: " + value(maxImg2DWidth) + ", maxImg2DHeight: " + value(maxImg2DHeight)
           + ", maxSamplers: " + value(maxSamplers) + ")";
}

std::string GPUDeviceScore::toString() const
{
    using textForm::real;
    return "GPUDeviceScore(computeUnits: " + real(computeUnits) + ", clockFrequency: " + real(clockFrequency)
           + ", globalMemSize: " + real(globalMemSize) + ", maxMemAllocSize: " + real(maxMemAllocSize)
           + ", localMemSize: " + real(localMemSize) + ", maxWorkGroupSize: " + real(maxWorkGroupSize)
           + ", maxImg2DSize: " + real(maxImg2DSize) + ", maxSamplers: " + real(maxSamplers)
           + ", total: " + real(total) + ")";
}

std::string GpuDevice::toString() const
{
    return properties.deviceVendor + " - " + properties.deviceName;
}

GpuDevice GpuDevice::fromNative(const DeviceInfo& info)
{
    GpuDevice device;
    GPUDeviceProperties& p = device.properties;
    p.platformVendor = copyText(info.platformVendor);
    p.platformName = copyText(info.platformName);
    p.platformVersion = copyText(info.platformVersion);
    p.deviceVendor = copyText(info.deviceVendor);
    p.deviceName = copyText(info.deviceName);
    p.deviceVersion = copyText(info.deviceVersion);
    p.computeUnits = info.computeUnits;
    p.clockFrequency = info.clockFrequency;
    p.globalMemSize = static_cast<std::int64_t>(info.globalMemSize);
    p.maxMemAllocSize = static_cast<std::int64_t>(info.maxMemAllocSize);
    p.localMemSize = static_cast<std::int64_t>(info.localMemSize);
    p.maxWorkGroupSize = static_cast<std::int64_t>(info.maxWorkGroupSize);
    p.maxImg2DWidth = static_cast<std::int64_t>(info.maxImg2DWidth);
    p.maxImg2DHeight = static_cast<std::int64_t>(info.maxImg2DHeight);
    p.maxSamplers = info.maxSamplers;

    GPUDeviceScore& s = device.score;
    s.computeUnits = info.ratios[0];
    s.clockFrequency = info.ratios[1];
    s.globalMemSize = info.ratios[2];
    s.maxMemAllocSize = info.ratios[3];
    s.localMemSize = info.ratios[4];
    s.maxWorkGroupSize = info.ratios[5];
    s.maxImg2DSize = info.ratios[6];
    s.maxSamplers = info.ratios[7];
    s.total = info.score;

    device.index = static_cast<std::int32_t>(info.index);
    return device;
}

std::size_t hashValue(const GpuDevice& device)
{
    std::size_t seed = 0;
    const GPUDeviceProperties& p = device.properties;
    for (const std::string* text : {&p.platformVendor, &p.platformName, &p.platformVersion, &p.deviceVendor,
                                    &p.deviceName, &p.deviceVersion}) {
        combine(seed, *text);
    }
    for (const std::int64_t v : {p.computeUnits, p.clockFrequency, p.globalMemSize, p.maxMemAllocSize, p.localMemSize,
                                 p.maxWorkGroupSize, p.maxImg2DWidth, p.maxImg2DHeight, p.maxSamplers}) {
        combine(seed, v);
    }
    const GPUDeviceScore& s = device.score;
    for (const double v : {s.computeUnits, s.clockFrequency, s.globalMemSize, s.maxMemAllocSize, s.localMemSize,
                           s.maxWorkGroupSize, s.maxImg2DSize, s.maxSamplers, s.total}) {
        combine(seed, v);
    }
    combine(seed, device.index);
    return seed;
}

} // namespace qrw
