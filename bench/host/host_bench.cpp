// UI-thread cost of one "UpdateFrame" round trip, and the raster thread's copy
// of a full-HD and a UHD texture.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "qrw_host/host.h"
#include "qrw_host/plugin_registrant.h"
#include "qrw_host/texture_image.h"
#include "qrw_host_client/method_channel.h"

namespace {

using qrw::host::Value;
using qrw::host::ValueMap;
using Clock = std::chrono::steady_clock;

// Builds the application on the first call and hands the same one to every later call, so the
// benchmarks share it. It is never deleted and so outlives each benchmark's host.
QApplication& application()
{
    // Must come before the constructor below, which picks the platform plugin. A value already set
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are static
    // too.
    static int argc = 1;
    static char name[] = "bench_host";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void BM_UpdateFrameRoundTrip(benchmark::State& state)
{
    application();
    auto host = std::make_unique<qrw::host::Host>();
    qrw::host::PluginRegistrant::registerAll(*host, {"pixel_surface"});
    auto messenger = std::make_unique<qrw::host::BinaryMessenger>(host->messenger());
    auto channel = std::make_unique<qrw::host::MethodChannel>(*messenger, "pixel_surface");

    bool answered = false;
    std::int64_t textureId = -1;
    channel->invokeMethod("RegisterTexture", Value(ValueMap{{Value("id"), Value(0)}}),
                          std::make_unique<qrw::host::MethodResultFunctions>(
                              [&](const Value& v) {
                                  textureId = v.integer().value_or(-1);
                                  answered = true;
                              },
                              nullptr, nullptr));
    while (!answered)
        host->runPendingTasks();

    std::vector<std::uint8_t> pixels(std::size_t{1920} * 1080 * 4, 0x40);
    // The connection below names no context object, so Qt runs the lambda in whichever thread
    // emits the signal; hence the atomic.
    std::atomic<int> copies{0};
    QObject::connect(host.get(), &qrw::host::Host::textureFrameUpdated, [&](qint64) { ++copies; });
    // The buffer travels as a plain integer address, which keeps nothing alive: pixels must stay
    // allocated and unresized while frames can still be copied.
    const Value arguments(ValueMap{{Value("id"), Value(0)},
                                   {Value("width"), Value(1920)},
                                   {Value("height"), Value(1080)},
                                   {Value("buffer"), Value(reinterpret_cast<std::uintptr_t>(pixels.data()))}});
    for (auto _ : state) {
        answered = false;
        // Read before the call, so a copy that ends while the answer is still awaited also counts.
        // Read later, it could already include that copy and the second loop would wait for one
        // more.
        const int before = copies;
        channel->invokeMethod("UpdateFrame", arguments,
                              std::make_unique<qrw::host::MethodResultFunctions>([&](const Value&) { answered = true; },
                                                                                 nullptr, nullptr));
        while (!answered)
            host->runPendingTasks();
        // Let the copy that this frame queued end before the next round trip.
        state.PauseTiming();
        while (copies == before) {
            host->runPendingTasks();
            std::this_thread::yield();
        }
        state.ResumeTiming();
    }
    // Pixels and copies were declared after the host and would be destroyed before it. Resetting
    // here ends the channel, then its messenger, then the host while both still exist.
    channel.reset();
    messenger.reset();
    host.reset();
}
BENCHMARK(BM_UpdateFrameRoundTrip)->Unit(benchmark::kMicrosecond);

// A texture fed straight through the C interface; the callbacks time the
// copy from lending the pixels to getting them back.
struct TimedSource {
    std::vector<std::uint8_t> pixels;
    // Lent out by address in copy(), so it has to stay in place, with the source, until the
    // texture is unregistered.
    QrwPixelBuffer descriptor{};
    Clock::time_point lent, returned;

    // The C interface takes plain function pointers, so the object comes back through the last
    // argument. The requested size is ignored: the whole frame is lent.
    static const QrwPixelBuffer* copy(std::size_t, std::size_t, void* self)
    {
        auto* s = static_cast<TimedSource*>(self);
        s->lent = Clock::now();
        return &s->descriptor;
    }
    static void release(void* self) { static_cast<TimedSource*>(self)->returned = Clock::now(); }
};

void BM_RasterCopy(benchmark::State& state)
{
    application();
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    auto host = std::make_unique<qrw::host::Host>();
    TimedSource source;
    source.pixels.assign(width * height * 4, 0x7f);
    // Takes the address of the pixels, so it follows the assign() that allocates them.
    source.descriptor = QrwPixelBuffer{source.pixels.data(), width, height, TimedSource::release, &source};
    const std::int64_t id =
        QrwTextureRegistrarRegisterPixelBufferTexture(host->textureRegistrar(), TimedSource::copy, &source);
    int copies = 0;
    QObject::connect(host.get(), &qrw::host::Host::textureFrameUpdated, [&](qint64) { ++copies; });
    for (auto _ : state) {
        const int before = copies;
        QrwTextureRegistrarMarkFrameAvailable(host->textureRegistrar(), id);
        while (copies == before) {
            host->runPendingTasks();
            std::this_thread::yield();
        }
        // Reports only the span from lending to release, leaving out the wait for the raster
        // thread and the event pumping. This needs UseManualTime() on the registration.
        state.SetIterationTime(std::chrono::duration<double>(source.returned - source.lent).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * width * height * 4));
    QrwTextureRegistrarUnregisterTexture(host->textureRegistrar(), id, nullptr, nullptr);
    host.reset();
}
BENCHMARK(BM_RasterCopy)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMicrosecond);

// The raster thread's copy of one frame for a view that draws it reduced
// (args: width, height, scale in thousandths, whether the whole frame is
// kept as well): the reduction alone reads only the rows it blends.
void BM_CopyForAReducedView(benchmark::State& state)
{
    application();
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    const double scale = static_cast<double>(state.range(2)) / 1000.0;
    const bool whole = state.range(3) != 0;
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Opaque alpha with varied colour: bytes 0 to 4 are 0, 7, 14, 255, 28, and byte 40 wraps
        // from 280 to 24.
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7);
    }
    qrw::host::TextureImage image;
    image.place = std::make_shared<qrw::host::ReducedPlace>();
    // For 1920 x 1080 at 390 the view is 748.8 x 421.2. The flag is inverted: true asks for the
    // reduction alone.
    image.place->set(QRectF(10.0, 10.0, static_cast<double>(width) * scale, static_cast<double>(height) * scale),
                     !whole);
    for (auto _ : state) {
        image.assignRgba(pixels.data(), width, height);
        benchmark::DoNotOptimize(image.reduced.pixels.constBits());
    }
    // Counts the full source frame even when only the reduction is made, so the rates of both
    // modes share one base.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * width * height * 4));
}
// Each size and scale runs twice, first keeping the whole frame, then without it, so neighbouring
// results show what keeping it costs.
BENCHMARK(BM_CopyForAReducedView)
    ->Args({1920, 1080, 390, 1})
    ->Args({1920, 1080, 390, 0})
    ->Args({3840, 2160, 190, 1})
    ->Args({3840, 2160, 190, 0})
    ->Args({1920, 1080, 667, 1})
    ->Args({1920, 1080, 667, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
