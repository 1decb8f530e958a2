// The live luminance waveform of the stand-in bars source, drawn by a tile:
// frames go from the generated NDI source through the video worker and the
// renderer into the texture slots and the plug-in's textures, and the 75 %
// bars' trace must lie where the graticule puts 75 %.

#include "app/core/views/widget_test_support.h"
#include "app/views/picture/picture_host_fixture.h"
#include "app_settings_notifier.h"
#include "capture_sources.h"
#include "overlay_state.h"
#include "ndi_service.h"
#include "support/generated_source.h"
#include "recording_crash_reporter.h"
#include "renderer_library.h"
#include "scaled_canvas.h"
#include "stale_mark.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"
#include "waveform_slot.h"
#include "waveform_slot_header.h"
#include "waveform_tile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>

namespace qrw {
namespace {

using namespace std::chrono_literals;
namespace geo = geometry;

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s)
{
    return test::pumpEvents(done, timeout);
}

double brightness(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// The brightest row of column x between rows top and bottom (exclusive).
int brightestRow(const QImage& image, int x, int top, int bottom)
{
    int best = top;
    for (int y = top; y < bottom; ++y) {
        if (brightness(image.pixel(x, y)) > brightness(image.pixel(x, best))) {
            best = y;
        }
    }
    return best;
}

// Distance from a horizontal line at `y` to the span [row, row + size) of a pixel row.
// The screen column of the canvas that image column x's middle lands in, at `placement`.
int screenColumn(const WaveformCanvas& canvas, const WaveformCanvasPlacement& placement, double x)
{
    return static_cast<int>(std::floor(placement.toScreen().map(QPointF(canvas.imageOrigin().x() + x + 0.5, 0.0)).x()));
}

double rowDistance(int row, double y, double size = 1.0)
{
    return std::max({0.0, y - (row + size), row - y});
}

TEST(WaveformTrace, BarsOfTheLiveSourceLieOnTheirGraticuleRow)
{
    test::widgetApp();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    ASSERT_EQ(RendererLibrary::instance().toggleLut(0, false), qrw_rocl_res_ok);
    test::SlotHost slotHost;
    TextureRegistry& registry = slotHost.registry();

    std::unique_ptr<NdiService> service = test::serviceIntoSlots(registry);
    const std::optional<std::size_t> index = test::discoverSource(*service, "Bars 1080p59.94");
    ASSERT_TRUE(index);

    // Slot 0 starts on the RGB waveform, so the worker renders no luminance image.
    AppSettings settings;
    settings.scopeLayout = {ScopeTypes::rgbOverlayed, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade};
    settings.linesEnabled[static_cast<std::size_t>(ScopeTypes::luma)] = false;
    AppSettingsNotifier::instance().setLoaded(settings);
    AppSettingsNotifier::instance().setSaveHook({});
    UIStateNotifier::instance().setTexturesInitialized(true);
    int frames = 0;
    service->startVideoWorker(
        service->sourceAt(*index), [&frames](const LiveFrame&) { ++frames; }, renderStateFrom(settings, {}, false));
    ASSERT_TRUE(pumpUntil([&] { return frames >= 3 && service->hasVideoWorkerPort(); }));
    EXPECT_EQ(registry.slot(TextureRegistry::kLumaSlot)->read().buffer, nullptr);

    {
        WaveformSlot slot(0, nullptr,
                          [&](const std::vector<ScopeTypes>& kinds) { broadcastScopeSet(*service, kinds); });
        // Scale 2: the frame's inset of 1 around a 1200 x 612 column.
        slot.resize(1202, 614);
        slot.show();
        // The user picks the luminance waveform: the worker is told, and the luma slot fills.
        slot.tile().header().pick(ScopeTypes::luma);
        ASSERT_EQ(slot.tile().textureSlots().live, TextureRegistry::kLumaSlot);
        const std::int64_t texture = registry.slot(TextureRegistry::kLumaSlot)->read().textureId;
        ASSERT_TRUE(pumpUntil([&] {
            const auto image = slotHost.host->textureImage(texture);
            return image != nullptr && image->width == geo::kWaveformWidth;
        }));
        ASSERT_NE(slot.tile().canvas().liveTexture(), nullptr);
        const int rebuilds = slot.tile().rebuildCount();
        const int before = frames;
        ASSERT_TRUE(pumpUntil([&] { return frames >= before + 5; }));
        EXPECT_EQ(slot.tile().rebuildCount(), rebuilds) << "a tile rebuilds per frame";
        ASSERT_DOUBLE_EQ(slot.tile().scaledCanvas().scaleFactor(), 2.0);

        // The 75 % grey bar fills the first seventh of the picture's width.
        const int code =
            static_cast<int>(std::lround(geo::studioYCbCr(191.25, 191.25, 191.25, geo::ColorSpace::bt709).y));
        const int columns[] = {10, 40, 70};
        constexpr int searchRows = 20;
        constexpr double traceBrightness = 3 * 64;
        double traceRow = 0;
        for (WFScaleTypes scale : {WFScaleTypes::percentage, WFScaleTypes::bits}) {
            SCOPED_TRACE(enumText(scale));
            AppSettingsNotifier::instance().setScaleType(ScopeTypes::luma, scale);
            const geo::WaveformScale s = geometryScale(scale);
            const double y = geo::graticuleValueRow(geo::WaveformKind::luma, s,
                                                    geo::graticuleValueOfCode(geo::WaveformKind::luma, s, code))
                             + geo::kWaveformImageTop;
            traceRow = y;
            test::settle();
            const QImage canvas = slot.tile().canvas().render(1.0);
            const QImage scaled = slot.grab().toImage();
            if (const QByteArray folder = qgetenv("QRW_SHOT_DIR"); !folder.isEmpty()) {
                scaled.save(
                    QDir(QString::fromUtf8(folder)).filePath(QStringLiteral("bars_luma_%1.png").arg(int(scale))));
            }
            // Only the bar lies this close to 75 %: the ramp is near black in these
            // columns and the moving box at 100 %, which may saturate as brightly.
            const int from = static_cast<int>(y) - searchRows;
            const int to = static_cast<int>(y) + searchRows;
            const WaveformCanvas& view = slot.tile().canvas();
            for (const int column : columns) {
                const int x = screenColumn(view, view.placementAt(1.0), column);
                const int row = brightestRow(canvas, x, from, to);
                EXPECT_GT(brightness(canvas.pixel(x, row)), traceBrightness) << "no trace in column " << column;
                EXPECT_EQ(row, static_cast<int>(std::floor(y))) << "column " << column << " line " << y;
                // The same through the scaled view: the column sits 1 px inside the frame.
                const int x2 = 1 + view.x() + screenColumn(view, view.placement(), column);
                const int top2 = 1 + 2 * (WaveformTile::columnHeight - WaveformTile::canvasHeight);
                const int row2 = brightestRow(scaled, x2, top2 + 2 * from, top2 + 2 * to);
                EXPECT_GT(brightness(scaled.pixel(x2, row2)), traceBrightness) << "scaled column " << column;
                EXPECT_LE(rowDistance(row2 - top2, 2 * y, 1.0), 2.0) << "scaled column " << column;
            }
        }

        // Drawn smaller than 1:1, as in the narrow layout, the trace still shows.
        constexpr double narrow = 0.83;
        slot.resize(2 + static_cast<int>(std::lround(WaveformTile::columnWidth * narrow)),
                    2 + static_cast<int>(std::lround(WaveformTile::columnHeight * narrow)));
        test::settle();
        const double small = slot.tile().scaledCanvas().scaleFactor();
        ASSERT_NEAR(small, narrow, 0.01);
        const QImage shrunk = slot.grab().toImage();
        if (const QByteArray folder = qgetenv("QRW_SHOT_DIR"); !folder.isEmpty()) {
            shrunk.save(QDir(QString::fromUtf8(folder)).filePath(QStringLiteral("bars_luma_narrow.png")));
        }
        const QPoint canvasAt = slot.tile().canvas().mapTo(&slot, QPoint(0, 0));
        for (const int column : columns) {
            const WaveformCanvas& view = slot.tile().canvas();
            const int x = canvasAt.x() + screenColumn(view, view.placement(), column);
            const int near = canvasAt.y() + static_cast<int>(std::floor(traceRow * small));
            const int row = brightestRow(shrunk, x, near - 3, near + 4);
            EXPECT_GT(brightness(shrunk.pixel(x, row)), traceBrightness) << "no trace at 0.83 in column " << column;
        }
    }

    UIStateNotifier::instance().setTexturesInitialized(false);
    bool disposed = false;
    service->dispose([&disposed] { disposed = true; });
    ASSERT_TRUE(pumpUntil([&disposed] { return disposed; }));
}

// 75 % bars over a strip of eleven steps, rendered by the renderer and shown
// by luma and YUV parade tiles in percent: each step lights the row of its
// graticule line (luma 0 to 100 %, Cb and Cr -50 to +50 %). The steps' codes
// are the levels' nearest codes; the bars' levels lie between the lines.
TEST(WaveformTrace, StepLevelsOfARenderedFrameLieOnTheirPercentLines)
{
    test::widgetApp();
    constexpr int steps = 11;
    constexpr std::uint32_t w = 1320, h = 64;
    const geo::WaveformScale percent = geo::WaveformScale::percentage;
    const auto lineCode = [&](geo::WaveformKind kind, int line, geo::YuvComponent c) {
        return geo::nearestCode(
            geo::codeOfGraticuleValue(kind, percent, geo::graticuleLineValue(kind, percent, line, c), c));
    };
    // Step i on luma line 10 - i, on Cb line i and on Cr line 10 - i.
    const auto stepCodes = [&](int i) {
        return std::array<int, 3>{lineCode(geo::WaveformKind::luma, steps - 1 - i, geo::YuvComponent::luma),
                                  lineCode(geo::WaveformKind::yuvParade, i, geo::YuvComponent::cb),
                                  lineCode(geo::WaveformKind::yuvParade, steps - 1 - i, geo::YuvComponent::cr)};
    };
    std::vector<std::uint8_t> frame;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; x += 2) {
            std::array<int, 3> codes{};
            if (y < h / 2) {
                const QColor bar = test::barAt(static_cast<int>(x), static_cast<int>(w));
                const geo::YCbCr c = geo::studioYCbCr(bar.red(), bar.green(), bar.blue(), geo::ColorSpace::bt709);
                codes = {geo::nearestCode(c.y), geo::nearestCode(c.cb), geo::nearestCode(c.cr)};
            } else {
                codes = stepCodes(static_cast<int>(x * steps / w));
            }
            const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
            frame.insert(frame.end(), {byte(codes[1]), byte(codes[0]), byte(codes[2]), byte(codes[0])});
        }
    }
    std::vector<std::uint8_t> picture(std::size_t{w} * h * 4),
        luma(std::size_t{geo::kWaveformWidth} * geo::kWaveformHeight * 4), parade(luma.size());
    DstPointers dst{};
    dst.img_rgba = picture.data();
    dst.wf_luma = luma.data();
    dst.wf_yuv_parade = parade.data();
    ASSERT_EQ(RendererLibrary::instance().renderPipeline(0, frame.data(), FrameSize{w, h}, qrw_rocl_pixfmt_uyvy_422,
                                                         dst, qrw_rocl_colorspace_bt709, {}, {}, {}),
              qrw_rocl_res_ok);

    AppSettings settings;
    settings.scopeLayout = {ScopeTypes::luma, ScopeTypes::yuvParade, ScopeTypes::luma};
    AppSettingsNotifier::instance().setLoaded(settings);
    AppSettingsNotifier::instance().setSaveHook({});
    OverlayState::instance().setActive(false);
    test::PictureHost host;
    const auto imageOf = [](const std::vector<std::uint8_t>& image) {
        return [&image](int x, int y) {
            const std::uint8_t* p = &image[(static_cast<std::size_t>(y) * geo::kWaveformWidth + x) * 4];
            return QColor(p[0], p[1], p[2], p[3]);
        };
    };
    host.showFrame(TextureRegistry::kLumaSlot, geo::kWaveformWidth, geo::kWaveformHeight, imageOf(luma));
    host.showFrame(TextureRegistry::kYuvParadeSlot, geo::kWaveformWidth, geo::kWaveformHeight, imageOf(parade));

    // The traces are saturated (the chroma ones coloured); a line alone is a
    // faint grey.
    constexpr double traceBrightness = 3 * 150;
    const auto stepColumn = [](int i) { return (static_cast<std::uint32_t>(i) * w + w / 2) / steps; };
    const struct {
        int slot;
        const char* name;
    } tiles[] = {{0, "luma"}, {1, "yuv_parade"}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.name);
        WaveformSlot slot(t.slot, nullptr, [](const std::vector<ScopeTypes>&) {});
        slot.resize(WaveformTile::columnWidth + 2, WaveformTile::columnHeight + 2);
        slot.show();
        test::settle();
        const QImage canvas = slot.tile().canvas().render(1.0);
        if (const QByteArray folder = qgetenv("QRW_SHOT_DIR"); !folder.isEmpty()) {
            // Three times the size, so that single rows can be told apart by eye.
            constexpr int zoom = 3;
            slot.resize(zoom * WaveformTile::columnWidth + 2, zoom * WaveformTile::columnHeight + 2);
            test::settle();
            slot.grab().toImage().save(
                QDir(QString::fromUtf8(folder)).filePath(QStringLiteral("steps_%1.png").arg(QLatin1String(t.name))));
        }
        // (image column, canvas y of the line) of each step's trace.
        std::vector<std::pair<int, double>> traces;
        for (int i = 0; i < steps; ++i) {
            const std::uint32_t x = stepColumn(i);
            if (t.slot == 0) {
                traces.push_back({geo::waveformColumn(x, w),
                                  geo::graticuleLineCanvasY(geo::WaveformKind::luma, percent, steps - 1 - i)});
                continue;
            }
            const geo::WaveformKind kind = geo::WaveformKind::yuvParade;
            traces.push_back({geo::paradeColumn(0, x, w), geo::graticuleLineCanvasY(kind, percent, steps - 1 - i)});
            traces.push_back(
                {geo::paradeColumn(1, x, w), geo::graticuleLineCanvasY(kind, percent, i, geo::YuvComponent::cb)});
            traces.push_back({geo::paradeColumn(2, x, w),
                              geo::graticuleLineCanvasY(kind, percent, steps - 1 - i, geo::YuvComponent::cr)});
        }
        const WaveformCanvas& view = slot.tile().canvas();
        for (const auto& [column, lineY] : traces) {
            const int x = screenColumn(view, view.placementAt(1.0), column);
            const int row = static_cast<int>(std::floor(lineY));
            EXPECT_GT(brightness(canvas.pixel(x, row)), traceBrightness) << "no trace on the line at column " << column;
            for (const int off : {row - 1, row + 1}) {
                EXPECT_LT(brightness(canvas.pixel(x, off)), traceBrightness)
                    << "trace beside the line at column " << column << " row " << off;
            }
        }
    }
}

// Counts the paint events a widget gets.
// Luma in every slot, without the graticule lines over the pixels looked at.
void showLumaWithoutLines()
{
    AppSettings settings;
    settings.scopeLayout = {ScopeTypes::luma, ScopeTypes::luma, ScopeTypes::luma};
    settings.linesEnabled[static_cast<std::size_t>(ScopeTypes::luma)] = false;
    AppSettingsNotifier::instance().setLoaded(settings);
    AppSettingsNotifier::instance().setSaveHook({});
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A tile over the host's textures drawn smaller than 1:1, as in the narrow
// layout: every one-row trace of the live image shows; a new image repaints
// the canvas alone, without a rebuild; the still shows only in its cut.
TEST(WaveformTileTextures, ShrunkTileKeepsEveryTraceAndFollowsNewImages)
{
    constexpr int spacing = 16;
    constexpr int traceGreen = 200;
    const auto traces = [](int shift) {
        return
            [shift](int, int y) { return (y - shift) % spacing == 0 ? QColor(0, traceGreen, 0) : QColor(Qt::black); };
    };
    test::widgetApp();
    showLumaWithoutLines();
    OverlayState& overlay = OverlayState::instance();
    overlay.setActive(false);
    test::PictureHost host;
    host.showFrame(TextureRegistry::kLumaSlot, geo::kWaveformWidth, geo::kWaveformHeight, traces(5));
    host.showFrame(TextureRegistry::kLumaSlot + 1, geo::kWaveformWidth, geo::kWaveformHeight,
                   [](int, int) { return QColor(0, 0, 255); });

    // Where image pixel (x, y) lands in a grab of the slot.
    const auto landing = [](const WaveformSlot& slot, double x, double y) {
        const WaveformTile& tile = slot.tile();
        const QPoint canvas = tile.canvas().mapTo(&slot, QPoint(0, 0));
        // The canvas's own scale: below the tile's where the header keeps its least text size.
        const double scale = tile.canvas().scale();
        return QPoint(canvas.x() + screenColumn(tile.canvas(), tile.canvas().placement(), x),
                      canvas.y() + static_cast<int>(std::floor((geo::kWaveformImageTop + y + 0.5) * scale)));
    };
    const auto tracesShown = [&](WaveformSlot& slot, int shift) {
        const QImage shot = slot.grab().toImage();
        for (int t = shift; t < geo::kWaveformHeight; t += spacing) {
            const QPoint at = landing(slot, geo::kWaveformWidth / 2.0, t);
            int peak = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                peak = std::max(peak, qGreen(shot.pixel(at.x(), at.y() + dy)));
            }
            EXPECT_GE(peak, traceGreen - 10) << "trace at row " << t << " lost";
        }
    };
    for (const double scale : {0.83, 0.5, 0.3}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        WaveformSlot slot(0, nullptr, [](const std::vector<ScopeTypes>&) {});
        slot.resize(2 + static_cast<int>(std::lround(WaveformTile::columnWidth * scale)),
                    2 + static_cast<int>(std::lround(WaveformTile::columnHeight * scale)));
        slot.show();
        test::settle();
        ASSERT_NEAR(slot.tile().scaledCanvas().scaleFactor(), scale, 0.01);
        tracesShown(slot, 5);
    }

    WaveformSlot slot(0, nullptr, [](const std::vector<ScopeTypes>&) {});
    slot.resize(500, 256);
    slot.show();
    test::settle();
    const int rebuilds = slot.tile().rebuildCount();
    PaintCounter canvasPaints(slot.tile().canvas());
    PaintCounter headerPaints(slot.tile().header());
    host.showFrame(TextureRegistry::kLumaSlot, geo::kWaveformWidth, geo::kWaveformHeight, traces(13));
    test::settle();
    EXPECT_GT(canvasPaints.count, 0) << "a new image does not repaint the canvas";
    EXPECT_EQ(headerPaints.count, 0) << "a new image repaints the header";
    EXPECT_EQ(slot.tile().rebuildCount(), rebuilds);
    tracesShown(slot, 13);

    // The still's left half over the live image, on its opaque background.
    overlay.setMode(OverlayMode::splitVertical);
    overlay.setSplitPosition(0.5);
    overlay.setSideFlipped(false);
    overlay.setActive(true);
    test::settle();
    const QImage shot = slot.grab().toImage();
    for (const int row : {13, 20}) {
        const QRgb still = shot.pixel(landing(slot, 100, row));
        EXPECT_EQ(qBlue(still), 255) << "row " << row;
        EXPECT_EQ(qGreen(still), 0) << "row " << row;
        const QRgb live = shot.pixel(landing(slot, 450, row));
        EXPECT_EQ(qBlue(live), 0) << "row " << row;
        EXPECT_EQ(qGreen(live), row == 13 ? traceGreen : 0) << "row " << row;
    }
    overlay.setActive(false);
}

// Flat fields at every graticule line's level, shown by tiles at the widths
// of the window's waveform cells (a third of 1920, 1280 and 800 px) and at
// every width between: each line's brightest screen row is the one row its
// trace lights, for the scales whose lines sit on code rows.
TEST(WaveformTileTextures, EveryLineLiesOnItsTraceAtEveryCellWidth)
{
    test::widgetApp();
    OverlayState::instance().setActive(false);
    struct Case {
        ScopeTypes kind;
        WFScaleTypes scale;
        int textureSlot;
    };
    const Case cases[] = {
        {ScopeTypes::rgbParade, WFScaleTypes::percentage, TextureRegistry::kRgbParadeSlot},
        {ScopeTypes::rgbParade, WFScaleTypes::bits, TextureRegistry::kRgbParadeSlot},
        {ScopeTypes::luma, WFScaleTypes::percentage, TextureRegistry::kLumaSlot},
        {ScopeTypes::yuvParade, WFScaleTypes::bits, TextureRegistry::kYuvParadeSlot},
    };
    // Traces in these image columns of the first third; the lines are read
    // at lineColumn, where no trace lies.
    constexpr int traceFrom = 60, traceTo = 120, traceColumn = 90, lineColumn = 150;
    std::vector<int> widths = {1920 / 3, 1280 / 3, 800 / 3};
    for (int w = 200; w <= 700; w += 5) {
        widths.push_back(w);
    }
    test::PictureHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(enumText(c.kind) + " " + enumText(c.scale));
        AppSettings settings;
        settings.scopeLayout = {c.kind, ScopeTypes::luma, ScopeTypes::luma};
        settings.scaleTypes.fill(c.scale);
        AppSettingsNotifier::instance().setLoaded(settings);
        AppSettingsNotifier::instance().setSaveHook({});
        const geo::WaveformKind kind = geometryKind(c.kind);
        const geo::WaveformScale scale = geometryScale(c.scale);
        const int lines = geo::graticuleScale(kind, scale).intervals + 1;
        std::vector<bool> traced(geo::kWaveformHeight, false);
        for (int i = 0; i < lines; ++i) {
            traced[static_cast<std::size_t>(std::floor(geo::graticuleLineRow(kind, scale, i)))] = true;
        }
        host.showFrame(c.textureSlot, geo::kWaveformWidth, geo::kWaveformHeight, [&](int x, int y) {
            return x >= traceFrom && x < traceTo && traced[static_cast<std::size_t>(y)] ? QColor(255, 0, 0)
                                                                                        : QColor(Qt::black);
        });
        for (const int width : widths) {
            SCOPED_TRACE("cell " + std::to_string(width));
            WaveformSlot slot(0, nullptr, [](const std::vector<ScopeTypes>&) {});
            slot.resize(width, width * WaveformTile::columnHeight / WaveformTile::columnWidth + 2);
            slot.show();
            test::settle();
            const WaveformTile& tile = slot.tile();
            const double s = tile.canvas().scale();
            const QPoint at = tile.canvas().mapTo(&slot, QPoint(0, 0));
            AppSettingsNotifier::instance().setLinesEnabled(c.kind, true);
            test::settle();
            const QImage shot = slot.grab().toImage();
            // The lines alone: against the same tile without them.
            AppSettingsNotifier::instance().setLinesEnabled(c.kind, false);
            test::settle();
            const QImage bare = slot.grab().toImage();
            const auto screenX = [&](int column) {
                return at.x() + screenColumn(tile.canvas(), tile.canvas().placement(), column);
            };
            // Only rows the image touches: the frame and header lie beyond.
            const int imageTop = static_cast<int>(std::floor(at.y() + geo::kWaveformImageTop * s));
            const int imageBottom =
                static_cast<int>(std::ceil(at.y() + (geo::kWaveformImageTop + geo::kWaveformHeight) * s));
            for (int i = 0; i < lines; ++i) {
                const double y = at.y() + geo::graticuleLineCanvasY(kind, scale, i) * s;
                const int near = static_cast<int>(std::floor(y));
                int brightest = 0;
                int onTrace = 0;
                std::vector<int> traceRows;
                for (int row = std::max(imageTop, near - 3); row <= std::min(imageBottom - 1, near + 3); ++row) {
                    const int gray =
                        qGray(shot.pixel(screenX(lineColumn), row)) - qGray(bare.pixel(screenX(lineColumn), row));
                    brightest = std::max(brightest, gray);
                    if (qRed(shot.pixel(screenX(traceColumn), row)) > 200) {
                        traceRows.push_back(row);
                        onTrace = std::max(onTrace, gray);
                    }
                }
                // Shrunk, a trace row lights one screen row; enlarged, as many as it covers.
                ASSERT_FALSE(traceRows.empty()) << "line " << i << " at screen y " << y;
                EXPECT_LE(traceRows.size(), static_cast<std::size_t>(std::ceil(s)))
                    << "line " << i << " at screen y " << y;
                // A line through a row boundary lights both rows alike.
                EXPECT_GE(onTrace + 2, brightest)
                    << "line " << i << " at screen y " << y << ", trace from row " << traceRows.front();
            }
        }
    }
}

// Labels over an image that lights every column, in the waveform cells of
// 1920, 1280 and 800 px windows: no label pixel lies in a column the image
// lights. The labels are read from the tile over a black image, the image's
// columns from the same tile over a blue one, lines off in both.
TEST(WaveformTileTextures, NoLabelStandsOverATraceColumnAtAnyWindowSize)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the text as Qt's offscreen platform draws it on Windows, not as Windows draws it";
#endif
    test::widgetApp();
    OverlayState::instance().setActive(false);
    struct Case {
        ScopeTypes kind;
        WFScaleTypes scale;
        int textureSlot;
    };
    const Case cases[] = {
        {ScopeTypes::luma, WFScaleTypes::percentage, TextureRegistry::kLumaSlot},
        {ScopeTypes::rgbParade, WFScaleTypes::bits, TextureRegistry::kRgbParadeSlot},
        {ScopeTypes::yuvParade, WFScaleTypes::percentage, TextureRegistry::kYuvParadeSlot},
        {ScopeTypes::yuvParade, WFScaleTypes::bits, TextureRegistry::kYuvParadeSlot},
        {ScopeTypes::rgbBlackLevel, WFScaleTypes::bits, TextureRegistry::kRgbBlackLevelSlot},
    };
    test::PictureHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(enumText(c.kind) + " " + enumText(c.scale));
        AppSettings settings;
        settings.scopeLayout = {c.kind, ScopeTypes::luma, ScopeTypes::luma};
        settings.scaleTypes.fill(c.scale);
        settings.linesEnabled.fill(false);
        AppSettingsNotifier::instance().setLoaded(settings);
        AppSettingsNotifier::instance().setSaveHook({});
        for (const int windowWidth : {1920, 1280, 800}) {
            SCOPED_TRACE("window " + std::to_string(windowWidth));
            const int cell = windowWidth / 3;
            WaveformSlot slot(0, nullptr, [](const std::vector<ScopeTypes>&) {});
            slot.resize(cell, cell * WaveformTile::columnHeight / WaveformTile::columnWidth + 2);
            slot.show();
            const auto grab = [&](QColor colour) {
                host.showFrame(c.textureSlot, geo::kWaveformWidth, geo::kWaveformHeight,
                               [colour](int, int) { return colour; });
                test::settle();
                const WaveformCanvas& canvas = slot.tile().canvas();
                return slot.grab(QRect(canvas.mapTo(&slot, QPoint(0, 0)), canvas.size())).toImage();
            };
            const QImage traces = grab(QColor(0, 0, 255));
            const QImage labels = grab(QColor(Qt::black));
            ASSERT_EQ(traces.size(), labels.size());
            std::vector<bool> traced(static_cast<std::size_t>(traces.width()), false);
            for (int x = 0; x < traces.width(); ++x) {
                for (int y = 0; y < traces.height() && !traced[static_cast<std::size_t>(x)]; ++y) {
                    const QRgb pixel = traces.pixel(x, y);
                    traced[static_cast<std::size_t>(x)] = qBlue(pixel) > 128 && qRed(pixel) < 64;
                }
            }
            ASSERT_GT(std::count(traced.begin(), traced.end(), true), traces.width() / 2);
            int labelPixels = 0;
            int overTrace = 0;
            int firstOver = -1;
            for (int y = 0; y < labels.height(); ++y) {
                for (int x = 0; x < labels.width(); ++x) {
                    if (qGray(labels.pixel(x, y)) > 60) {
                        ++labelPixels;
                        if (traced[static_cast<std::size_t>(x)]) {
                            firstOver = firstOver < 0 ? x : firstOver;
                            ++overTrace;
                        }
                    }
                }
            }
            ASSERT_GT(labelPixels, 50) << "no labels drawn";
            EXPECT_EQ(overTrace, 0) << "label pixels over trace columns, the first at column " << firstOver;
        }
    }
}

// A stale live trace is drawn dimmed; the still over it is not.
TEST(WaveformTileTextures, StaleLiveTraceIsDimmedAndTheStillIsNot)
{
    constexpr int traceGreen = 200;
    test::widgetApp();
    showLumaWithoutLines();
    OverlayState& overlay = OverlayState::instance();
    overlay.setMode(OverlayMode::splitVertical);
    overlay.setSplitPosition(0.5);
    overlay.setSideFlipped(false);
    overlay.setActive(true);
    test::PictureHost host;
    host.showFrame(TextureRegistry::kLumaSlot, geo::kWaveformWidth, geo::kWaveformHeight,
                   [](int, int) { return QColor(0, traceGreen, 0); });
    host.showFrame(TextureRegistry::kLumaSlot + 1, geo::kWaveformWidth, geo::kWaveformHeight,
                   [](int, int) { return QColor(0, 0, 255); });
    WaveformSlot slot(0, nullptr, [](const std::vector<ScopeTypes>&) {});
    slot.resize(WaveformTile::columnWidth, WaveformTile::columnHeight);
    slot.show();
    test::settle();
    const WaveformTile& tile = slot.tile();
    const auto pixel = [&](double x, double y) {
        const QPoint canvas = tile.canvas().mapTo(&slot, QPoint(0, 0));
        const double scale = tile.canvas().scale();
        const QPoint at(canvas.x() + screenColumn(tile.canvas(), tile.canvas().placement(), x),
                        canvas.y() + static_cast<int>((geo::kWaveformImageTop + y) * scale));
        test::settle();
        return slot.grab().toImage().pixel(at);
    };
    const int dimmed = qRound(traceGreen * (1 - kStaleDimOpacity));
    struct Case {
        SignalState state;
        int liveGreen;
    };
    for (const Case& c : {Case{SignalState::stopped, dimmed}, Case{SignalState::noSignal, dimmed},
                          Case{SignalState::live, traceGreen}}) {
        signalStateProvider().replace(c.state);
        EXPECT_NEAR(qGreen(pixel(450, 128)), c.liveGreen, 2) << static_cast<int>(c.state);
        EXPECT_EQ(qBlue(pixel(100, 128)), 255) << static_cast<int>(c.state);
    }
    overlay.setActive(false);
}

} // namespace
} // namespace qrw
