// RenderPipeline on moving UYVY colour bars: the live case (picture, false
// colour, luma, RGB and parade waveforms, vectorscope) and all ten images.
// Run from stage/: the kernel source is read from bin/.

#include "moving_bars.h"

#include "qrw_renderer_opencl.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr std::size_t waveformBytes = 580 * 256 * 4;
constexpr std::size_t scopeBytes = 256 * 256 * 4;
constexpr std::uint32_t frameCount = 8;

enum class Wanted { live, everything };

void renderPipeline(benchmark::State& state, std::uint32_t w, std::uint32_t h, Wanted wanted) {
    if (GetSelectedDevice() == nullptr) {
        state.SkipWithError("no OpenCL device selected (QRW_RENDERER_ACCEPT_CPU=1 for a CPU device)");
        return;
    }
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        frames.push_back(quarvo::bench::movingBarsUyvy(w, h, f));
    }
    std::vector<std::uint8_t> picture(std::size_t{w} * h * 4), falseColor(std::size_t{w} * h * 4);
    std::array<std::vector<std::uint8_t>, 5> waveforms;
    std::array<std::vector<std::uint8_t>, 3> scopes;
    for (auto& b : waveforms) b.resize(waveformBytes);
    for (auto& b : scopes) b.resize(scopeBytes);
    DstPointers dst{picture.data(), falseColor.data(), waveforms[0].data(), waveforms[1].data(),
                    waveforms[2].data(), nullptr, nullptr, scopes[0].data(), nullptr, nullptr};
    if (wanted == Wanted::everything) {
        dst.wf_rgb_blacks = waveforms[3].data();
        dst.wf_yuv_parade = waveforms[4].data();
        dst.sc_chroma = scopes[1].data();
        dst.sc_diamond = scopes[2].data();
    }
    const FalseColorEntry stops[] = {{0.0f, {80, 39, 81, 255}}, {50.0f, {98, 185, 70, 255}}, {100.0f, {255, 0, 0, 255}}};
    SetFalseColorMap(0, stops, 3);
    std::uint32_t f = 0;
    for (auto _ : state) {
        const std::uint32_t result = RenderPipeline(0, frames[f % frameCount].data(), {w, h}, qrw_rocl_pixfmt_uyvy_422,
                                                    dst, 0, MaskParams{}, PeakingParams{}, ZebraParams{});
        if (result != 0) {
            state.SkipWithError("RenderPipeline failed");
            return;
        }
        benchmark::DoNotOptimize(picture.data());
        ++f;
    }
    state.SetItemsProcessed(state.iterations());
}

void configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(renderPipeline, live_1080p, 1920, 1080, Wanted::live)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, all_1080p, 1920, 1080, Wanted::everything)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, live_2160p, 3840, 2160, Wanted::live)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, all_2160p, 3840, 2160, Wanted::everything)->Apply(configure);

} // namespace
