// What the square scope costs the UI thread: one repaint of each kind at
// twice its canvas size with a full 256 x 256 image, with the graticule kept
// and redrawn (for the vectorscope after a settings change, which every
// watcher of the settings sees; for the others after a new scale, which lays
// the canvas out again), and the per-frame rebuild of the vectorscope's graticule that
// finds nothing changed.
#include "app/core/views/widget_test_support.h"
#include "app/views/picture/picture_host_fixture.h"

#include "app_settings_notifier.h"
#include "live_road_state.h"
#include "square_scope_canvas.h"
#include "square_scope_panel.h"
#include "texture_registry.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qrw;

// A 276 x 276 canvas drawn at twice its size, below a 30-pixel header.
constexpr int kPanelWidth = 2 * 276 + 2;
constexpr int kPanelHeight = 2 * 276 + 32;

struct Scene {
    Scene()
    {
        test::widgetApp();
        appSettingsHolder().setSaveHook({});
        host = std::make_unique<test::PictureHost>();
        for (int slot :
             {TextureRegistry::kVectorscopeSlot, TextureRegistry::kChromaticitySlot, TextureRegistry::kDiamondSlot}) {
            host->showFrame(slot, 256, 256, [](int x, int y) { return QColor(x, y, (x * y) % 256, (x + y) % 256); });
        }
        SourceStats stats;
        stats.width = 1920;
        stats.height = 1080;
        sourceStatsProvider().replace(stats);
        panel = std::make_unique<SquareScopePanel>(nullptr, [](SquareScopeTypes) {});
        panel->resize(kPanelWidth, kPanelHeight);
        panel->show();
        test::settle();
    }

    std::unique_ptr<test::PictureHost> host;
    std::unique_ptr<SquareScopePanel> panel;
};

Scene& scene()
{
    static Scene* shared = new Scene();
    return *shared;
}

void BM_SquareScopeRepaint(benchmark::State& state)
{
    Scene& s = scene();
    const auto kind = static_cast<SquareScopeTypes>(state.range(0));
    const bool redrawGraticule = state.range(1) != 0;
    appSettingsHolder().setSquareScopeType(kind);
    test::settle();
    SquareScopeCanvas& view = s.panel->view();
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    bool colored = true;
    for (auto _ : state) {
        if (redrawGraticule) {
            // A new graticule for the vectorscope; the other kinds redraw theirs on a new scale.
            if (kind == SquareScopeTypes::vector) {
                colored = !colored;
                appSettingsHolder().setColoredVectorscopeBoxes(colored);
            } else {
                view.setScale(view.scale());
            }
        }
        static_cast<QWidget&>(view).render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::string(squareScopeTypeDisplayName(kind)) + (redrawGraticule ? ", graticule redrawn" : ""));
}
BENCHMARK(BM_SquareScopeRepaint)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A frame's new source statistics with the same size: the graticule compares its inputs and keeps its image.
void BM_VectorscopeFrameRebuild(benchmark::State& state)
{
    Scene& s = scene();
    appSettingsHolder().setSquareScopeType(SquareScopeTypes::vector);
    test::settle();
    const SourceStats stats = sourceStatsProvider().read();
    for (auto _ : state) {
        sourceStatsProvider().replace(stats);
    }
    benchmark::DoNotOptimize(&s);
}
BENCHMARK(BM_VectorscopeFrameRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
