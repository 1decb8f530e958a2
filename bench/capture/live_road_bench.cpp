#include "native_buffer.h"
#include "ndi_service.h"
#include "texture_registry.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "quarvo_live_road_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs one source through the worker, the renderer and the slot hand-over
// for QRW_BENCH_SECONDS (60 by default) and reports frames per second, the
// renderer's median latency, the UI thread's median time per frame and the
// growth of resident memory after the first five seconds.
void liveRoad(benchmark::State& state, const std::string& sourceName)
{
    application();
    const char* secondsText = std::getenv("QRW_BENCH_SECONDS");
    const auto seconds = std::chrono::seconds(secondsText != nullptr ? std::atoi(secondsText) : 60);
    qrw::NdiService service(qrw::NdiLibrary::instance());
    // The renderer's own time per frame, measured around the call on the worker.
    auto renderTimes = std::make_shared<std::vector<double>>();
    auto renderMutex = std::make_shared<std::mutex>();
    qrw::CaptureApi api = qrw::CaptureApi::live(qrw::NdiLibrary::instance());
    auto preRenderTimes = std::make_shared<std::vector<double>>();
    auto captureEnd = std::make_shared<Clock::time_point>();
    auto betweenTimes = std::make_shared<std::vector<double>>();
    auto renderEnd = std::make_shared<Clock::time_point>();
    api.renderLive = [inner = api.renderLive, renderTimes, preRenderTimes, captureEnd, renderEnd,
                      renderMutex](auto... args) {
        const auto began = Clock::now();
        {
            std::lock_guard lock(*renderMutex);
            preRenderTimes->push_back(std::chrono::duration<double, std::milli>(began - *captureEnd).count());
        }
        const qrw_rocl_result_e result = inner(args...);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        std::lock_guard lock(*renderMutex);
        renderTimes->push_back(ms);
        *renderEnd = Clock::now();
        return result;
    };
    // The capture's time, waiting for the frame included, and the worker's
    // own time between a render's end and the next capture.
    auto captureTimes = std::make_shared<std::vector<double>>();
    api.captureVideo = [inner = api.captureVideo, captureTimes, betweenTimes, renderEnd, captureEnd,
                       renderMutex](auto... args) {
        const auto began = Clock::now();
        if (*renderEnd != Clock::time_point{}) {
            std::lock_guard lock(*renderMutex);
            betweenTimes->push_back(std::chrono::duration<double, std::milli>(began - *renderEnd).count());
            *renderEnd = Clock::time_point{};
        }
        const std::uint32_t type = inner(args...);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        std::lock_guard lock(*renderMutex);
        if (type == NDIlib_frame_type_video) {
            captureTimes->push_back(ms);
            *captureEnd = Clock::now();
        }
        return type;
    };
    service.setCaptureApi(api);
    // The plug-in's textures, copied by the host's raster thread.
    auto hostEngine = std::make_unique<qrw::host::Host>();
    qrw::host::PluginRegistrant::registerAll(*hostEngine, {"pixel_surface"});
    auto messenger = std::make_unique<qrw::host::BinaryMessenger>(hostEngine->messenger());
    auto channel = std::make_unique<qrw::host::MethodChannel>(*messenger, "pixel_surface");
    std::optional<bool> registered;
    qrw::TextureRegistry::registerAll(
        *channel, hostEngine.get(), [&registered](bool allNew) { registered = allNew; },
        [&registered](const std::string&) { registered = false; });
    while (!registered) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    qrw::TextureRegistry& registry = *qrw::TextureRegistry::instance();
    std::vector<double> uiMs;
    service.setSlotUpdate([&registry](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
        registry.updateFrame(slot, buffer, w, h);
    });
    service.setSearchTime(3000ms);
    bool searched = false;
    service.updateSources({}, [&searched] { searched = true; });
    while (!searched) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < service.sources().size(); ++i) {
        if (service.sources()[i].name().find(sourceName) != std::string::npos) {
            index = i;
        }
    }
    if (!index) {
        state.SkipWithError("source not found");
        return;
    }
    for (auto _ : state) {
        std::vector<double> latencyMs;
        long rssAfterWarmUp = 0;
        long rssEnd = 0;
        int frames = 0;
        Clock::time_point handleStart;
        qrw::VideoRenderState render;
        render.scopeTypes = {qrw::ScopeTypes::luma, qrw::ScopeTypes::rgbParade};
        const auto start = Clock::now();
        int countedFrames = 0;
        Clock::time_point countedFrom;
        service.startVideoWorker(service.sourceAt(*index), [&](const qrw::LiveFrame& frame) {
            ++frames;
            latencyMs.push_back(static_cast<double>(frame.latency.count()) / 1000.0);
            if (Clock::now() - start > 5s) {
                if (countedFrames == 0) {
                    countedFrom = Clock::now();
                    rssAfterWarmUp = residentKb();
                }
                ++countedFrames;
            }
        }, render);
        while (Clock::now() - start < seconds) {
            handleStart = Clock::now();
            const int before = frames;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (frames != before) {
                uiMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - handleStart).count()
                               / (frames - before));
            } else {
                std::this_thread::sleep_for(200us);
            }
        }
        rssEnd = residentKb();
        const double counted = std::chrono::duration<double>(Clock::now() - countedFrom).count();
        bool stopped = false;
        service.stopVideoWorker([&stopped] { stopped = true; });
        while (!stopped) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.counters["fps"] = countedFrames / counted;
        state.counters["latency_median_ms"] = median(latencyMs);
        {
            std::lock_guard lock(*renderMutex);
            state.counters["render_median_ms"] = median(*renderTimes);
            double sum = 0;
            for (const double ms : *renderTimes) {
                sum += ms;
            }
            state.counters["render_mean_ms"] = renderTimes->empty() ? 0.0 : sum / static_cast<double>(renderTimes->size());
            renderTimes->clear();
            state.counters["capture_median_ms"] = median(*captureTimes);
            captureTimes->clear();
            state.counters["pre_render_median_ms"] = median(*preRenderTimes);
            state.counters["post_render_median_ms"] = median(*betweenTimes);
            preRenderTimes->clear();
            betweenTimes->clear();
        }
        state.counters["ui_median_ms"] = median(uiMs);
        state.counters["rss_growth_pct"] =
            rssAfterWarmUp > 0 ? 100.0 * static_cast<double>(rssEnd - rssAfterWarmUp) / rssAfterWarmUp : 0.0;
    }
    bool disposed = false;
    service.dispose([&disposed] { disposed = true; });
    const auto settle = Clock::now() + 100ms;
    while (!disposed || Clock::now() < settle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::vector<std::uint8_t*> shown;
    for (int slot = 0; slot < qrw::TextureRegistry::kSlotCount; ++slot) {
        shown.push_back(registry.slot(slot)->read().buffer);
    }
    channel.reset();
    messenger.reset();
    hostEngine.reset();
    for (std::uint8_t* buffer : shown) {
        qrw::releaseNativeBuffer(buffer);
    }
}

} // namespace

BENCHMARK_CAPTURE(liveRoad, bars1080p5994, std::string("Bars 1080p59.94"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(liveRoad, bars576p50, std::string("Bars 576p50"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(liveRoad, bars2160p2997, std::string("Bars 2160p29.97"))->Iterations(1)->Unit(benchmark::kSecond);
