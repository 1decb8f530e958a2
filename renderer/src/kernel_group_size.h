#pragma once

// The most work items a group of a kernel runs with on a device. A kernel
// that declares reqd_work_group_size runs with exactly that group, so its
// CL_KERNEL_COMPILE_WORK_GROUP_SIZE decides; only a kernel without one goes
// by CL_KERNEL_WORK_GROUP_SIZE. Mesa 22.3's rusticl answers its SIMD width
// (32) to the latter for every kernel, while it runs a kernel declared for
// (1, 256) in such groups and counts exactly.

#include <CL/cl.h>

#include <array>
#include <cstddef>
#include <optional>

namespace qrw::renderer {

// `compiled`: CL_KERNEL_COMPILE_WORK_GROUP_SIZE (all 0 when the kernel
// declares none); `workGroupSize`: CL_KERNEL_WORK_GROUP_SIZE, nullopt when
// unread; `deviceItems`: CL_DEVICE_MAX_WORK_GROUP_SIZE. Never above the device.
size_t kernelGroupItemsFrom(const std::array<size_t, 3>& compiled, std::optional<size_t> workGroupSize,
                            size_t deviceItems);

// The same from the driver's answers; a query that fails adds nothing.
size_t kernelGroupItems(cl_kernel kernel, cl_device_id device, size_t deviceItems);

} // namespace qrw::renderer
