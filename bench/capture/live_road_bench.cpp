// The live road as the program runs it by default: the generated NDI source
// through the video worker and renderer instance 0 (picture, false colour,
// luma, RGB overlay and RGB parade waveforms, vectorscope) into the texture
// slots, copied by the host's raster thread and painted by a picture view
// over the three waveform slots on an offscreen 1920 x 1080 window.
//
// The source's pixels are replaced by the render benchmark's moving bars
// (bench/renderer/moving_bars.h), so both benchmarks render the same frames,
// and the false-colour table is the render benchmark's.
//
// Counters, per frame unless named otherwise (medians; milliseconds):
//   fps                   frames shown per second after a 5 s warm-up
//   render_median/mean    the RenderPipeline call on the worker
//   pre_render            capture end to render start: checks, output buffers
//   handoff               render end to the UI thread handing the picture over
//   ui_frame              the UI thread's handling of one frame result
//   raster_cpu            the raster thread's CPU time for one frame's copies
//   paint / paint_per_frame  one window repaint / repaint time per frame shown
//   paint_cpu             the UI thread's CPU time in repaints, per frame shown
//   paint_pool_cpu        CPU time of the toolkit's pooled threads (its parallel
//                         image scaling and conversion), per frame shown
//   ui_cpu                paint_cpu + paint_pool_cpu + raster_cpu
//   rss_growth_pct        resident memory from the end of the warm-up to the end
//   rss_mb                resident memory at the end (megabytes)
//
// liveRoadSwitch shows 1080p59.94, 2160p29.97 and 1080p59.94 again, one after
// the other (QRW_BENCH_SECONDS each, 20 by default), and gives each phase's
// fps, raster_cpu_ms, ui_cpu_ms and rss_mb, prefixed a_, b_ and c_.
#include "moving_bars.h"

#include "app_settings_notifier.h"
#include "capture_sources.h"
#include "mask_state.h"
#include "overlay_state.h"
#include "shortcut_actions.h"
#include "shortcut_dispatcher.h"
#include "font_registry.h"
#include "large_blocks.h"
#include "native_buffer.h"
#include "ndi_service.h"
#include "picture_view.h"
#include "renderer_library.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"
#include "waveform_slot.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QEventLoop>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of the toolkit's pooled threads so far (milliseconds): the
// raster paint engine hands large scaling and conversion jobs to them, so a
// repaint's own thread time leaves that part out.
double pooledThreadsCpuMs()
{
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Thread (pooled)") {
            continue;
        }
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpuNs = 0;
        if (schedstat >> onCpuNs) {
            total += onCpuNs / 1e6;
        }
    }
    return total;
}

// Times every window repaint the event loop delivers.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && onKey) {
            onKey(true);
            const bool handled = QApplication::notify(receiver, event);
            onKey(false);
            return handled;
        }
        if (event->type() != QEvent::UpdateRequest) {
            return QApplication::notify(receiver, event);
        }
        const auto began = Clock::now();
        if (onPaint) {
            onPaint(true);
        }
        const double cpuBegan = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        const bool handled = QApplication::notify(receiver, event);
        paintMs.push_back(msBetween(began, Clock::now()));
        paintCpuMs.push_back(threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuBegan);
        if (onPaint) {
            onPaint(false);
        }
        return handled;
    }

    std::vector<double> paintMs;
    std::vector<double> paintCpuMs;
    // Called before (true) and after (false) a key press is handled and a
    // window is painted.
    std::function<void(bool before)> onKey;
    std::function<void(bool before)> onPaint;
};

TimedApplication& application()
{
    static int argc = 1;
    static char name[] = "quarvo_live_road_bench";
    static char* argv[] = {name, nullptr};
    static TimedApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // As the program sets its memory up at start.
        qrw::mapLargeBlocksApart();
        auto* created = new TimedApplication(argc, argv);
        qrw::FontRegistry::registerFolder(qrw::FontRegistry::defaultFolder());
        return created;
    }();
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

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values) {
        sum += v;
    }
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// What the worker's side records, under one lock: the worker, the UI thread
// and the raster thread all write here.
struct RoadTimes {
    std::mutex mutex;
    std::vector<double> render;
    std::vector<double> preRender;
    std::vector<double> handoff;
    Clock::time_point captureEnd;
    // Picture buffer -> the end of the render that filled it.
    std::map<const std::uint8_t*, Clock::time_point> rendered;
    // The moving bars of each frame size, kept for the run: a frame the
    // worker holds for redraws may still point into those of a size gone by.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::vector<std::uint8_t>>> bars;
    std::uint64_t frameNumber = 0;
    // The runtime's pixels of each frame handed out with bars in their place,
    // by the bars given, put back when the frame is freed. The worker holds
    // one frame while it captures the next, so frees lag the captures.
    std::map<const std::uint8_t*, std::uint8_t*> runtimeData;
    // Told of every render when it ends, under the lock (on the worker).
    std::function<void(const DstPointers&, const MaskParams&, Clock::time_point began, Clock::time_point ended)>
        onRender;

    void clear()
    {
        std::lock_guard lock(mutex);
        render.clear();
        preRender.clear();
        handoff.clear();
    }
};

// The window the program shows: the picture over the three waveform slots.
struct Window {
    explicit Window(qrw::NdiService& service)
    {
        qrw::appSettingsHolder().setSaveHook({});
        qrw::uiStateHolder().setTexturesInitialized(true);
        widget = std::make_unique<QWidget>();
        widget->resize(1920, 1080);
        auto* column = new QVBoxLayout(widget.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* picture = new qrw::PictureView([](const qrw::MaskRect&, bool) {}, widget.get());
        picture->setFixedHeight(720);
        column->addWidget(picture);
        auto* row = new QHBoxLayout();
        for (int slot = 0; slot < 3; ++slot) {
            row->addWidget(
                new qrw::WaveformSlot(slot, widget.get(), [&service](const std::vector<qrw::ScopeTypes>& kinds) {
                    qrw::broadcastScopeSet(service, kinds);
                }));
        }
        column->addLayout(row);
        widget->show();
    }
    ~Window() { qrw::uiStateHolder().setTexturesInitialized(false); }

    std::unique_ptr<QWidget> widget;
};

// What one run on one source measured, over the frames shown after its warm-up.
struct Phase {
    bool found = false;
    double fps = 0;
    double latencyMedianMs = 0;
    double renderMedianMs = 0;
    double renderMeanMs = 0;
    double preRenderMedianMs = 0;
    double handoffMedianMs = 0;
    double uiFrameMedianMs = 0;
    double rasterCpuMs = 0;
    double paintMedianMs = 0;
    double paintPerFrameMs = 0;
    double paintCpuMs = 0;
    double paintPoolCpuMs = 0;
    double uiCpuMs = 0;
    double rssGrowthPct = 0;
    double rssEndMb = 0;
};

// The road from the generated sources to the window, built once; run() opens
// one source for a while, as the program does when the user picks it.
class Road {
public:
    Road() : m_app(application()), m_service(qrw::NdiLibrary::instance())
    {
        qrw::CaptureApi api = qrw::CaptureApi::live(qrw::NdiLibrary::instance());
        api.captureVideo = [inner = api.captureVideo, times = m_times](
                               NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
            const std::uint32_t type = inner(receiver, frame, timeout);
            if (type != NDIlib_frame_type_video) {
                return type;
            }
            std::lock_guard lock(times->mutex);
            const auto w = static_cast<std::uint32_t>(frame->xres);
            const auto h = static_cast<std::uint32_t>(frame->yres);
            if (frame->FourCC == NDIlib_FourCC_video_type_UYVY && frame->line_stride_in_bytes == frame->xres * 2) {
                std::vector<std::vector<std::uint8_t>>& bars = times->bars[{w, h}];
                if (bars.empty()) {
                    for (std::uint32_t f = 0; f < 8; ++f) {
                        bars.push_back(qrw::bench::movingBarsUyvy(w, h, f));
                    }
                }
                std::uint8_t* substitute = bars[times->frameNumber++ % bars.size()].data();
                times->runtimeData[substitute] = frame->p_data;
                frame->p_data = substitute;
            }
            times->captureEnd = Clock::now();
            return type;
        };
        api.freeVideo = [inner = api.freeVideo, times = m_times](NDIlib_recv_instance_t receiver,
                                                                 const NDIlib_video_frame_v2_t* frame) {
            NDIlib_video_frame_v2_t original = *frame;
            {
                std::lock_guard lock(times->mutex);
                if (const auto it = times->runtimeData.find(frame->p_data); it != times->runtimeData.end()) {
                    original.p_data = it->second;
                    times->runtimeData.erase(it);
                }
            }
            inner(receiver, &original);
        };
        api.renderLive = [inner = api.renderLive, times = m_times](
                             const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format, DstPointers dst,
                             qrw_rocl_colorspace_e space, MaskParams mask, PeakingParams peaking, ZebraParams zebra) {
            const auto began = Clock::now();
            {
                std::lock_guard lock(times->mutex);
                times->preRender.push_back(msBetween(times->captureEnd, began));
            }
            const qrw_rocl_result_e result = inner(src, size, format, dst, space, mask, peaking, zebra);
            const auto ended = Clock::now();
            std::lock_guard lock(times->mutex);
            times->render.push_back(msBetween(began, ended));
            times->rendered[dst.img_rgba] = ended;
            if (times->onRender) {
                times->onRender(dst, mask, began, ended);
            }
            return result;
        };
        m_service.setCaptureApi(api);
        const FalseColorEntry stops[] = {
            {0.0f, {80, 39, 81, 255}}, {50.0f, {98, 185, 70, 255}}, {100.0f, {255, 0, 0, 255}}};
        qrw::RendererLibrary::instance().setFalseColorMap(0, stops, 3);

        // The plug-in's textures, copied by the host's raster thread.
        m_host = std::make_unique<qrw::host::Host>();
        qrw::host::PluginRegistrant::registerAll(*m_host, {"pixel_surface"});
        m_messenger = std::make_unique<qrw::host::BinaryMessenger>(m_host->messenger());
        m_channel = std::make_unique<qrw::host::MethodChannel>(*m_messenger, "pixel_surface");
        m_host->setRasterProbe([this](std::int64_t) {
            if (!m_rasterClockKnown.load()) {
                pthread_getcpuclockid(pthread_self(), &m_rasterClock);
                m_rasterClockKnown = true;
            }
        });
        std::optional<bool> registered;
        qrw::TextureRegistry::registerAll(
            *m_channel, m_host.get(), [&registered](bool allNew) { registered = allNew; },
            [&registered](const std::string&) { registered = false; });
        while (!registered) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        m_registry = qrw::TextureRegistry::instance();
        m_window = std::make_unique<Window>(m_service);
        m_service.setSlotUpdate([this](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
            if (slot == qrw::TextureRegistry::kPictureSlot) {
                m_frameHandOver = Clock::now();
                std::lock_guard lock(m_times->mutex);
                if (const auto it = m_times->rendered.find(buffer); it != m_times->rendered.end()) {
                    m_times->handoff.push_back(msBetween(it->second, m_frameHandOver));
                    m_times->rendered.erase(it);
                }
            }
            m_registry->updateFrame(slot, buffer, w, h);
            if (onSlotUpdate) {
                onSlotUpdate(slot, buffer);
            }
        });
        m_service.setSearchTime(3000ms);
        bool searched = false;
        m_service.updateSources({}, [&searched] { searched = true; });
        while (!searched) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    ~Road()
    {
        m_window.reset();
        bool disposed = false;
        m_service.dispose([&disposed] { disposed = true; });
        const auto settle = Clock::now() + 100ms;
        while (!disposed || Clock::now() < settle) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::vector<std::uint8_t*> shown;
        for (int slot = 0; slot < qrw::TextureRegistry::kSlotCount; ++slot) {
            shown.push_back(m_registry->slot(slot)->read().buffer);
        }
        m_channel.reset();
        m_messenger.reset();
        m_host.reset();
        for (std::uint8_t* buffer : shown) {
            qrw::releaseNativeBuffer(buffer);
        }
    }

    std::optional<std::size_t> sourceIndex(const std::string& sourceName) const
    {
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < m_service.sources().size(); ++i) {
            if (m_service.sources()[i].name().find(sourceName) != std::string::npos) {
                index = i;
            }
        }
        return index;
    }

    static qrw::VideoRenderState defaultRender()
    {
        qrw::VideoRenderState render;
        render.scopeTypes = {qrw::ScopeTypes::luma, qrw::ScopeTypes::rgbOverlayed, qrw::ScopeTypes::rgbParade};
        render.squareScopeType = qrw::SquareScopeTypes::vector;
        return render;
    }

    void stopWorker()
    {
        bool stopped = false;
        m_service.stopVideoWorker([&stopped] { stopped = true; });
        while (!stopped) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // Shows the source for `length`, counting from `warmUp` on, then stops it.
    Phase run(const std::string& sourceName, Clock::duration length, Clock::duration warmUp)
    {
        Phase phase;
        const std::optional<std::size_t> index = sourceIndex(sourceName);
        if (!index) {
            return phase;
        }
        phase.found = true;
        std::vector<double> latencyMs;
        std::vector<double> uiFrameMs;
        long rssAfterWarmUp = 0;
        const qrw::VideoRenderState render = defaultRender();
        const auto start = Clock::now();
        int countedFrames = 0;
        Clock::time_point countedFrom = Clock::now();
        double rasterCpuFrom = 0;
        double pooledCpuFrom = 0;
        std::size_t paintsFrom = m_app.paintMs.size();
        m_service.startVideoWorker(
            m_service.sourceAt(*index),
            [&](const qrw::LiveFrame& frame) {
                uiFrameMs.push_back(msBetween(m_frameHandOver, Clock::now()));
                latencyMs.push_back(static_cast<double>(frame.latency.count()) / 1000.0);
                if (Clock::now() - start > warmUp) {
                    if (countedFrames == 0) {
                        countedFrom = Clock::now();
                        rssAfterWarmUp = residentKb();
                        rasterCpuFrom = m_rasterClockKnown ? threadCpuMs(m_rasterClock) : 0.0;
                        pooledCpuFrom = pooledThreadsCpuMs();
                        paintsFrom = m_app.paintMs.size();
                        m_times->clear();
                        uiFrameMs.clear();
                        latencyMs.clear();
                    }
                    ++countedFrames;
                }
            },
            render);
        // The program's own event loop, for the run's length.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(length), &loop, &QEventLoop::quit);
        loop.exec();
        const long rssEnd = residentKb();
        const double counted = msBetween(countedFrom, Clock::now()) / 1000.0;
        const double rasterCpu = m_rasterClockKnown ? threadCpuMs(m_rasterClock) - rasterCpuFrom : 0.0;
        const double pooledCpu = pooledThreadsCpuMs() - pooledCpuFrom;
        stopWorker();
        double paintTotal = 0;
        double paintCpuTotal = 0;
        const std::vector<double> paints(m_app.paintMs.begin() + static_cast<std::ptrdiff_t>(paintsFrom),
                                         m_app.paintMs.end());
        for (const double ms : paints) {
            paintTotal += ms;
        }
        for (std::size_t i = paintsFrom; i < m_app.paintCpuMs.size(); ++i) {
            paintCpuTotal += m_app.paintCpuMs[i];
        }
        const double shown = std::max(countedFrames, 1);
        phase.fps = countedFrames / counted;
        phase.latencyMedianMs = median(latencyMs);
        {
            std::lock_guard lock(m_times->mutex);
            phase.renderMedianMs = median(m_times->render);
            phase.renderMeanMs = mean(m_times->render);
            phase.preRenderMedianMs = median(m_times->preRender);
            phase.handoffMedianMs = median(m_times->handoff);
        }
        phase.uiFrameMedianMs = median(uiFrameMs);
        phase.rasterCpuMs = rasterCpu / shown;
        phase.paintMedianMs = median(paints);
        phase.paintPerFrameMs = paintTotal / shown;
        phase.paintCpuMs = paintCpuTotal / shown;
        phase.paintPoolCpuMs = pooledCpu / shown;
        phase.uiCpuMs = (paintCpuTotal + pooledCpu + rasterCpu) / shown;
        phase.rssGrowthPct =
            rssAfterWarmUp > 0 ? 100.0 * static_cast<double>(rssEnd - rssAfterWarmUp) / rssAfterWarmUp : 0.0;
        phase.rssEndMb = static_cast<double>(rssEnd) / 1024.0;
        return phase;
    }

    TimedApplication& app() { return m_app; }
    qrw::NdiService& service() { return m_service; }
    qrw::host::Host& host() { return *m_host; }
    qrw::TextureRegistry& registry() { return *m_registry; }
    QWidget& window() { return *m_window->widget; }
    RoadTimes& times() { return *m_times; }

    // Told of every slot's new buffer on the UI thread, after the slot has it.
    std::function<void(int slot, const std::uint8_t* buffer)> onSlotUpdate;

private:
    TimedApplication& m_app;
    qrw::NdiService m_service;
    std::shared_ptr<RoadTimes> m_times = std::make_shared<RoadTimes>();
    std::unique_ptr<qrw::host::Host> m_host;
    std::unique_ptr<qrw::host::BinaryMessenger> m_messenger;
    std::unique_ptr<qrw::host::MethodChannel> m_channel;
    std::atomic<bool> m_rasterClockKnown{false};
    clockid_t m_rasterClock{};
    qrw::TextureRegistry* m_registry = nullptr;
    std::unique_ptr<Window> m_window;
    Clock::time_point m_frameHandOver;
};

Clock::duration benchSeconds(int byDefault)
{
    const char* secondsText = std::getenv("QRW_BENCH_SECONDS");
    return std::chrono::seconds(secondsText != nullptr ? std::atoi(secondsText) : byDefault);
}

void liveRoad(benchmark::State& state, const std::string& sourceName)
{
    Road road;
    for (auto _ : state) {
        const Phase phase = road.run(sourceName, benchSeconds(60), 5s);
        if (!phase.found) {
            state.SkipWithError("source not found");
            return;
        }
        state.counters["fps"] = phase.fps;
        state.counters["latency_median_ms"] = phase.latencyMedianMs;
        state.counters["render_median_ms"] = phase.renderMedianMs;
        state.counters["render_mean_ms"] = phase.renderMeanMs;
        state.counters["pre_render_median_ms"] = phase.preRenderMedianMs;
        state.counters["handoff_median_ms"] = phase.handoffMedianMs;
        state.counters["ui_frame_median_ms"] = phase.uiFrameMedianMs;
        state.counters["raster_cpu_ms"] = phase.rasterCpuMs;
        state.counters["paint_median_ms"] = phase.paintMedianMs;
        state.counters["paint_per_frame_ms"] = phase.paintPerFrameMs;
        state.counters["paint_cpu_ms"] = phase.paintCpuMs;
        state.counters["paint_pool_cpu_ms"] = phase.paintPoolCpuMs;
        state.counters["ui_cpu_ms"] = phase.uiCpuMs;
        state.counters["rss_growth_pct"] = phase.rssGrowthPct;
        state.counters["rss_mb"] = phase.rssEndMb;
    }
}

// The user switches sources: 1080p, then 2160p, then 1080p again. Each phase
// is counted after its own warm-up; the 2160p phase should match 2160p
// opened first, and memory should come back once 1080p runs again.
void liveRoadSwitch(benchmark::State& state)
{
    Road road;
    const struct {
        const char* source;
        const char* prefix;
    } phases[] = {{"Bars 1080p59.94", "a_1080p_"}, {"Bars 2160p29.97", "b_2160p_"}, {"Bars 1080p59.94", "c_1080p_"}};
    for (auto _ : state) {
        for (const auto& p : phases) {
            const Phase phase = road.run(p.source, benchSeconds(20), 5s);
            if (!phase.found) {
                state.SkipWithError("source not found");
                return;
            }
            const std::string prefix = p.prefix;
            state.counters[prefix + "fps"] = phase.fps;
            state.counters[prefix + "raster_cpu_ms"] = phase.rasterCpuMs;
            state.counters[prefix + "ui_cpu_ms"] = phase.uiCpuMs;
            state.counters[prefix + "rss_mb"] = phase.rssEndMb;
        }
    }
}

// One key press and when each step of its road happened. The render's part
// is written by the worker under RoadTimes' lock; the rest on the UI thread.
struct Press {
    using Time = std::optional<Clock::time_point>;
    Time posted, delivered, handled, renderBegan, renderEnded, handedOver, copied, shown;
    std::set<const std::uint8_t*> buffers; // of the first render that shows the change
};

// What has to happen before a paint can show a key's change.
enum class Needs {
    paint,           // the window's state changed: any later paint shows it
    falseColorImage, // the false-colour texture, no longer copied while hidden, is copied again
    render,          // the worker renders a frame with the new parameters
};

struct KeyCase {
    const char* name;
    Needs needs;
    std::function<QObject*(Road&)> target;
    std::function<int(int press)> key;
    // For Needs::render: whether this render shows the change of press n.
    std::function<bool(const DstPointers&, const MaskParams&, int press)> shows;
};

Press pressOnce(Road& road, const KeyCase& key, int n)
{
    auto press = std::make_shared<Press>();
    RoadTimes& times = road.times();
    {
        std::lock_guard lock(times.mutex);
        times.onRender = nullptr;
        if (key.needs == Needs::render) {
            times.onRender = [press, &key, n](const DstPointers& dst, const MaskParams& mask, Clock::time_point began,
                                              Clock::time_point ended) {
                if (press->renderBegan || !key.shows(dst, mask, n)) {
                    return;
                }
                press->renderBegan = began;
                press->renderEnded = ended;
                for (const std::uint8_t* buffer :
                     {dst.img_rgba, dst.img_false_color, dst.wf_luma, dst.wf_rgb, dst.wf_rgb_parade, dst.wf_rgb_blacks,
                      dst.wf_yuv_parade, dst.sc_vector, dst.sc_chroma, dst.sc_diamond}) {
                    if (buffer != nullptr) {
                        press->buffers.insert(buffer);
                    }
                }
            };
        }
    }
    std::set<std::int64_t> watched;
    if (key.needs == Needs::falseColorImage) {
        watched.insert(road.registry().slot(qrw::TextureRegistry::kFalseColorSlot)->read().textureId);
    }
    road.onSlotUpdate = [&road, &times, &watched, press](int slot, const std::uint8_t* buffer) {
        std::lock_guard lock(times.mutex);
        if (press->buffers.count(buffer) != 0) {
            if (!press->handedOver) {
                press->handedOver = Clock::now();
            }
            watched.insert(road.registry().slot(slot)->read().textureId);
        }
    };
    const QMetaObject::Connection copies =
        QObject::connect(&road.host(), &qrw::host::Host::textureFrameUpdated, [&watched, press](qint64 textureId) {
            if (press->handled && !press->copied && watched.count(textureId) != 0) {
                press->copied = Clock::now();
            }
        });
    const auto ready = [&] {
        switch (key.needs) {
        case Needs::paint:
            return true;
        case Needs::falseColorImage:
            return !qrw::OverlayState::instance().falseColor() || press->copied.has_value();
        case Needs::render:
            return press->copied.has_value();
        }
        return true;
    };
    QEventLoop loop;
    bool paintShows = false;
    TimedApplication& app = road.app();
    app.onKey = [press](bool before) {
        Press::Time& at = before ? press->delivered : press->handled;
        if (!at) {
            at = Clock::now();
        }
    };
    app.onPaint = [&](bool before) {
        if (!press->handled || press->shown) {
            return;
        }
        if (before) {
            paintShows = ready();
        } else if (paintShows) {
            press->shown = Clock::now();
            loop.quit();
        }
    };
    QObject* target = key.target(road);
    press->posted = Clock::now();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key.key(n), Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key.key(n), Qt::NoModifier));
    QTimer::singleShot(3s, &loop, &QEventLoop::quit);
    loop.exec();
    app.onKey = nullptr;
    app.onPaint = nullptr;
    road.onSlotUpdate = nullptr;
    QObject::disconnect(copies);
    std::lock_guard lock(times.mutex);
    times.onRender = nullptr;
    return *press;
}

// Key to screen: a key event posted to the window while a source runs, and
// the time until the first paint that shows its change ends, for the false
// colour (c), the mask (r, which the worker renders), the checkerboard (a) and
// a waveform kind picked with the arrow keys in a slot's dropdown (rendered
// too). Presses alternate on and off, 0.2 to 0.32 s apart, out of step with
// the frames. Counters (milliseconds, medians over QRW_BENCH_PRESSES presses
// of each key, 16 by default): <key>_ms from posting to the end of that paint,
// <key>_missed presses not shown within 3 s, and the steps:
//   queue      posting to the key's delivery (the UI thread's event queue)
//   to_render  the key handled to the start of the first render showing it
//   render     that render
//   handoff    its end to its buffers reaching the slots on the UI thread
//   copy       to the raster thread's copy of a changed texture (for c: from
//              the key handled)
//   paint      to the end of the first paint after it
void keyToScreen(benchmark::State& state, const std::string& sourceName)
{
    Road road;
    const std::optional<std::size_t> index = road.sourceIndex(sourceName);
    if (!index) {
        state.SkipWithError("source not found");
        return;
    }
    const char* pressesText = std::getenv("QRW_BENCH_PRESSES");
    const int presses = pressesText != nullptr ? std::max(2, std::atoi(pressesText)) : 16;
    const auto onWindow = [](Road& r) -> QObject* { return &r.window(); };
    const auto slotDropdown = [](Road& r) -> QObject* {
        QWidget* slot = r.window().findChild<QWidget*>(QStringLiteral("waveformSlot2"));
        return slot != nullptr ? slot->findChild<QComboBox*>() : nullptr;
    };
    const auto on = [](int press) { return press % 2 == 0; };
    const KeyCase keys[] = {
        {"c", Needs::falseColorImage, onWindow, [](int) { return Qt::Key_C; }, {}},
        {"r", Needs::render, onWindow, [](int) { return Qt::Key_R; },
         [on](const DstPointers&, const MaskParams& mask, int press) { return (mask.active != 0) == on(press); }},
        {"a", Needs::paint, onWindow, [](int) { return Qt::Key_A; }, {}},
        // The third slot shows the RGB parade: down picks the YUV parade, up goes back.
        {"kind", Needs::render, slotDropdown, [on](int press) { return on(press) ? Qt::Key_Down : Qt::Key_Up; },
         [on](const DstPointers& dst, const MaskParams&, int press) {
             return on(press) ? dst.wf_yuv_parade != nullptr && dst.wf_rgb_parade == nullptr
                              : dst.wf_rgb_parade != nullptr && dst.wf_yuv_parade == nullptr;
         }},
    };
    qrw::ShortcutDispatcher shortcuts(
        road.window(), qrw::shortcutActionMap(qrw::standardShortcutServices(road.service()), {}), [] { return true; });
    qrw::MaskState::instance().setRect({480, 270, 1440, 810});
    const auto wait = [](Clock::duration length) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(length), &loop, &QEventLoop::quit);
        loop.exec();
    };
    for (auto _ : state) {
        road.service().startVideoWorker(
            road.service().sourceAt(*index), [](const qrw::LiveFrame&) {}, Road::defaultRender());
        wait(5s);
        for (const KeyCase& key : keys) {
            std::map<std::string, std::vector<double>> steps;
            int missed = 0;
            for (int n = 0; n < presses; ++n) {
                const Press press = pressOnce(road, key, n);
                wait(200ms + std::chrono::milliseconds((n * 53) % 120));
                if (!press.shown) {
                    ++missed;
                    continue;
                }
                const auto step = [&](const char* name, const Press::Time& from, const Press::Time& to) {
                    if (from && to) {
                        steps[name].push_back(msBetween(*from, *to));
                    }
                };
                step("", press.posted, press.shown);
                step("queue", press.posted, press.delivered);
                step("to_render", press.handled, press.renderBegan);
                step("render", press.renderBegan, press.renderEnded);
                step("handoff", press.renderEnded, press.handedOver);
                step("copy", key.needs == Needs::render ? press.handedOver : press.handled, press.copied);
                step("paint", press.copied ? press.copied : press.handled, press.shown);
            }
            const std::string name = key.name;
            state.counters[name + "_missed"] = missed;
            for (const auto& [step, values] : steps) {
                state.counters[name + (step.empty() ? "" : "_" + step) + "_ms"] = median(values);
            }
        }
        road.stopWorker();
    }
}

} // namespace

BENCHMARK_CAPTURE(liveRoad, bars1080p5994, std::string("Bars 1080p59.94"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(liveRoad, bars576p50, std::string("Bars 576p50"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(liveRoad, bars2160p2997, std::string("Bars 2160p29.97"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(liveRoadSwitch)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(keyToScreen, bars1080p5994, std::string("Bars 1080p59.94"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(keyToScreen, bars2160p2997, std::string("Bars 2160p29.97"))->Iterations(1)->Unit(benchmark::kSecond);
