// The waveform counting of a frame so wide that one output column's band
// holds more pixels than a 16-bit bin: the kernel counts it in stretches of
// rows, and every count must still equal the reference's. About 1 GB of
// frame and buffers, so the default run leaves it out (label slow).

#include "renderer/image_compare.h"
#include "renderer/kernel_harness.h"
#include "renderer/kernel_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qrw::reference {
namespace {

TEST(WaveformKernels, aColumnWiderThanSixteenBitBinsCountsEveryPixel)
{
    KernelHarness* harness = KernelHarness::shared();
    if (!harness)
        GTEST_SKIP() << KernelHarness::why();
    // 258 to 259 frame columns per output column: 256 rows of one code pass
    // 65,535 in every column; 300 rows make a second, shorter band.
    const std::uint32_t w = 150000, h = 300;
    Bytes rgba(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::size_t x = (i / 4) % w;
        rgba[i] = x < w / 2 ? 200 : 20; // two codes, so the bins of one column differ
        rgba[i + 1] = 90;
        rgba[i + 2] = 40;
        rgba[i + 3] = 255;
    }
    const Converted frame = convert(PixelFormat::rgba8888, rgba, w, h, 2);
    rgba = Bytes();
    const WaveformAccumulators cpu = accumulateWaveforms(frame, w, h, {});
    const WaveformAccumulators gpu = harness->accumulateWaveforms(frame, w, h, {});
    EXPECT_GT(*std::max_element(cpu.rgb.begin(), cpu.rgb.end()), 65535u);
    EXPECT_TRUE(agrees(cpu.rgb, gpu.rgb, {kWaveformW, 3}, 0));
    EXPECT_TRUE(agrees(cpu.yuv, gpu.yuv, {kWaveformW, 3}, 0));
}

} // namespace
} // namespace qrw::reference
