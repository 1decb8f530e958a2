// The library on a machine without any OpenCL platform (the ICD loader is
// pointed at an empty vendor folder): device-free exports still work, the
// per-instance exports answer "no device selected".

#include "qrw_renderer_opencl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set before main: the ICD loader reads it when OpenCL is first called.
// Only the Linux loader (ocl-icd) reads it; Windows' loader finds its
// drivers in the registry, which a test cannot empty.
#if defined(_WIN32)
constexpr bool kVendorsHideable = false;
const bool vendorsHidden = false;
#else
constexpr bool kVendorsHideable = true;
const bool vendorsHidden = ::setenv("OCL_ICD_VENDORS", "/nonexistent/qrw-no-opencl-vendors", 1) == 0;
#endif

TEST(WithoutDevices, deviceFreeExportsNeverEnumerate)
{
    ASSERT_TRUE(vendorsHidden || !kVendorsHideable);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(FormatSupported(qrw_rocl_pixfmt_nv12));
    const std::vector<uint8_t> src(4 * 4 * 4, 200);
    std::vector<uint8_t> dst(2 * 2 * 4, 0);
    EXPECT_EQ(RenderThumbnail(src.data(), FrameSize{4, 4}, dst.data(), FrameSize{2, 2}, qrw_rocl_pixfmt_rgba_8888, 0),
              qrw_rocl_res_ok);
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 200));
    setUseLogQueue(true, false);
    EXPECT_FALSE(waitForAnyLogEntry(0));
    FreeDevicePointerList(DevicePointerList{nullptr, 0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the device manager was not made";
}

TEST(WithoutDevices, nothingIsSelectedAndInstancesAnswer4)
{
    if (!kVendorsHideable) {
        GTEST_SKIP() << "the Windows OpenCL loader finds its drivers in the registry, which a test cannot empty";
    }
    ::testing::internal::CaptureStdout();
    const DevicePointerList list = GetCLDevices();
    const std::string enumeration = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(list.count, 0u);
    FreeDevicePointerList(list);
    EXPECT_EQ(enumeration, std::string("[STDOUT] [error] No suitable device found for rendering.\n")
                               + "[STDOUT] [error] No suitable device found for rendering.\n");
    EXPECT_EQ(GetSelectedDevice(), nullptr);
    EXPECT_EQ(SelectDevice(0), qrw_rocl_res_device_not_found);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ToggleLUT(7, true), qrw_rocl_res_no_device_selected);
    EXPECT_EQ(UpdateLUTIntensity(0, 0.5f), qrw_rocl_res_no_device_selected);
    const DstPointers dst{};
    EXPECT_EQ(RenderPipeline(0, nullptr, FrameSize{0, 0}, 0, dst, 0, MaskParams{}, PeakingParams{}, ZebraParams{}),
              qrw_rocl_res_no_device_selected);
    EXPECT_EQ(SetFalseColorMap(1, nullptr, 0), qrw_rocl_res_no_device_selected);
    EXPECT_EQ(UpdateLUT(1, nullptr, 0), qrw_rocl_res_no_device_selected);
    EXPECT_EQ(GetPixelData(1, 0, 0, nullptr, nullptr), qrw_rocl_res_no_device_selected);
    const std::string calls = ::testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        expected += "[STDOUT] [error] No device selected\n";
    }
    EXPECT_EQ(calls, expected);
}

} // namespace
