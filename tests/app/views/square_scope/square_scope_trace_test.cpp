// The square scopes' traces against their graticules: colour bars and
// primaries rendered by the renderer library on the process's device, each
// lit pixel checked against where the graticule geometry draws its box or
// corner, then the vectorscope image shown by the view at two scales.

#include "app/core/views/widget_test_support.h"
#include "app/views/picture/picture_host_fixture.h"
#include "app_settings_notifier.h"
#include "capture_sources.h"
#include "native_buffer.h"
#include "ndi_service.h"
#include "recording_crash_reporter.h"
#include "square_scope_panel.h"
#include "support/generated_source.h"
#include "overlay_state.h"
#include "renderer_library.h"
#include "texture_registry.h"
#include "chromaticity_view.h"
#include "diamond_view.h"
#include "vectorscope_view.h"
#include "views/geometry/chromaticity_graticule.h"
#include "views/geometry/vectorscope_graticule_geometry.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qrw {
namespace {

namespace geo = ::qrw::geometry;
using Bytes = std::vector<std::uint8_t>;

// Side of the square scope image in pixels, taken from the graticule's geometry so that buffers,
// row strides and drawn boxes agree on one size.
constexpr int kScopeSide = geo::kSquareScopeSize;
// A renderer instance of its own, apart from the live and the still one.
constexpr std::uint8_t rendererId = 5;
// Slack in canvas units, allowed around each box and, with half a unit more, around each corner
// mark.
constexpr double tolerance = 1.0;

// Column and row in the scope image, counted from the top left. It names a whole pixel, so
// conversions to the canvas add 0.5 to reach its middle.
struct Pixel {
    int x, y;
};

using Rgb8 = std::array<int, 3>;

// Each row band of the frame is one list of colours side by side.
Bytes frameOf(const std::vector<std::vector<Rgb8>>& bands, std::uint32_t w, std::uint32_t h)
{
    Bytes out;
    out.reserve(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        // Integer division spreads the bands evenly over the height. The list of bands, and each
        // band in it, must hold at least one entry, or the indexing runs out of range.
        const auto& band = bands[y * bands.size() / h];
        for (std::uint32_t x = 0; x < w; ++x) {
            // The same spreading across the width: with four colours and w = 400, x = 99 gives 99
            // * 4 / 400 = 0 and x = 100 gives 1, so each colour is 100 pixels wide.
            const Rgb8& c = band[x * band.size() / w];
            out.insert(out.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2]), 255});
        }
    }
    return out;
}

// Chooses which scope pointer of DstPointers renderSquare fills in, and so which image it returns.
enum class Square { vector, chroma };

// The square-scope image of a frame, or empty when the renderer failed.
Bytes renderSquare(const Bytes& frame, std::uint32_t w, std::uint32_t h, qrw_rocl_colorspace_e space, Square which)
{
    // The renderer is given a picture buffer as well, but its content is dropped on return; only
    // the scope image reaches the caller.
    Bytes picture(std::size_t{w} * h * 4);
    Bytes scope(std::size_t{kScopeSide} * kScopeSide * 4);
    DstPointers dst{};
    dst.img_rgba = picture.data();
    (which == Square::vector ? dst.sc_vector : dst.sc_chroma) = scope.data();
    RendererLibrary& library = RendererLibrary::instance();
    // The LUT is switched off first, so that the colours of the frame reach the scope unaltered by
    // it. If that call fails the pipeline is not run, and a failure of either one returns the
    // empty image that callers assert against.
    if (library.toggleLut(rendererId, false) != qrw_rocl_res_ok
        || library.renderPipeline(rendererId, frame.data(), {w, h}, qrw_rocl_pixfmt_rgba_8888, dst, space, MaskParams{},
                                  PeakingParams{}, ZebraParams{})
               != qrw_rocl_res_ok) {
        return {};
    }
    return scope;
}

// Collects, row by row, the pixels whose alpha is not zero. Colour plays no part, so an opaque
// black pixel counts as well. The image must be kScopeSide wide: index kScopeSide + 3 becomes x =
// 3, y = 1.
std::vector<Pixel> lit(const Bytes& image)
{
    std::vector<Pixel> out;
    for (std::size_t i = 0; i < image.size() / 4; ++i) {
        if (image[i * 4 + 3] != 0) {
            out.push_back({static_cast<int>(i % kScopeSide), static_cast<int>(i / kScopeSide)});
        }
    }
    return out;
}

// The pixel's centre on the canvas at a zoom.
geo::Point canvasCentre(Pixel p, double zoom)
{
    // The zoom changes the rectangle the image fills, and k is the size of one image pixel in
    // canvas units. With a rectangle as wide as the image k is 1, and pixel 0 has its centre half
    // a unit from the left edge.
    const geo::SquareRect r = geo::vectorscopeImageRect(zoom);
    const double k = r.side / kScopeSide;
    return {r.left + (p.x + 0.5) * k, r.top + (p.y + 0.5) * k};
}

// One bar for each graticule target, in the targets' order, with every channel scaled by the
// fraction: a full channel at 0.75 becomes 255 * 0.75 = 191.25, rounded to 191.
std::vector<Rgb8> barsAt(double fraction)
{
    std::vector<Rgb8> bars;
    for (const geo::VectorscopeMark& t : geo::kVectorscopeTargets) {
        const geo::Rgb c = geo::rgbOfHex(t.rgb);
        bars.push_back({static_cast<int>(std::lround(c.r * 255 * fraction)),
                        static_cast<int>(std::lround(c.g * 255 * fraction)),
                        static_cast<int>(std::lround(c.b * 255 * fraction))});
    }
    return bars;
}

// Settings and overlay state are single instances shared by the whole process, so each test starts
// by putting them back to a known state.
class SquareScopeTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::widgetApp();
        // Emptied before any settings are loaded, so that no save hook set earlier is in place
        // while the tests change them.
        AppSettingsNotifier::instance().setSaveHook({});
        AppSettingsNotifier::instance().setLoaded(AppSettings{});
        // The overlay test turns this on, and a failed assertion there can leave it on for the
        // next test.
        OverlayState::instance().setActive(false);
    }
};

// Checks both directions for each colour space and bar level: no lit pixel lies outside all boxes,
// and no box is left without a lit pixel. Either check alone would miss errors, since a trace
// gathered in a single box passes the first.
TEST_F(SquareScopeTrace, EveryColourBarLiesInsideItsGraticuleBox)
{
    struct Case {
        qrw_rocl_colorspace_e renderer;
        geo::ColorSpace graticule;
    };
    const Case cases[] = {{qrw_rocl_colorspace_bt601, geo::ColorSpace::bt601},
                          {qrw_rocl_colorspace_bt709, geo::ColorSpace::bt709},
                          {qrw_rocl_colorspace_bt2020, geo::ColorSpace::bt2020}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour space " << int(c.graticule));
        const geo::VectorscopeGraticule g = geo::vectorscopeGraticule({1.0, c.graticule, true, false});
        for (const bool full : {true, false}) {
            SCOPED_TRACE(full ? "100 % bars" : "75 % bars");
            const std::uint32_t w = 600, h = 8;
            const Bytes image =
                renderSquare(frameOf({barsAt(full ? 1.0 : 0.75)}, w, h), w, h, c.renderer, Square::vector);
            ASSERT_FALSE(image.empty()) << "the renderer failed";
            const std::vector<Pixel> trace = lit(image);
            // An empty trace would let the pixel loop below pass without checking anything.
            ASSERT_FALSE(trace.empty());
            // Box 2i is target i's, box 2i + 1 its 75 % box.
            const auto boxOf = [&](std::size_t target) { return g.boxes[2 * target + (full ? 0 : 1)]; };
            for (const Pixel p : trace) {
                bool inside = false;
                for (std::size_t t = 0; t < geo::kVectorscopeTargets.size(); ++t) {
                    // The zoom of 1.0 has to match the one the graticule was built with, or pixels
                    // and boxes would lie on different scales.
                    inside = inside || geo::insideBox(boxOf(t), g.zoom, canvasCentre(p, 1.0), tolerance);
                }
                EXPECT_TRUE(inside) << "trace pixel (" << p.x << ", " << p.y << ") outside every box";
            }
            for (std::size_t t = 0; t < geo::kVectorscopeTargets.size(); ++t) {
                // Finds a colour that went missing or landed in a neighbour's box, which the loop
                // above accepts.
                const bool hit = std::any_of(trace.begin(), trace.end(), [&](Pixel p) {
                    return geo::insideBox(boxOf(t), g.zoom, canvasCentre(p, 1.0), tolerance);
                });
                EXPECT_TRUE(hit) << geo::kVectorscopeTargets[t].label << " has no trace in its box";
            }
        }
    }
}

TEST_F(SquareScopeTrace, Bt709PrimariesLandOnTheTriangleAndWhiteOnTheD65Dot)
{
    const std::uint32_t w = 400, h = 4;
    // Four flat colours without any blending between them, so each should light a single point of
    // the diagram.
    const Bytes image = renderSquare(frameOf({{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}, w, h), w, h,
                                     qrw_rocl_colorspace_bt709, Square::chroma);
    ASSERT_FALSE(image.empty()) << "the renderer failed";
    const geo::ChromaticityGraticule g = geo::chromaticityGraticule(std::nullopt);
    // The second polyline is the BT.709 triangle; its points are read in the order red, green,
    // blue, matching the names below.
    const std::vector<geo::Point>& triangle = g.polylines[1].points;
    const geo::Point marks[] = {triangle[0], triangle[1], triangle[2], g.dots[0]};
    const char* names[] = {"red corner", "green corner", "blue corner", "D65"};
    const auto near = [](Pixel p, geo::Point mark) {
        // The image lies at (10, 10) of the canvas at 1:1.
        return std::fabs(p.x + 0.5 + geo::kSquareImageOffset - mark.x) <= tolerance + 0.5
               && std::fabs(p.y + 0.5 + geo::kSquareImageOffset - mark.y) <= tolerance + 0.5;
    };
    const std::vector<Pixel> trace = lit(image);
    // Exactly one pixel for each colour: a colour smeared over several pixels or two colours
    // falling together changes the count.
    ASSERT_EQ(trace.size(), 4u);
    for (std::size_t m = 0; m < 4; ++m) {
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](Pixel p) { return near(p, marks[m]); })) << names[m];
    }
}

// A neutral picture's trace on the white point stays in sight under the D65
// mark, drawn as a ring around it.
TEST_F(SquareScopeTrace, TheNeutralTraceShowsInsideTheWhitePointRing)
{
    // This point is in image coordinates, without the canvas offset, which is added further down.
    // The cast picks the pixel that contains it.
    const geo::Point d65 = geo::chromaticityPoint(geo::d65);
    const int traceX = static_cast<int>(d65.x), traceY = static_cast<int>(d65.y);
    const QColor trace(0, 255, 0);
    // The frame is made up here, a single green pixel on black, so this test does not depend on
    // the renderer. It goes into the slot before the view is asked for its live texture.
    test::PictureHost host;
    host.showFrame(TextureRegistry::kChromaticitySlot, kScopeSide, kScopeSide,
                   [&](int x, int y) { return x == traceX && y == traceY ? trace : QColor(Qt::black); });
    ChromaticityView view;
    ASSERT_NE(view.liveTexture(), nullptr);
    for (const double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const QImage shot = view.render(scale);
        const auto at = [&](double x, double y) {
            return shot.pixelColor(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
        };
        // The trace pixel's middle on the canvas: its own colour, not the mark's.
        const double cx = traceX + 0.5 + geo::kSquareImageOffset, cy = traceY + 0.5 + geo::kSquareImageOffset;
        // Green high and red low together show that the trace's own colour is on top; a reddish
        // mark drawn over it would raise the red.
        EXPECT_GT(at(cx, cy).green(), 200);
        EXPECT_LT(at(cx, cy).red(), 60);
        // The ring, around the white point.
        const geo::Point mark = geo::chromaticityGraticule(std::nullopt).dots[geo::kWhitePointDot];
        int reddest = 0;
        // Walks once round the ring in steps of 0.05 radian and keeps the strongest excess of red
        // over green. Taking the difference keeps white or grey lines from counting: white gives
        // 255 - 255 = 0.
        for (double a = 0; a < 6.28; a += 0.05) {
            const QColor c = at(mark.x + geo::kWhitePointRingRadius * std::cos(a),
                                mark.y + geo::kWhitePointRingRadius * std::sin(a));
            reddest = std::max(reddest, c.red() - c.green());
        }
        EXPECT_GT(reddest, 120) << "no ring around D65";
    }
}

TEST_F(SquareScopeTrace, TheViewDrawsTheTraceWhereTheGraticuleIsAtEveryScale)
{
    const std::uint32_t w = 600, h = 8;
    const Bytes image = renderSquare(frameOf({barsAt(0.75)}, w, h), w, h, qrw_rocl_colorspace_bt709, Square::vector);
    ASSERT_FALSE(image.empty()) << "the renderer failed";
    const std::vector<Pixel> trace = lit(image);
    ASSERT_FALSE(trace.empty());
    test::PictureHost host;
    // Plays the rendered scope image back as the slot's frame, alpha included, so the view shows
    // the very pixels that the trace list was taken from.
    host.showFrame(TextureRegistry::kVectorscopeSlot, kScopeSide, kScopeSide, [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kScopeSide + x) * 4;
        return QColor(image[i], image[i + 1], image[i + 2], image[i + 3]);
    });
    const auto brightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    for (const double zoom : {1.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "scale " << zoom);
        AppSettings s;
        s.vScopeScale = zoom;
        s.showSMPTEVectorscopeBoxes = false;
        // Loaded before the view is made, and with the same zoom as the graticule and canvasCentre
        // below, so all three describe one layout.
        AppSettingsNotifier::instance().setLoaded(s);
        VectorscopeView view;
        ASSERT_NE(view.liveTexture(), nullptr);
        const geo::VectorscopeGraticule g = geo::vectorscopeGraticule({zoom, geo::ColorSpace::bt709, true, false});
        // Drawn at twice the canvas's size, as a large cell shows it.
        constexpr double canvasScale = 2.0;
        const QImage shot = view.render(canvasScale);
        int shown = 0;
        for (const Pixel p : trace) {
            const geo::Point at = canvasCentre(p, zoom);
            const std::size_t i = (static_cast<std::size_t>(p.y) * kScopeSide + p.x) * 4;
            // A channel sum under 192 is skipped. The drawn pixel must then reach 144, which lets
            // scaling and blending take up to a quarter of the brightness of the dimmest pixel
            // tested.
            if (image[i] + image[i + 1] + image[i + 2] < 3 * 64) {
                continue; // too dim to tell from a graticule line
            }
            const QRgb drawn = shot.pixel(static_cast<int>(at.x * canvasScale), static_cast<int>(at.y * canvasScale));
            EXPECT_GE(brightness(drawn), 3 * 48) << "trace pixel (" << p.x << ", " << p.y << ") not drawn";
            bool inside = false;
            for (std::size_t t = 0; t < geo::kVectorscopeTargets.size(); ++t) {
                // The odd entries are the 75 % boxes, matching the bars rendered at 0.75.
                inside = inside || geo::insideBox(g.boxes[2 * t + 1], g.zoom, at, tolerance);
            }
            EXPECT_TRUE(inside) << "trace pixel (" << p.x << ", " << p.y << ") outside the boxes";
            ++shown;
        }
        // Fails if every trace pixel was skipped as too dim, when the loop would have checked
        // nothing.
        EXPECT_GT(shown, 0);
    }
}

TEST_F(SquareScopeTrace, WhileTheOverlayIsOnTheStillLiesOverTheLiveImage)
{
    test::PictureHost host;
    const QColor live(0, 200, 0);
    const QColor still(0, 0, 200);
    // Holds a factory instead of a view, so that each view is created only after both of its slots
    // have a frame.
    struct Case {
        const char* name;
        int slot;
        std::function<SquareScopeCanvas*()> make;
    };
    const Case cases[] = {
        {"vectorscope", TextureRegistry::kVectorscopeSlot, [] { return new VectorscopeView; }},
        {"chromaticity", TextureRegistry::kChromaticitySlot, [] { return new ChromaticityView; }},
        {"diamond", TextureRegistry::kDiamondSlot, [] { return new DiamondView; }},
    };
    // Most of the image's pixels show the colour; graticule lines cross the rest.
    const auto mostly = [](const QImage& shot, const QColor& colour) {
        int count = 0;
        // Covers the 256 by 256 pixels that start at canvas position 10. Colours must match
        // exactly, so pixels blended with a graticule line do not count, and more than half the
        // image's area has to match.
        for (int y = 10; y < 266; ++y) {
            for (int x = 10; x < 266; ++x) {
                count += shot.pixelColor(x, y) == colour ? 1 : 0;
            }
        }
        return count > kScopeSide * kScopeSide / 2;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.showFrame(c.slot, kScopeSide, kScopeSide, [&](int, int) { return live; });
        // The still image's slot directly follows the live one of the same kind.
        host.showFrame(c.slot + 1, kScopeSide, kScopeSide, [&](int, int) { return still; });
        OverlayState::instance().setActive(false);
        std::unique_ptr<SquareScopeCanvas> view(c.make());
        ASSERT_NE(view->liveTexture(), nullptr);
        // The still slot already holds a frame here, so it is the overlay state, not the slot's
        // content, that decides whether a still is offered.
        EXPECT_EQ(view->stillTexture(), nullptr);
        EXPECT_TRUE(mostly(view->render(1.0), live));
        OverlayState::instance().setActive(true);
        ASSERT_NE(view->stillTexture(), nullptr);
        EXPECT_TRUE(mostly(view->render(1.0), still));
        OverlayState::instance().setActive(false);
        // Switching the overlay off must bring the live image back in the same view, with no new
        // frame delivered.
        EXPECT_TRUE(mostly(view->render(1.0), live));
    }
}

// A pick in the header goes, through broadcastSquareScopeType, to the
// application's NDI service and on to its running video worker, which from
// its next frame on renders that kind's image only.
TEST_F(SquareScopeTrace, APickReachesTheRunningVideoWorkerThroughTheNdiService)
{
    // Installed before the service is first used, so that it is in place for everything the
    // service does during the test.
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    NdiService& ndi = NdiService::instance();
    // As the application's start-up sequence starts it.
    std::optional<std::optional<std::string>> started;
    // The outer optional tells whether the callback has run, the inner one carries its error.
    // Waiting checks the outer; success is an inner value of nullopt.
    ndi.start({}, [&started](const std::optional<std::string>& error) { started = error; });
    ASSERT_TRUE(test::pumpEvents([&] { return started.has_value(); }, std::chrono::seconds(60)));
    ASSERT_EQ(*started, std::nullopt);
    std::map<int, int> updates;
    // Counts the images that arrive for each slot. The handler is given ownership of the buffer
    // and must release it, or every frame would leak.
    ndi.setSlotUpdate([&updates](int slot, std::uint8_t* buffer, std::int32_t, std::int32_t) {
        ++updates[slot];
        releaseNativeBuffer(buffer);
    });
    const std::optional<std::size_t> index = test::discoverSource(ndi, "Bars 576p50");
    ASSERT_TRUE(index);
    const AppSettings settings = AppSettingsNotifier::instance().state();
    // The worker has to start on the vectorscope, or picking chromaticity below would not be a
    // change.
    ASSERT_EQ(settings.squareScopeType, SquareScopeTypes::vector);
    ndi.startVideoWorker(
        ndi.sourceAt(*index), [](const LiveFrame&) {}, renderStateFrom(settings, {}, false));
    constexpr auto bound = std::chrono::seconds(60);
    // Waits for the worker's port as well as a first image, so the pick is made when there is a
    // running worker to receive it.
    ASSERT_TRUE(test::pumpEvents(
        [&] { return ndi.hasVideoWorkerPort() && updates[TextureRegistry::kVectorscopeSlot] > 0; }, bound));
    EXPECT_EQ(updates[TextureRegistry::kChromaticitySlot], 0);

    // Made without a callback of its own, unlike a panel that is handed one, so the pick takes the
    // panel's default route.
    SquareScopePanel panel;
    panel.header().pick(SquareScopeTypes::chroma);
    ASSERT_TRUE(test::pumpEvents([&] { return updates[TextureRegistry::kChromaticitySlot] > 0; }, bound));
    // Frames come in order: after the first chromaticity image no vectorscope image follows.
    const int vectorscopes = updates[TextureRegistry::kVectorscopeSlot];
    const int chromaticities = updates[TextureRegistry::kChromaticitySlot];
    // Three more chromaticity images give a stray vectorscope image time to show up. If the count
    // was 1, this waits until it reaches 4.
    ASSERT_TRUE(
        test::pumpEvents([&] { return updates[TextureRegistry::kChromaticitySlot] >= chromaticities + 3; }, bound));
    EXPECT_EQ(updates[TextureRegistry::kVectorscopeSlot], vectorscopes);
    EXPECT_EQ(updates[TextureRegistry::kDiamondSlot], 0);

    bool stopped = false;
    // Waits for the capture to end before the locals captured by the callbacks go out of scope.
    ndi.stopCapture([&stopped] { stopped = true; });
    ASSERT_TRUE(test::pumpEvents([&stopped] { return stopped; }, bound));
    // Replaces the handler that refers to the local map, which is about to be destroyed. The new
    // one captures nothing and still releases any buffer that arrives late.
    ndi.setSlotUpdate([](int, std::uint8_t* buffer, std::int32_t, std::int32_t) { releaseNativeBuffer(buffer); });
}

} // namespace
} // namespace qrw
