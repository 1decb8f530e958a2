// clCreateCommandQueue is deprecated from 2.0 on but is the only queue call a
// 1.x platform has.
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS

#include "command_queue.h"

#include "opencl_device_queries.h"
#include "opencl_entry_point.h"

namespace qrw::renderer {

QueueEntryPoint queueEntryPointFor(std::optional<OpenClVersion> platformVersion)
{
    // Only the major number counts: 1.2 gives openCl1, while 2.0 and 3.0 give openCl2. An empty
    // optional stops at the first test, so the version is never read from nothing.
    return platformVersion && platformVersion->major >= 2 ? QueueEntryPoint::openCl2 : QueueEntryPoint::openCl1;
}

std::optional<OpenClVersion> platformVersionOf(cl_device_id device)
{
    OpenClDeviceQueries queries;
    const std::optional<cl_platform_id> platform = queries.devicePlatform(device);
    if (!platform) {
        return std::nullopt;
    }
    const std::optional<std::string> text = queries.platformText(*platform, CL_PLATFORM_VERSION);
    return text ? parseOpenClVersion(*text) : std::nullopt;
}

namespace {

using QueueWithPropertiesCall = cl_command_queue(CL_API_CALL*)(cl_context, cl_device_id, const cl_queue_properties*,
                                                               cl_int*);

QueueWithPropertiesCall queueWithPropertiesCall()
{
    // Looked up once, on the first call, and kept for the process; a null result is kept too, so a
    // loader without the call is not asked again.
    static const auto call =
        reinterpret_cast<QueueWithPropertiesCall>(openClEntryPoint("clCreateCommandQueueWithProperties"));
    return call;
}

} // namespace

cl_command_queue createCommandQueue(cl_context context, cl_device_id device, cl_command_queue_properties properties,
                                    QueueEntryPoint entry, cl_int* error)
{
    if (entry == QueueEntryPoint::openCl2) {
        if (const QueueWithPropertiesCall call = queueWithPropertiesCall()) {
            // The 2.0 call takes key and value pairs ended by 0, so the whole bit field goes in as
            // the one value of CL_QUEUE_PROPERTIES.
            const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, properties, 0};
            return call(context, device, list, error);
        }
    }
    // Also reached for openCl2 when the lookup gave null. A 2.0 call that fails returns above with
    // its own error and is not retried here.
    return clCreateCommandQueue(context, device, properties, error);
}

} // namespace qrw::renderer
