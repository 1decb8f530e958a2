#pragma once

// The OpenCL queries the device manager makes, behind one interface, so the
// manager's rules (what is kept, how it is numbered, scored, reported and
// selected) can be checked against described platforms and devices. Handles
// are the raw OpenCL ones; a fake may use any distinct non-null values.

#include <CL/cl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrw::renderer {

class DeviceQueries {
public:
    virtual ~DeviceQueries() = default;

    // Every platform, in driver order; empty when the query fails.
    virtual std::vector<cl_platform_id> platforms() = 0;
    // The platform's devices of `type`; empty when the query fails.
    virtual std::vector<cl_device_id> devices(cl_platform_id platform, cl_device_type type) = 0;

    virtual std::optional<cl_device_type> deviceType(cl_device_id device) = 0;
    virtual std::optional<bool> deviceAvailable(cl_device_id device) = 0;
    virtual std::optional<cl_platform_id> devicePlatform(cl_device_id device) = 0;
    virtual std::optional<std::string> platformText(cl_platform_id platform, cl_platform_info what) = 0;
    virtual std::optional<std::string> deviceText(cl_device_id device, cl_device_info what) = 0;
    // A numeric capacity of any width (cl_uint, cl_ulong, size_t); nullopt
    // when the query fails.
    virtual std::optional<uint64_t> deviceNumber(cl_device_id device, cl_device_info what) = 0;

    virtual void retain(cl_device_id device) = 0;
    virtual void release(cl_device_id device) = 0;
};

} // namespace qrw::renderer
