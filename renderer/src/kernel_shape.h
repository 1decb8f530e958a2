#pragma once

// Which of the kernel source's two shapes a device builds: the CPU shape
// (few busy items with long private loops, fastest on PoCL) or the GPU shape
// (an item per pixel, local histograms). Header-only, so the kernel test
// harness builds the very shape the renderer would.

#include "device_type.h"

#include <CL/cl.h>

#include <cstring>

namespace qrw::renderer {

enum class KernelShape { cpu, gpu };

// The environment variable that forces a shape on any device: "gpu" or "cpu".
inline constexpr char kernelShapeVariable[] = "QRW_RENDERER_KERNEL_SHAPE";

// The shape for a device of `type`: the CPU shape only for a CPU device,
// unless `forced` (the variable's value, or null) names a shape. Any other value of `forced` is ignored.
inline KernelShape kernelShapeFor(cl_device_type type, const char* forced)
{
    if (forced != nullptr && std::strcmp(forced, "gpu") == 0) {
        return KernelShape::gpu;
    }
    if (forced != nullptr && std::strcmp(forced, "cpu") == 0) {
        return KernelShape::cpu;
    }
    return isCpuDevice(type) ? KernelShape::cpu : KernelShape::gpu;
}

// The program build options of a shape.
inline const char* kernelBuildOptions(KernelShape shape)
{
    return shape == KernelShape::gpu ? "-DQRW_KERNEL_SHAPE_GPU" : "";
}

} // namespace qrw::renderer
