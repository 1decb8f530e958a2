/*
 * Declares a stateless implementation of the query interface, in which failure shows as an empty
 * list or nullopt.
 */
#pragma once

// DeviceQueries answered by the installed OpenCL drivers through the ICD
// loader.

#include "device_queries.h"

namespace qrw::renderer {

class OpenClDeviceQueries final : public DeviceQueries {
public:
    std::vector<cl_platform_id> platforms() override;
    std::vector<cl_device_id> devices(cl_platform_id platform, cl_device_type type) override;
    // Nullopt means the query itself failed, which callers can tell apart from a real answer such
    // as deviceAvailable's false.
    std::optional<cl_device_type> deviceType(cl_device_id device) override;
    std::optional<bool> deviceAvailable(cl_device_id device) override;
    std::optional<cl_platform_id> devicePlatform(cl_device_id device) override;
    std::optional<std::string> platformText(cl_platform_id platform, cl_platform_info what) override;
    std::optional<std::string> deviceText(cl_device_id device, cl_device_info what) override;
    std::optional<uint64_t> deviceNumber(cl_device_id device, cl_device_info what) override;
    // Each retain needs its own release; the class does not track them.
    void retain(cl_device_id device) override;
    void release(cl_device_id device) override;
};

} // namespace qrw::renderer
