#pragma once

// Command queues on every OpenCL platform. clCreateCommandQueueWithProperties
// exists only from OpenCL 2.0 on: an ICD loader asked for it on a 1.x
// platform may lack it or never return, so the platform's version chooses
// the entry point and both make the same queue.

#include "opencl_version.h"

#include <CL/cl.h>

#include <optional>

namespace qrw::renderer {

enum class QueueEntryPoint {
    openCl1, // clCreateCommandQueue
    openCl2, // clCreateCommandQueueWithProperties
};

// From 2.0 on the 2.0 call; below it, or when the version is unknown, the 1.x
// call, which every platform still has.
QueueEntryPoint queueEntryPointFor(std::optional<OpenClVersion> platformVersion);

// The version of the platform the device belongs to, or nullopt when a query
// fails or its text cannot be read.
std::optional<OpenClVersion> platformVersionOf(cl_device_id device);

// A queue with `properties` through `entry`; null with `error` set on failure.
// Where the OpenCL loader lacks the 2.0 call (older loaders, Wine's), the 1.x
// call makes it.
cl_command_queue createCommandQueue(cl_context context, cl_device_id device, cl_command_queue_properties properties,
                                    QueueEntryPoint entry, cl_int* error);

} // namespace qrw::renderer
