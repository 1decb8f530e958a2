// CPU thumbnail speed: the stills browser's 160 x 90 thumbnails and the
// full-size conversion of a still for export, from a 1920 x 1080 UYVY frame.

#include "qrw_renderer_opencl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t frameWidth = 1920;
constexpr uint32_t frameHeight = 1080;

// The generator's fixed seed gives every run the same bytes to convert. UYVY takes two bytes per
// pixel, so the frame is 1920 * 1080 * 2 = 4,147,200 bytes.
std::vector<uint8_t> seededUyvyFrame()
{
    std::vector<uint8_t> frame(static_cast<size_t>(frameWidth) * frameHeight * 2);
    std::mt19937 random(1);
    for (uint8_t& byte : frame) {
        // The remainder is 0 to 223, so each byte lands in 16 to 239 and the cast loses nothing.
        byte = static_cast<uint8_t>(16 + random() % 224);
    }
    return frame;
}

void renderThumbnailUyvy1080(benchmark::State& state)
{
    const auto dstW = static_cast<uint32_t>(state.range(0));
    const auto dstH = static_cast<uint32_t>(state.range(1));
    const std::vector<uint8_t> frame = seededUyvyFrame();
    // Four bytes per output pixel, allocated once so that the loop times only the conversion.
    std::vector<uint8_t> rgba(static_cast<size_t>(dstW) * dstH * 4);
    for (auto _ : state) {
        const uint32_t result = RenderThumbnail(frame.data(), FrameSize{frameWidth, frameHeight}, rgba.data(),
                                                FrameSize{dstW, dstH}, qrw_rocl_pixfmt_uyvy_422, 0);
        if (result != qrw_rocl_res_ok) {
            state.SkipWithError("RenderThumbnail failed");
            break;
        }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    // Items are output pixels, 14,400 per iteration at 160 x 90, so the rates of both sizes can be
    // compared.
    state.SetItemsProcessed(state.iterations() * dstW * dstH);
}

BENCHMARK(renderThumbnailUyvy1080)
    ->Args({160, 90})
    ->Args({1920, 1080})
    ->ArgNames({"dstW", "dstH"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
