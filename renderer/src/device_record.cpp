/*
 * Turns one OpenCL device into a filled DeviceInfo and formats that record as text for the log.
 * create takes the handle first, then reads texts and numeric capacities through DeviceQueries,
 * divides the capacities by the reference values and multiplies seven of the eight ratios into a
 * score. A query that fails does not stop it: a missing text becomes an empty string and a missing
 * number 0. The DeviceInfo only borrows its texts from the record, so its pointers are valid as
 * long as the record lives. report reads the finished record and makes no query.
 */
#include "device_record.h"

#include <fmt/format.h>

#include <cstring>

namespace qrw::renderer {

namespace {

// Scales exactly, as a power of two: 8589934592 bytes print as 8.000.
constexpr double bytesToGiB = 9.313225746154785e-10; // 2^-30

// Gives a terminated heap copy whose address stays put when the owning pointer moves. A missing
// text yields a one-byte empty string, never null, so readers of DeviceInfo need no null check.
std::unique_ptr<char[]> ownedText(const std::optional<std::string>& text)
{
    const std::string value = text.value_or(std::string());
    auto copy = std::make_unique<char[]>(value.size() + 1);
    std::memcpy(copy.get(), value.c_str(), value.size() + 1);
    return copy;
}

} // namespace

std::unique_ptr<DeviceRecord> DeviceRecord::create(DeviceQueries& queries, cl_device_id device, uint32_t index)
{
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<DeviceRecord> record(new DeviceRecord());
    record->m_device = DeviceHandle(queries, device);
    DeviceInfo& info = record->m_info;
    for (size_t i = 0; i < kDeviceReferences.size(); ++i) {
        info.references[i] = kDeviceReferences[i];
    }

    // Without a platform the three platform texts come out empty, while the device's own texts are
    // still read.
    const std::optional<cl_platform_id> platform = queries.devicePlatform(device);
    const auto platformText = [&](cl_platform_info what) {
        return platform ? queries.platformText(*platform, what) : std::nullopt;
    };
    // The order here is the order of the indices below: platform vendor, name, version, then
    // device vendor, name, version. Change both together.
    record->m_texts = {
        ownedText(platformText(CL_PLATFORM_VENDOR)),           ownedText(platformText(CL_PLATFORM_NAME)),
        ownedText(platformText(CL_PLATFORM_VERSION)),          ownedText(queries.deviceText(device, CL_DEVICE_VENDOR)),
        ownedText(queries.deviceText(device, CL_DEVICE_NAME)), ownedText(queries.deviceText(device, CL_DEVICE_VERSION)),
    };
    info.platformVendor = record->m_texts[0].get();
    info.platformName = record->m_texts[1].get();
    info.platformVersion = record->m_texts[2].get();
    info.deviceVendor = record->m_texts[3].get();
    info.deviceName = record->m_texts[4].get();
    info.deviceVersion = record->m_texts[5].get();

    // A failed query counts as 0. For a scored capacity that makes its ratio 0 and with it the
    // whole score.
    const auto number = [&](cl_device_info what) { return queries.deviceNumber(device, what).value_or(0); };
    info.computeUnits = static_cast<uint32_t>(number(CL_DEVICE_MAX_COMPUTE_UNITS));
    info.clockFrequency = static_cast<uint32_t>(number(CL_DEVICE_MAX_CLOCK_FREQUENCY));
    info.globalMemSize = number(CL_DEVICE_GLOBAL_MEM_SIZE);
    info.maxMemAllocSize = number(CL_DEVICE_MAX_MEM_ALLOC_SIZE);
    info.localMemSize = number(CL_DEVICE_LOCAL_MEM_SIZE);
    info.maxWorkGroupSize = number(CL_DEVICE_MAX_WORK_GROUP_SIZE);
    info.maxImg2DWidth = number(CL_DEVICE_IMAGE2D_MAX_WIDTH);
    info.maxImg2DHeight = number(CL_DEVICE_IMAGE2D_MAX_HEIGHT);
    info.maxSamplers = static_cast<uint32_t>(number(CL_DEVICE_MAX_SAMPLERS));

    // Same order as kDeviceReferences, since the loop pairs them by index. Image height is left
    // out: only the width gives ratio 6.
    const std::array<float, 8> capacities = {
        static_cast<float>(info.computeUnits),  static_cast<float>(info.clockFrequency),
        static_cast<float>(info.globalMemSize), static_cast<float>(info.maxMemAllocSize),
        static_cast<float>(info.localMemSize),  static_cast<float>(info.maxWorkGroupSize),
        static_cast<float>(info.maxImg2DWidth), static_cast<float>(info.maxSamplers),
    };
    for (size_t i = 0; i < capacities.size(); ++i) {
        // For example 20 compute units against the reference 40 give 0.5, and 1000 clock units
        // against 2000 give 0.5.
        info.ratios[i] = capacities[i] / kDeviceReferences[i];
    }
    // Local memory (ratio 4) is shown but not scored.
    const float* r = info.ratios;
    // A plain product, so one weak capacity pulls down the whole score: two ratios of 0.5 with the
    // others at 1 score 0.25.
    float score = r[1] * r[0];
    score = score * r[2];
    score = score * r[3];
    score = score * r[5];
    score = score * r[6];
    score = score * r[7];
    // A work group limit under 256 forces the score to 0 whatever the other ratios are; exactly
    // 256 keeps the product, with ratio 5 at 1.
    info.score = info.maxWorkGroupSize < kMinimumWorkGroupSize ? 0.0f : score;
    info.index = index;
    return record;
}

std::string DeviceRecord::report() const
{
    const DeviceInfo& i = m_info;
    // The arguments follow the placeholders by position, and the device name comes before its
    // vendor here, the reverse of the order in m_texts.
    return fmt::format("OpenCL Device:\nPlatform Vendor:\t {}\nPlatform Name:\t\t {}\nPlatform Version:\t {}\n\n"
                       "Device:\t\t\t {}\nVendor:\t\t\t {}\nVersion:\t\t {}\n\n"
                       "Compute Units:\t\t {} [{:.2f}]\nClock Frequency:\t {} [{:.2f}]\n"
                       "Global Memory:\t\t {}B {:.3f}GB  [{:.2f}]\nMax Memory Allocation Size: {}B {:.3f}GB [{:.2f}]\n"
                       "Local Memory:\t\t {} [{:.2f}]\nWG Size:\t\t {} [{:.2f}]\nMax Image 2D Size:\t {}x{} [{:.2f}]\n"
                       "Max Samplers:\t\t {} [{:.2f}]\nScore:\t\t\t {:.3f}\n\n",
                       i.platformVendor, i.platformName, i.platformVersion, i.deviceName, i.deviceVendor,
                       i.deviceVersion, i.computeUnits, i.ratios[0], i.clockFrequency, i.ratios[1], i.globalMemSize,
                       static_cast<double>(i.globalMemSize) * bytesToGiB, i.ratios[2], i.maxMemAllocSize,
                       static_cast<double>(i.maxMemAllocSize) * bytesToGiB, i.ratios[3], i.localMemSize, i.ratios[4],
                       i.maxWorkGroupSize, i.ratios[5], i.maxImg2DWidth, i.maxImg2DHeight, i.ratios[6], i.maxSamplers,
                       i.ratios[7], i.score);
}

} // namespace qrw::renderer
