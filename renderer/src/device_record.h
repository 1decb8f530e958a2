#pragma once

// One enumerated device: its retained handle and the DeviceInfo record that
// GetCLDevices and GetSelectedDevice point callers to. A record never moves
// after enumeration and owns the six texts its DeviceInfo points to.

#include "device_handle.h"
#include "qrw_renderer_opencl.h"

#include <array>
#include <memory>
#include <string>

namespace qrw::renderer {

// Reference capacities a score is measured against, in ratio order.
inline constexpr std::array<float, 8> kDeviceReferences = {
    40.0f, 2000.0f, 8589934592.0f, 17179869184.0f, 49152.0f, 256.0f, 8192.0f, 16.0f,
};
inline constexpr uint64_t kMinimumWorkGroupSize = 256;

class DeviceRecord {
public:
    static std::unique_ptr<DeviceRecord> create(DeviceQueries& queries, cl_device_id device, uint32_t index);

    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    const DeviceHandle& device() const { return m_device; }
    const DeviceInfo& info() const { return m_info; }

    // The multi-line report logged for each kept device.
    std::string report() const;

private:
    DeviceRecord() = default;

    DeviceHandle m_device;
    DeviceInfo m_info{};
    std::array<std::unique_ptr<char[]>, 6> m_texts;
};

} // namespace qrw::renderer
