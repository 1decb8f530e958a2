/*
 * Answers questions about platforms and devices by calling the OpenCL C interface directly. Lists
 * and texts take two calls, one for the size and one for the content; values of a known size take
 * one. Failures carry no error code: lists come back empty and single values as nullopt. Nothing
 * is cached, so a repeated question reaches OpenCL again. platforms() has to come before the
 * process's other OpenCL calls, because it sets the thread limit that the drivers read while
 * loading.
 */
#include "opencl_device_queries.h"

#include "device_thread_limit.h"

#include <algorithm>
#include <cstring>

namespace qrw::renderer {

namespace {

// Texts come back with their terminator counted; keep the characters only.
std::string trimmedText(std::vector<char>& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return std::string(bytes.begin(), end);
}

// A text property through `query(size, value, sizeReturned)`, which wraps
// one clGet*Info call: its size first, then the characters.
template <typename Query>
std::optional<std::string> queriedText(Query query)
{
    size_t size = 0;
    if (query(0, nullptr, &size) != CL_SUCCESS) {
        return std::nullopt;
    }
    // One byte more than reported, preset to zero, so the buffer ends in a terminator even if the
    // driver counts none.
    std::vector<char> bytes(size + 1, '\0');
    if (query(size, bytes.data(), nullptr) != CL_SUCCESS) {
        return std::nullopt;
    }
    return trimmedText(bytes);
}

} // namespace

std::vector<cl_platform_id> OpenClDeviceQueries::platforms()
{
    // The first OpenCL call loads the drivers, which read their settings then.
    limitDeviceThreadsToAffinity();
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) {
        return {};
    }
    std::vector<cl_platform_id> ids(count);
    if (clGetPlatformIDs(count, ids.data(), &count) != CL_SUCCESS) {
        return {};
    }
    // The second call writes count again; cutting the list to it keeps null ids off the end if
    // fewer platforms were returned.
    ids.resize(count);
    return ids;
}

std::vector<cl_device_id> OpenClDeviceQueries::devices(cl_platform_id platform, cl_device_type type)
{
    cl_uint count = 0;
    // A platform without a device of this type reports CL_DEVICE_NOT_FOUND, which ends here as an
    // empty list like other failures.
    if (clGetDeviceIDs(platform, type, 0, nullptr, &count) != CL_SUCCESS || count == 0) {
        return {};
    }
    std::vector<cl_device_id> ids(count);
    if (clGetDeviceIDs(platform, type, count, ids.data(), &count) != CL_SUCCESS) {
        return {};
    }
    ids.resize(count);
    return ids;
}

std::optional<cl_device_type> OpenClDeviceQueries::deviceType(cl_device_id device)
{
    cl_device_type type = 0;
    if (clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) != CL_SUCCESS) {
        return std::nullopt;
    }
    return type;
}

std::optional<bool> OpenClDeviceQueries::deviceAvailable(cl_device_id device)
{
    // cl_bool is a 32-bit integer, so a C++ bool would be too small to receive it.
    cl_bool available = CL_FALSE;
    if (clGetDeviceInfo(device, CL_DEVICE_AVAILABLE, sizeof(available), &available, nullptr) != CL_SUCCESS) {
        return std::nullopt;
    }
    return available != CL_FALSE;
}

std::optional<cl_platform_id> OpenClDeviceQueries::devicePlatform(cl_device_id device)
{
    cl_platform_id platform = nullptr;
    if (clGetDeviceInfo(device, CL_DEVICE_PLATFORM, sizeof(platform), &platform, nullptr) != CL_SUCCESS) {
        return std::nullopt;
    }
    return platform;
}

std::optional<std::string> OpenClDeviceQueries::platformText(cl_platform_id platform, cl_platform_info what)
{
    return queriedText([&](size_t size, void* value, size_t* sizeReturned) {
        return clGetPlatformInfo(platform, what, size, value, sizeReturned);
    });
}

std::optional<std::string> OpenClDeviceQueries::deviceText(cl_device_id device, cl_device_info what)
{
    return queriedText([&](size_t size, void* value, size_t* sizeReturned) {
        return clGetDeviceInfo(device, what, size, value, sizeReturned);
    });
}

// Reads a numeric property of any width up to 8 bytes by asking for its size first, so a cl_uint
// and a cl_ulong both work. Larger values, such as long texts or arrays, give nullopt.
std::optional<uint64_t> OpenClDeviceQueries::deviceNumber(cl_device_id device, cl_device_info what)
{
    size_t size = 0;
    if (clGetDeviceInfo(device, what, 0, nullptr, &size) != CL_SUCCESS || size == 0 || size > sizeof(uint64_t)) {
        return std::nullopt;
    }
    unsigned char bytes[sizeof(uint64_t)] = {};
    if (clGetDeviceInfo(device, what, size, bytes, nullptr) != CL_SUCCESS) {
        return std::nullopt;
    }
    // Little-endian: the low bytes of a u64 hold a narrower value.
    uint64_t value = 0;
    // The bytes beyond the value are still zero: a cl_uint of 8 arrives as 08 00 00 00, and the
    // four zero bytes after it make a 64-bit 8.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Counts matter for sub-devices only; for root devices OpenCL leaves this call and clReleaseDevice
// without effect.
void OpenClDeviceQueries::retain(cl_device_id device)
{
    clRetainDevice(device);
}

void OpenClDeviceQueries::release(cl_device_id device)
{
    clReleaseDevice(device);
}

} // namespace qrw::renderer
