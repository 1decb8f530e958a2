/*
 * Works out how many items a kernel's group may hold: the decision is a pure function of three
 * numbers, and a thin wrapper fetches them from the driver.
 */
#include "kernel_group_size.h"

#include <algorithm>

namespace qrw::renderer {

size_t kernelGroupItemsFrom(const std::array<size_t, 3>& compiled, std::optional<size_t> workGroupSize,
                            size_t deviceItems)
{
    // Multiplies the declared extents: (1, 256, 1) gives 256. An undeclared size is all zeros, so
    // the product is 0 and the next rule applies.
    size_t required = 1;
    for (size_t extent : compiled) {
        required *= extent;
    }
    if (required != 0) {
        return std::min(required, deviceItems);
    }
    return workGroupSize ? std::min(*workGroupSize, deviceItems) : deviceItems;
}

size_t kernelGroupItems(cl_kernel kernel, cl_device_id device, size_t deviceItems)
{
    std::array<size_t, 3> compiled{};
    if (clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_COMPILE_WORK_GROUP_SIZE, sizeof(compiled), compiled.data(),
                                 nullptr)
        != CL_SUCCESS) {
        // Clears whatever a failed query may have written, so the kernel counts as declaring no
        // size.
        compiled.fill(0);
    }
    std::optional<size_t> workGroupSize;
    size_t answer = 0;
    if (clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(answer), &answer, nullptr)
        == CL_SUCCESS) {
        workGroupSize = answer;
    }
    return kernelGroupItemsFrom(compiled, workGroupSize, deviceItems);
}

} // namespace qrw::renderer
