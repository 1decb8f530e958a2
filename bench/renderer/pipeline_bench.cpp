// RenderPipeline on moving UYVY colour bars: the live case (picture, false
// colour, luma, RGB and parade waveforms, vectorscope) and all ten images.
// The stages_ cases render the live case with the stage clock on and report,
// as counters, the median milliseconds each stage took after the one it
// waits for (the kernels run one after the other on the kernel queue; the
// upload, clears, copy and read-backs on the transfer queue). The upload and
// the clears wait for nothing, so theirs count from the render's start: on
// a CPU device the transfer queue runs out of order and the clears run
// beside the upload. The staged_ cases render the live case through staging
// memory, as on a discrete GPU, whatever the device is.
// Run from stage/: the kernel source is read from bin/.

#include "moving_bars.h"

#include "device_manager.h"
#include "in_place_alignment.h"
#include "qrw_renderer_opencl.h"
#include "render_images.h"
#include "render_stage_clock.h"
#include "renderer/renderer_instance_probe.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr std::uint32_t frameCount = 8;

struct FreeAligned {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

// Image memory as the application's buffer pool hands it out: on the
// in-place alignment, so a CPU device draws into it without a copy.
class AlignedBytes {
public:
    explicit AlignedBytes(std::size_t bytes)
        : m_bytes(
            static_cast<std::uint8_t*>(std::aligned_alloc(qrw::inPlaceAlignment, qrw::inPlaceAllocationBytes(bytes))))
    {
        if (m_bytes == nullptr)
            throw std::bad_alloc();
        std::memset(m_bytes.get(), 0, bytes);
    }
    std::uint8_t* data() { return m_bytes.get(); }

private:
    std::unique_ptr<std::uint8_t[], FreeAligned> m_bytes;
};

enum class Wanted { live, everything, liveStages };

void renderPipeline(benchmark::State& state, std::uint32_t w, std::uint32_t h, Wanted wanted)
{
    if (GetSelectedDevice() == nullptr) {
        state.SkipWithError("no OpenCL device selected (QRW_RENDERER_ACCEPT_CPU=1 for a CPU device)");
        return;
    }
    // The frames as the NDI runtime hands them over: off the base alignment,
    // so their upload is copied.
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        frames.push_back(qrw::bench::movingBarsUyvy(w, h, f));
    }
    // The live case's images: picture, false colour, luma, RGB and parade waveforms, vectorscope.
    const auto live = [](const qrw::RenderImage& image) {
        using qrw::RenderImageKind;
        using qrw::WaveformImage;
        switch (image.kind) {
        case RenderImageKind::picture:
        case RenderImageKind::falseColor:
            return true;
        case RenderImageKind::waveform:
            return image.waveform == WaveformImage::luma || image.waveform == WaveformImage::rgbOverlaid
                   || image.waveform == WaveformImage::rgbParade;
        case RenderImageKind::squareScope:
            return image.squareScope == qrw::SquareScopeImage::vector;
        }
        return false;
    };
    std::vector<AlignedBytes> images;
    DstPointers dst{};
    for (const qrw::RenderImage& image : qrw::renderImages) {
        if (wanted == Wanted::everything || live(image)) {
            images.emplace_back(static_cast<std::size_t>(image.bytes(w, h)));
            dst.*image.member = images.back().data();
        }
    }
    using qrw::renderer::RenderStage;
    std::mutex stagesMutex;
    std::vector<qrw::renderer::RenderStageTimes> stages;
    if (wanted == Wanted::liveStages) {
        qrw::renderer::setRenderStageObserver([&](const qrw::renderer::RenderStageTimes& done) {
            std::lock_guard lock(stagesMutex);
            stages.push_back(done);
        });
    }
    const FalseColorEntry stops[] = {
        {0.0f, {80, 39, 81, 255}}, {50.0f, {98, 185, 70, 255}}, {100.0f, {255, 0, 0, 255}}};
    SetFalseColorMap(0, stops, 3);
    // Processor time of the whole process (the device's threads included):
    // the work a render costs, which waits on a loaded machine do not inflate.
    const auto processCpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
               + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double cpuFrom = processCpuMs();
    std::uint32_t f = 0;
    for (auto _ : state) {
        const std::uint32_t result = RenderPipeline(0, frames[f % frameCount].data(), {w, h}, qrw_rocl_pixfmt_uyvy_422,
                                                    dst, 0, MaskParams{}, PeakingParams{}, ZebraParams{});
        if (result != 0) {
            state.SkipWithError("RenderPipeline failed");
            return;
        }
        benchmark::DoNotOptimize(dst.img_rgba);
        ++f;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuFrom) / static_cast<double>(state.iterations());
    if (wanted != Wanted::liveStages) {
        return;
    }
    qrw::renderer::setRenderStageObserver({});
    const auto stageMedian = [&](auto spanOf) {
        std::vector<double> values;
        for (const auto& done : stages) {
            values.push_back(spanOf(done));
        }
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const auto at = [](const qrw::renderer::RenderStageTimes& done, RenderStage stage) {
        return done[static_cast<std::size_t>(stage)];
    };
    const auto after = [&](RenderStage stage, RenderStage previous) {
        return stageMedian([&](const auto& done) { return at(done, stage) - at(done, previous); });
    };
    state.counters["upload_ms"] = stageMedian([&](const auto& done) { return at(done, RenderStage::upload); });
    state.counters["clear_ms"] = stageMedian([&](const auto& done) { return at(done, RenderStage::clear); });
    state.counters["convert_ms"] = after(RenderStage::convert, RenderStage::upload);
    // A CPU device copies the picture only under a look: no copy, 0 ms.
    state.counters["copy_ms"] = stageMedian([&](const auto& done) {
        return at(done, RenderStage::copy) > 0.0 ? at(done, RenderStage::copy) - at(done, RenderStage::convert) : 0.0;
    });
    state.counters["false_color_ms"] = after(RenderStage::falseColor, RenderStage::convert);
    state.counters["wf_accumulate_ms"] = after(RenderStage::waveformAccumulate, RenderStage::falseColor);
    state.counters["wf_images_ms"] = after(RenderStage::waveformImages, RenderStage::waveformAccumulate);
    state.counters["scope_accumulate_ms"] = after(RenderStage::scopeAccumulate, RenderStage::waveformImages);
    state.counters["scope_images_ms"] = after(RenderStage::scopeImages, RenderStage::scopeAccumulate);
    state.counters["read_back_tail_ms"] = after(RenderStage::finished, RenderStage::scopeImages);
    state.counters["total_ms"] = stageMedian([&](const auto& done) { return at(done, RenderStage::finished); });
    // The fastest tenth: on a shared machine the least disturbed renders.
    std::vector<double> totals;
    for (const auto& done : stages) {
        totals.push_back(at(done, RenderStage::finished));
    }
    std::sort(totals.begin(), totals.end());
    state.counters["total_p10_ms"] = totals.empty() ? 0.0 : totals[totals.size() / 10];
}

// The live case on instance 0 with the staged bus forced for its run.
void renderPipelineStaged(benchmark::State& state, std::uint32_t w, std::uint32_t h)
{
    using qrw::renderer::HostBus;
    const auto in = qrw::renderer::DeviceManager::instance().getRenderer(0).instance;
    if (in == nullptr) {
        state.SkipWithError("no renderer instance");
        return;
    }
    HostBus& bus = qrw::renderer::probe(*in).m_hostBus;
    const HostBus kept = bus;
    bus = HostBus::staged;
    renderPipeline(state, w, h, Wanted::live);
    bus = kept;
}

void configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(renderPipeline, live_1080p, 1920, 1080, Wanted::live)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, all_1080p, 1920, 1080, Wanted::everything)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, live_2160p, 3840, 2160, Wanted::live)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, all_2160p, 3840, 2160, Wanted::everything)->Apply(configure);
BENCHMARK_CAPTURE(renderPipelineStaged, staged_live_1080p, 1920, 1080)->Apply(configure);
BENCHMARK_CAPTURE(renderPipelineStaged, staged_live_2160p, 3840, 2160)->Apply(configure);
BENCHMARK_CAPTURE(renderPipeline, stages_1080p, 1920, 1080, Wanted::liveStages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(renderPipeline, stages_2160p, 3840, 2160, Wanted::liveStages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace
