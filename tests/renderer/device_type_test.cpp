/*
 * Checks how OpenCL device type masks are sorted into GPU, CPU or neither, from one table of masks
 * with both expected answers.
 */
#include "device_type.h"

#include <gtest/gtest.h>

namespace qrw::renderer {
namespace {

TEST(DeviceType, gpuByItsBitAndCpuOnlyWithoutIt)
{
    // The type is a bit field, so several bits can be set at once. The GPU bit outranks the CPU
    // bit, and a mask with neither, 0 included, must answer false to both questions.
    const struct {
        cl_device_type type;
        bool gpu;
        bool cpu;
    } cases[] = {
        {CL_DEVICE_TYPE_GPU, true, false},
        {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT, true, false},
        // A simulator reporting every bit (0xF) is a GPU, not a CPU device.
        {CL_DEVICE_TYPE_DEFAULT | CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR, true, false},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU, true, false},
        {CL_DEVICE_TYPE_CPU, false, true},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_DEFAULT, false, true},
        {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_ACCELERATOR, false, true},
        {CL_DEVICE_TYPE_ACCELERATOR, false, false},
        {CL_DEVICE_TYPE_CUSTOM, false, false},
        {0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isGpuDevice(c.type), c.gpu) << "device type " << c.type;
        EXPECT_EQ(isCpuDevice(c.type), c.cpu) << "device type " << c.type;
    }
}

} // namespace
} // namespace qrw::renderer
