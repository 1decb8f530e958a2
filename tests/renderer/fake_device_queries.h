/*
 * Answers device queries from a tree of plain structs handed over at construction. A handle is
 * never dereferenced: it encodes the platform and device index as a number, which platformIndex()
 * and find() decode to reach the struct holding the answer. Callers must therefore pass only
 * handles that this class made, as the decoded indices are not range-checked. After construction
 * the tree stays as given, and only the reference counts change.
 */
#pragma once

// Describes OpenCL platforms and devices for the device manager without a
// driver. Handles are distinct fake values; retains and releases are counted
// so a test can see that every reference taken is given back.

#include "device_queries.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrw::renderer::testing {

inline constexpr uint64_t gib = uint64_t{1} << 30;

struct FakeDevice {
    std::string name = "Reference GPU";
    cl_device_type type = CL_DEVICE_TYPE_GPU;
    bool available = true;
    // Affects deviceType() alone: devices() still filters by the type, so such a device is listed
    // although its type cannot be read.
    bool typeQueryFails = false;
    std::string vendor = "Vendor";
    std::string version = "OpenCL 3.0";
    // The reference capacities: score 1.0.
    uint64_t computeUnits = 40;
    uint64_t clockFrequency = 2000;
    uint64_t globalMemSize = 8 * gib;
    uint64_t maxMemAllocSize = 16 * gib;
    uint64_t localMemSize = 48 * 1024;
    uint64_t maxWorkGroupSize = 256;
    uint64_t maxImg2DWidth = 8192;
    uint64_t maxImg2DHeight = 8192;
    uint64_t maxSamplers = 16;
};

struct FakePlatform {
    std::vector<FakeDevice> devices;
    std::string vendor = "Platform Vendor";
    std::string name = "Platform";
    std::string version = "OpenCL 3.0 Fake";
};

class FakeDeviceQueries final : public DeviceQueries {
public:
    explicit FakeDeviceQueries(std::vector<FakePlatform> platforms) : m_platforms(std::move(platforms)) {}

    // Counting from 1 keeps the handle of platform 0 from being null: platform 0 is 0x1000,
    // platform 1 is 0x2000.
    static cl_platform_id platformHandle(size_t p) { return reinterpret_cast<cl_platform_id>(0x1000 * (p + 1)); }
    static cl_device_id deviceHandle(size_t p, size_t d)
    {
        // Device 2 of platform 1 is 0x2000 + 0x30 = 0x2030. The device part must stay below
        // 0x1000, which allows 255 devices a platform; one more would take the value of the next
        // platform's handle.
        return reinterpret_cast<cl_device_id>(0x1000 * (p + 1) + 0x10 * (d + 1));
    }

    std::vector<cl_platform_id> platforms() override
    {
        std::vector<cl_platform_id> ids;
        for (size_t p = 0; p < m_platforms.size(); ++p) {
            ids.push_back(platformHandle(p));
        }
        return ids;
    }

    // Like a driver: every device with any bit of `type` set.
    std::vector<cl_device_id> devices(cl_platform_id platform, cl_device_type type) override
    {
        std::vector<cl_device_id> ids;
        const size_t p = platformIndex(platform);
        for (size_t d = 0; d < m_platforms[p].devices.size(); ++d) {
            // One shared bit is enough, so a device typed both CPU and GPU is listed for either
            // request.
            if ((m_platforms[p].devices[d].type & type) != 0) {
                ids.push_back(deviceHandle(p, d));
            }
        }
        return ids;
    }

    std::optional<cl_device_type> deviceType(cl_device_id device) override
    {
        const FakeDevice& d = find(device);
        return d.typeQueryFails ? std::nullopt : std::optional<cl_device_type>(d.type);
    }
    std::optional<bool> deviceAvailable(cl_device_id device) override { return find(device).available; }
    std::optional<cl_platform_id> devicePlatform(cl_device_id device) override
    {
        // The division drops the device part: 0x2030 / 0x1000 - 1 is 1, the platform at 0x2000.
        return platformHandle(reinterpret_cast<uintptr_t>(device) / 0x1000 - 1);
    }
    std::optional<std::string> platformText(cl_platform_id platform, cl_platform_info what) override
    {
        const FakePlatform& p = m_platforms[platformIndex(platform)];
        switch (what) {
        case CL_PLATFORM_VENDOR:
            return p.vendor;
        case CL_PLATFORM_NAME:
            return p.name;
        case CL_PLATFORM_VERSION:
            return p.version;
        default:
            // A key without a field here reads as a query that got no answer; deviceText() and
            // deviceNumber() do the same.
            return std::nullopt;
        }
    }
    std::optional<std::string> deviceText(cl_device_id device, cl_device_info what) override
    {
        const FakeDevice& d = find(device);
        switch (what) {
        case CL_DEVICE_NAME:
            return d.name;
        case CL_DEVICE_VENDOR:
            return d.vendor;
        case CL_DEVICE_VERSION:
            return d.version;
        default:
            return std::nullopt;
        }
    }
    std::optional<uint64_t> deviceNumber(cl_device_id device, cl_device_info what) override
    {
        const FakeDevice& d = find(device);
        switch (what) {
        case CL_DEVICE_MAX_COMPUTE_UNITS:
            return d.computeUnits;
        case CL_DEVICE_MAX_CLOCK_FREQUENCY:
            return d.clockFrequency;
        case CL_DEVICE_GLOBAL_MEM_SIZE:
            return d.globalMemSize;
        case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
            return d.maxMemAllocSize;
        case CL_DEVICE_LOCAL_MEM_SIZE:
            return d.localMemSize;
        case CL_DEVICE_MAX_WORK_GROUP_SIZE:
            return d.maxWorkGroupSize;
        case CL_DEVICE_IMAGE2D_MAX_WIDTH:
            return d.maxImg2DWidth;
        case CL_DEVICE_IMAGE2D_MAX_HEIGHT:
            return d.maxImg2DHeight;
        case CL_DEVICE_MAX_SAMPLERS:
            return d.maxSamplers;
        default:
            return std::nullopt;
        }
    }

    void retain(cl_device_id device) override { ++m_references[device]; }
    // A device not seen before starts at 0, so a release without a retain leaves -1 instead of
    // going unnoticed.
    void release(cl_device_id device) override { --m_references[device]; }

    // References taken and not yet given back, over all devices.
    int outstandingReferences() const
    {
        // This is a sum over signed counts: 0 when retains and releases balance, negative when
        // more was released than retained.
        int total = 0;
        for (const auto& [device, count] : m_references) {
            total += count;
        }
        return total;
    }

private:
    size_t platformIndex(cl_platform_id platform) const { return reinterpret_cast<uintptr_t>(platform) / 0x1000 - 1; }
    const FakeDevice& find(cl_device_id device) const
    {
        const auto value = reinterpret_cast<uintptr_t>(device);
        // Reverses deviceHandle(): 0x2030 gives platform 0x2030 / 0x1000 - 1 = 1 and device 0x30 /
        // 0x10 - 1 = 2. A bare platform handle has no device part and must not be passed here.
        return m_platforms[value / 0x1000 - 1].devices[(value % 0x1000) / 0x10 - 1];
    }

    std::vector<FakePlatform> m_platforms;
    std::map<cl_device_id, int> m_references;
};

} // namespace qrw::renderer::testing
