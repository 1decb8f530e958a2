// What one repaint of the picture costs the UI thread: the picture view
// alone, and a 1920 x 1080 window of the picture over the three waveform
// slots, for a 1080p and a 2160p source, with the colour filter off and on.
#include "app/core/views/widget_test_support.h"
#include "app/views/picture/picture_host_fixture.h"

#include "app_settings_notifier.h"
#include "color_matrix.h"
#include "picture_view.h"
#include "scope_image_draw.h"
#include "waveform_slot.h"

#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace qrw;

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr int kPictureHeight = 720;
constexpr ColorMatrix kSepia = {0.393, 0.769, 0.189, 0, 0, 0.349, 0.686, 0.168, 0, 0,
                                0.272, 0.534, 0.131, 0, 0, 0,     0,     0,     1, 0};

// One host and window for the whole run; the source size is switched by
// handing slot 0 a new frame.
struct Scene {
    Scene()
    {
        test::widgetApp();
        appSettingsHolder().setSaveHook({});
        host = std::make_unique<test::PictureHost>();
        for (int slot : {4, 6, 8, 12, 14}) {
            host->showFrame(slot, 580, 256, [](int x, int y) { return QColor(x % 256, y, (x * y) % 256); });
        }
        window = std::make_unique<QWidget>();
        window->resize(kWindowWidth, kWindowHeight);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        picture = new PictureView([](const MaskRect&, bool) {}, window.get());
        picture->setFixedHeight(kPictureHeight);
        column->addWidget(picture);
        auto* row = new QHBoxLayout();
        for (int slot = 0; slot < 3; ++slot) {
            row->addWidget(new WaveformSlot(slot, window.get(), [](const std::vector<ScopeTypes>&) {}));
        }
        column->addLayout(row);
        window->show();
        test::settle();
    }

    void useSource(int height)
    {
        if (height == sourceHeight) {
            return;
        }
        const int width = height * 16 / 9;
        host->showFrame(0, width, height, [width](int x, int) { return test::barAt(x, width); });
        sourceHeight = height;
        test::settle();
    }

    std::unique_ptr<test::PictureHost> host;
    std::unique_ptr<QWidget> window;
    PictureView* picture = nullptr;
    int sourceHeight = 0;
};

Scene& scene()
{
    static Scene* shared = new Scene();
    return *shared;
}

void paint(benchmark::State& state, bool wholeWindow)
{
    Scene& s = scene();
    s.useSource(static_cast<int>(state.range(0)));
    appSettingsHolder().setColorFilter(kSepia);
    appSettingsHolder().setColorFilterEnabled(state.range(1) != 0);
    QWidget& painted = wholeWindow ? *s.window : static_cast<QWidget&>(*s.picture);
    QImage target(painted.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        painted.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::to_string(s.sourceHeight) + "p, filter " + (state.range(1) ? "on" : "off"));
}

void BM_PictureViewPaint(benchmark::State& state)
{
    paint(state, false);
}

void BM_PictureAndWaveformsPaint(benchmark::State& state)
{
    paint(state, true);
}

// The filter alone, on the display-sized buffer of a 1280 x 720 picture.
void BM_ColorMatrixApply(benchmark::State& state)
{
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, test::barAt(x, image.width()));
        }
    }
    for (auto _ : state) {
        applyColorMatrix(image, kSepia);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ColorMatrixApply)->Unit(benchmark::kMillisecond);

// The peak reduction of a 580 x 256 waveform image to a tile of the default
// 1280 x 720 window (413 x 183 device pixels): the fast path (1) and the
// byte-at-a-time reference (0).
void BM_PeakDownscale(benchmark::State& state)
{
    QImage image(580, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, QColor(x % 256, y, (x * y) % 256));
        }
    }
    const QSize tile(413, 183);
    for (auto _ : state) {
        const QImage reduced = state.range(0) != 0 ? peakDownscale(image, tile) : peakDownscaleReference(image, tile);
        benchmark::DoNotOptimize(reduced.constBits());
    }
}
BENCHMARK(BM_PeakDownscale)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1080, 2160}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_PictureViewPaint)->Apply(sizes);
BENCHMARK(BM_PictureAndWaveformsPaint)->Apply(sizes);
