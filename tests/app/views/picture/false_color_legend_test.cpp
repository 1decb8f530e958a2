/*
 * Tests the legend beside the picture that explains the false colours, from its computed geometry
 * to the pixels on screen. falseColorLegendGeometry turns a colormap and a canvas size into tick
 * marks and colour bands, and these are compared as numbers. FalseColorLegendPainter is asked only
 * when it needs repainting. The last test runs the whole widget with its overlay and colormap
 * states, waiting for the slide to finish before it reads colours from a grab.
 */
#include "app/core/views/widget_test_support.h"
#include "support/pump_events.h"

#include "colormap_state.h"
#include "false_color_legend.h"
#include "false_color_presets.h"
#include "overlay_state.h"

#include <gtest/gtest.h>

#include <QImage>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// The height makes the numbers easy to follow: the scale spans 118 IRE, from -9 to 109, so one IRE
// is 10 pixels. Labels and ticks take the left 41 pixels, bands the right 41.
constexpr QSizeF kCanvas{82, 1180};

// Takes the colour as 0xRRGGBB: 0x096596 becomes 9, 101, 150.
QColor rgb(std::uint32_t value, int alpha = 255)
{
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, alpha);
}

const QColor kClear(0, 0, 0, 0);

TEST(FalseColorLegendGeometry, MarksEveryFiveIreWithTheLabelBoxAboveItsTick)
{
    const FalseColorLegendGeometry geometry = falseColorLegendGeometry({}, kCanvas, 20.0);
    ASSERT_EQ(geometry.marks.size(), 21u);
    // Marks stand 5 IRE apart from 0, so index 10 is 50. Its height is 1180 - 10 * (50 + 9) = 590,
    // and the label box from 578 to 598 is centred 2 pixels above that.
    const LegendMark& fifty = geometry.marks[10];
    EXPECT_EQ(fifty.label, "50");
    EXPECT_DOUBLE_EQ(fifty.tick.y1(), 590.0);
    EXPECT_DOUBLE_EQ(fifty.tick.y2(), 590.0);
    EXPECT_DOUBLE_EQ(fifty.tick.x1(), 31.0);
    EXPECT_DOUBLE_EQ(fifty.tick.x2(), 41.0);
    EXPECT_EQ(fifty.textBox, QRectF(0, 578, 31, 20));
    EXPECT_EQ(geometry.marks.front().label, "0");
    EXPECT_DOUBLE_EQ(geometry.marks.front().tick.y1(), 1180.0 - 1180.0 * 9 / 118);
    EXPECT_EQ(geometry.marks.back().label, "100");
    EXPECT_DOUBLE_EQ(geometry.marks.back().tick.y1(), 1180.0 - 1180.0 * 109 / 118);
}

// Each band: its top and bottom edge on the 1180-px canvas (10 px an IRE) and its colour.
struct Band {
    double top;
    double bottom;
    QColor color;
};

TEST(FalseColorLegendGeometry, BandsRunFromEachStopToTheNextAndTheLastToTheTop)
{
    const auto& presets = falseColorPresets();
    // A band reaches one pixel below its own stop, so neighbours overlap and no gap can show
    // between them: the stop at 50 IRE lies at 590 and its band ends at 591. The topmost band has
    // no such extra pixel. The first band, below the lowest stop, is clear, and an empty colormap
    // leaves one clear band over the full height.
    const struct {
        const char* name;
        Colormap colormap;
        std::vector<Band> bands; // bottom to top; for the default only its first two and last one
    } cases[] = {
        {"Default", defaultColormap(), {{1180, 1181, kClear}, {1090, 1181, rgb(0x2B0E2B)}, {0, 70, rgb(0x800000)}}},
        {"Clipping as Red", presets[1].stops, {{90, 1181, kClear}, {0, 90, rgb(0xFF0000)}}},
        {"Skin Tones",
         presets[2].stops,
         {{590, 1181, kClear},
          {510, 591, rgb(0x096596)},
          {460, 511, rgb(0x46B97D)},
          {390, 461, rgb(0x31C400)},
          {340, 391, rgb(0x81ED5D)},
          {290, 341, rgb(0xFF0000)},
          {0, 290, kClear}}},
        {"empty", {}, {{0, 1180, kClear}}},
        // Levels far off the scale are cut to a pixel beyond its edges.
        {"off the scale",
         {{-1e30, {1, 1, 1, 1}}, {1e30, {0, 0, 1, 1}}},
         {{1181, 1181, kClear}, {-1, 1182, rgb(0xFFFFFF)}, {0, -1, rgb(0x0000FF)}}},
    };
    for (const auto& c : cases) {
        const FalseColorLegendGeometry geometry = falseColorLegendGeometry(c.colormap, kCanvas, 20.0);
        // There is one band more than stops. This must hold before the picks below, which index
        // into the bands.
        ASSERT_EQ(geometry.bands.size(), c.colormap.size() + 1) << c.name;
        std::vector<LegendBand> checked = geometry.bands;
        if (std::string(c.name) == "Default") {
            checked = {geometry.bands[0], geometry.bands[1], geometry.bands.back()};
        }
        ASSERT_EQ(checked.size(), c.bands.size()) << c.name;
        for (std::size_t i = 0; i < checked.size(); ++i) {
            EXPECT_EQ(checked[i].rect.left(), 41.0) << c.name << " band " << i;
            EXPECT_EQ(checked[i].rect.right(), 82.0) << c.name << " band " << i;
            EXPECT_NEAR(checked[i].rect.top(), c.bands[i].top, 1e-9) << c.name << " band " << i;
            EXPECT_NEAR(checked[i].rect.bottom(), c.bands[i].bottom, 1e-9) << c.name << " band " << i;
            EXPECT_EQ(checked[i].color, c.bands[i].color) << c.name << " band " << i;
        }
    }
}

TEST(FalseColorLegendPainter, RepaintsOnlyForAnotherColormap)
{
    const FalseColorLegendPainter first(defaultColormap());
    // Both painters hold separately made default colormaps, so they are compared by content and
    // not by identity.
    EXPECT_FALSE(FalseColorLegendPainter(defaultColormap()).shouldRepaint(first));
    EXPECT_TRUE(FalseColorLegendPainter(falseColorPresets()[1].stops).shouldRepaint(first));
    EXPECT_TRUE(FalseColorLegendPainter(Colormap{}).shouldRepaint(first));
}

// The legend as the user sees it: full width only while false colour is on,
// the checkerboard through a transparent band, a new colormap at once.
TEST(FalseColorLegend, SlidesInAndShowsTheCurrentColormapOverTheCheckerboard)
{
    test::widgetApp();
    OverlayState overlay;
    ColormapState colormap([](const Colormap&) {});
    colormap.setColormap(falseColorPresets()[2].stops);
    QWidget window;
    window.resize(200, 1180);
    auto* legend = new FalseColorLegend(overlay, colormap, &window);
    // With 1180 pixels the widget has the same scale as the geometry tests, 10 pixels an IRE.
    legend->setFixedHeight(1180);
    window.show();
    test::settle();
    EXPECT_EQ(legend->width(), 0);

    overlay.toggleFalseColor(true);
    ASSERT_TRUE(test::pumpEvents([&] { return legend->width() == FalseColorLegend::kWidth; }, 5s));
    // Takes a new grab on each call, so it sees the current state. Column 70 lies well inside the
    // bands, away from ticks and labels.
    const auto at = [&](double level) {
        const QImage shot = legend->grab().toImage();
        return shot.pixelColor(70, static_cast<int>(legendLevelY(level, 1180)));
    };
    // In this preset 60 lies between the stops at 58 and 63, while 90 is above the last stop at
    // 80, where the band is clear.
    EXPECT_EQ(at(60), rgb(0x46B97D));
    const QColor checker = at(90);
    EXPECT_TRUE(checker == QColor(Qt::white) || checker == QColor(0xCC, 0xCC, 0xCC)) << checker.name().toStdString();
    // The clear band itself has alpha 0, so a full alpha proves something opaque was painted
    // beneath it.
    EXPECT_EQ(at(20).alpha(), 255) << "below the first stop the checkerboard shows";

    colormap.setColormap(defaultColormap());
    test::settle();
    EXPECT_EQ(at(90), rgb(0xFFFF01));
    EXPECT_EQ(at(95), rgb(0xFF8B00));
    EXPECT_EQ(at(60), rgb(0xD1D1D1));

    overlay.toggleFalseColor(false);
    ASSERT_TRUE(test::pumpEvents([&] { return legend->width() == 0; }, 5s));
}

} // namespace
} // namespace qrw
