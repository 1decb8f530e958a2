/*
 * Copies the renderer's description of a GPU into a value that owns its strings, and gives that
 * value its texts and its hash. fromNative fills the properties, the score and the index; toString
 * and hashValue only read them.
 */
#include "gpu_device.h"

#include "text_form.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <fmt/format.h>

namespace qrw {

namespace {

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
std::string copyText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

std::string GPUDeviceProperties::toString() const
{
    // Arguments fill the placeholders by position, so a new field needs its label and its argument
    // at the same place in both lists.
    return fmt::format("GPUDeviceProperties(platformVendor: {}, platformName: {}, platformVersion: {}, "
                       "deviceVendor: {}, deviceName: {}, deviceVersion: {}, computeUnits: {}, clockFrequency: {}, "
                       "globalMemSize: {}, maxMemAllocSize: {}, localMemSize: {}, maxWorkGroupSize: {}, "
                       "maxImg2DWidth: {}, maxImg2DHeight: {}, maxSamplers: {})",
                       platformVendor, platformName, platformVersion, deviceVendor, deviceName, deviceVersion,
                       computeUnits, clockFrequency, globalMemSize, maxMemAllocSize, localMemSize, maxWorkGroupSize,
                       maxImg2DWidth, maxImg2DHeight, maxSamplers);
}

std::string GPUDeviceScore::toString() const
{
    using textForm::real;
    return fmt::format("GPUDeviceScore(computeUnits: {}, clockFrequency: {}, globalMemSize: {}, maxMemAllocSize: {}, "
                       "localMemSize: {}, maxWorkGroupSize: {}, maxImg2DSize: {}, maxSamplers: {}, total: {})",
                       real(computeUnits), real(clockFrequency), real(globalMemSize), real(maxMemAllocSize),
                       real(localMemSize), real(maxWorkGroupSize), real(maxImg2DSize), real(maxSamplers), real(total));
}

std::string GpuDevice::toString() const
{
    return fmt::format("{} - {}", properties.deviceVendor, properties.deviceName);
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

    // The ratios are matched to fields by position alone: a change of order on either side would
    // still compile and put values under the wrong names. Slot 6 is a single ratio for the image
    // size, while the properties keep width and height apart.
    GPUDeviceScore& s = device.score;
    s.computeUnits = info.ratios[0];
    s.clockFrequency = info.ratios[1];
    s.globalMemSize = info.ratios[2];
    s.maxMemAllocSize = info.ratios[3];
    s.localMemSize = info.ratios[4];
    s.maxWorkGroupSize = info.ratios[5];
    s.maxImg2DSize = info.ratios[6];
    s.maxSamplers = info.ratios[7];
    // The total is taken over as the renderer gives it, not summed from the ratios here.
    s.total = info.score;

    // The index passes through 32 bits before it widens into the 64-bit field, so a value whose
    // low 32 bits are all ones becomes -1.
    device.index = static_cast<std::int32_t>(info.index);
    return device;
}

// Covers the same fields that operator== compares, so equal devices hash alike, as unordered
// containers require. A field that is hashed but not compared would break that; one compared but
// not hashed would only add collisions. Each of the three steps passes its result on as the seed
// of the next.
std::size_t hashValue(const GpuDevice& device)
{
    const GPUDeviceProperties& p = device.properties;
    // The views let Qt hash the characters in place, without copying the strings.
    const std::size_t texts = qHashMulti(0, QByteArrayView(p.platformVendor), QByteArrayView(p.platformName),
                                         QByteArrayView(p.platformVersion), QByteArrayView(p.deviceVendor),
                                         QByteArrayView(p.deviceName), QByteArrayView(p.deviceVersion));
    const std::size_t sizes =
        qHashMulti(texts, p.computeUnits, p.clockFrequency, p.globalMemSize, p.maxMemAllocSize, p.localMemSize,
                   p.maxWorkGroupSize, p.maxImg2DWidth, p.maxImg2DHeight, p.maxSamplers);
    const GPUDeviceScore& s = device.score;
    return qHashMulti(sizes, s.computeUnits, s.clockFrequency, s.globalMemSize, s.maxMemAllocSize, s.localMemSize,
                      s.maxWorkGroupSize, s.maxImg2DSize, s.maxSamplers, s.total, device.index);
}

} // namespace qrw
