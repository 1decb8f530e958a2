#include "app/core/views/widget_test_support.h"

#include "colormap_state.h"
#include "false_color_legend_painter.h"
#include "false_color_presets.h"
#include "renderer_service.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <vector>

namespace qrw {
namespace {

constexpr int kLegendHeight = 1180;
constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 4;

// The legend of a colormap as painted, on a transparent canvas.
QImage paintedLegend(const Colormap& colormap)
{
    QImage image(82, kLegendHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FalseColorLegendPainter(colormap).paint(painter, QSizeF(image.size()));
    return image;
}

// The colour the legend's band shows at a level.
std::array<std::uint8_t, 4> legendColorAt(const QImage& legend, double ire)
{
    const QColor c = legend.pixelColor(70, static_cast<int>(std::floor(legendLevelY(ire, kLegendHeight))));
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

// A flat UYVY field at one luma code through renderer instance 0: the first
// false-colour pixel.
std::array<std::uint8_t, 4> renderedFalseColor(std::uint8_t luma)
{
    std::vector<std::uint8_t> uyvy(std::size_t{kWidth} * kHeight * 2);
    for (std::size_t i = 0; i < uyvy.size(); i += 2) {
        uyvy[i] = 128;
        uyvy[i + 1] = luma;
    }
    std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight * 4);
    std::vector<std::uint8_t> falseColor(picture.size(), 0xAB);
    DstPointers dst{};
    dst.img_rgba = picture.data();
    dst.img_false_color = falseColor.data();
    const qrw_rocl_result_e result = RendererLibrary::instance().renderPipeline(
        RendererService::kLiveInstance, uyvy.data(), {kWidth, kHeight}, qrw_rocl_pixfmt_uyvy_422, dst,
        qrw_rocl_colorspace_bt709, MaskParams{}, PeakingParams{}, ZebraParams{});
    EXPECT_EQ(result, qrw_rocl_res_ok);
    return {falseColor[0], falseColor[1], falseColor[2], falseColor[3]};
}

double ireOf(int luma)
{
    return (luma - 16) * 100.0 / 219.0;
}

// Luma codes whose level lies clear of every stop, so one legend pixel row
// cannot fall on the other side of a band edge.
std::vector<int> lumaClearOfStops(const Colormap& colormap)
{
    std::vector<int> codes;
    // The scale ends at 109 IRE, a little below code 255.
    for (int luma = 0; ireOf(luma) < kLegendTopLevel; ++luma) {
        const bool clear = std::none_of(colormap.begin(), colormap.end(), [&](const ColormapStop& stop) {
            return std::fabs(stop.level - ireOf(luma)) < 0.25;
        });
        if (clear) {
            codes.push_back(luma);
        }
    }
    return codes;
}

class FalseColorRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::widgetApp();
        s_service = new RendererService(RendererLibrary::instance());
    }
    static void TearDownTestSuite() { delete s_service; }

    static void expectLegendAgrees(const Colormap& colormap, const std::string& name)
    {
        const QImage legend = paintedLegend(colormap);
        for (const int luma : lumaClearOfStops(colormap)) {
            EXPECT_EQ(renderedFalseColor(static_cast<std::uint8_t>(luma)), legendColorAt(legend, ireOf(luma)))
                << name << ", luma " << luma << " (" << ireOf(luma) << " IRE)";
        }
    }

    static RendererService* s_service;
};

RendererService* FalseColorRender::s_service = nullptr;

TEST_F(FalseColorRender, EveryPresetColoursTheFieldAsItsLegendBand)
{
    ColormapState state([](const Colormap& colormap) { s_service->setFalseColorMap(colormap); });
    expectLegendAgrees(state.colormap(), "the first value");
    for (const FalseColorPreset& preset : falseColorPresets()) {
        state.setColormap(preset.stops);
        expectLegendAgrees(preset.stops, preset.name);
    }
}

// Selecting the stored device drops both instances with their tables; the
// table must be in force again before anything renders.
TEST_F(FalseColorRender, TheTableStaysInForceAfterTheStoredDeviceIsSelected)
{
    ColormapState state([](const Colormap& colormap) { s_service->setFalseColorMap(colormap); });
    state.setColormap(falseColorPresets()[2].stops);
    AppSettings settings;
    settings.selectedGPUDeviceIndex = 0;
    s_service->applyRendererSettings(settings);
    expectLegendAgrees(falseColorPresets()[2].stops, "Skin Tones after the device was selected");
    const std::array<std::uint8_t, 4> green{0x46, 0xB9, 0x7D, 0xFF};
    EXPECT_EQ(renderedFalseColor(static_cast<std::uint8_t>(16 + 60 * 219 / 100)), green);
}

} // namespace
} // namespace qrw
