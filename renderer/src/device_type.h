#pragma once

// What the renderer takes a device for, from its CL_DEVICE_TYPE bits. Drivers
// report further bits beside the one that matters (GPU with DEFAULT, or every
// bit at once for a simulator), so each answer asks for bits, never for one
// exact value.

#include <CL/cl.h>

namespace qrw::renderer {

constexpr bool isGpuDevice(cl_device_type type)
{
    return (type & CL_DEVICE_TYPE_GPU) != 0;
}

// A CPU device (PoCL): the CPU bit without the GPU bit. Only such a device is
// listed by the CPU switch, gets the out-of-order transfer queue and runs the
// kernels shaped for a CPU.
constexpr bool isCpuDevice(cl_device_type type)
{
    return (type & CL_DEVICE_TYPE_CPU) != 0 && !isGpuDevice(type);
}

} // namespace qrw::renderer
