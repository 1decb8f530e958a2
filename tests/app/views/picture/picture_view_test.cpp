/*
 * Drives a real picture view, offers frames to the host's slots and checks the outcome by grabbing
 * pixels, sending mouse events and reading the shared states. The fixture creates the host, each
 * test shows its view, and showFrame returns once a frame has reached its slot or the screen. Slot
 * 0 carries the live picture, 1 the still, 2 and 3 their false-colour versions. Mask, overlay,
 * settings and signal states are application-wide, so they are reset before and after each test.
 * Within a test the steps build on each other, and expectations depend on what earlier steps left
 * behind.
 */
#include "app/core/views/widget_test_support.h"
#include "picture_host_fixture.h"

#include "app_events.h"
#include "app_settings_notifier.h"
#include "false_color_legend.h"
#include "live_road_state.h"
#include "mask_for_opener.h"
#include "mask_state.h"
#include "ndi_service.h"
#include "support/generated_source.h"
#include "support/pump_events.h"
#include "overlay_state.h"
#include "picture_stack.h"
#include "picture_view.h"
#include "recording_crash_reporter.h"
#include "stale_mark.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;
using test::PictureHost;

// Each colour becomes 255 minus itself and alpha stays, so a live colour of 200 40 40 turns into
// 55 215 215.
constexpr ColorMatrix kInverted = {-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0};

// The application-wide states back at their start values.
void resetStates()
{
    // Each state is set outright, whatever it was before, because a test may stop at a failed
    // assertion with its layers still switched on.
    OverlayState& overlay = OverlayState::instance();
    overlay.setActive(false);
    overlay.setMode(OverlayMode::splitVertical);
    overlay.setSplitPosition(0.5);
    overlay.setSideFlipped(false);
    overlay.toggleAlphaGrid(false);
    overlay.toggleFalseColor(false);
    // The mask offers a toggle here and no setter, so it is switched only if it is on; an
    // unconditional call would turn it on.
    if (MaskState::instance().active()) {
        MaskState::instance().toggleActive();
    }
    appSettingsHolder().setColorFilterEnabled(false);
    appSettingsHolder().setColorFilter(kIdentityColorMatrix);
    // Any other signal state would dim the live picture and put a label over it, which would upset
    // the colour checks.
    signalStateProvider().replace(SignalState::live);
}

// Collects the mask messages the view sends, in order, each with the rectangle and whether the
// mask was active.
struct Broadcasts {
    std::vector<std::pair<MaskRect, bool>> masks;
    MaskEditor::MaskBroadcast sink()
    {
        // The returned function keeps a pointer to this object, so the object must stay in place
        // for as long as a view holds the function.
        return [this](const MaskRect& rect, bool active) { masks.emplace_back(rect, active); };
    }
};

// Owns one host and at most one view per test and offers the conversion between frame points and
// widget pixels that the tests need for sampling and dragging.
class PictureViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the host or a widget is made.
        test::widgetApp();
        appSettingsHolder().setSaveHook({});
        resetStates();
        m_host = std::make_unique<PictureHost>();
    }
    void TearDown() override
    {
        // The view goes before the host whose textures it shows, and before the message recorder
        // its callback points to. The states are reset last, when no view is left to react.
        m_view.reset();
        m_host.reset();
        resetStates();
    }

    // Creates the view at the given size and returns once its start mask is stored, so a test can
    // set its own mask right afterwards. An EXPECT is used because an ASSERT cannot leave a
    // function that returns a value.
    PictureView& showView(QSize size)
    {
        m_view = std::make_unique<PictureView>(m_broadcasts.sink());
        m_view->resize(size);
        // The view stores its start mask a moment after it first shows; a
        // case that sets the mask sooner would see it overwritten.
        MaskState::instance().setRect({});
        m_view->show();
        // The rectangle was emptied just before, so finding the start mask here proves that this
        // view stored it and not an earlier one.
        EXPECT_TRUE(test::pumpEvents([] { return MaskState::instance().rect() == PictureView::kStartMask; },
                                     std::chrono::seconds(10)));
        test::settle();
        return *m_view;
    }

    // The stack's pixel over frame point (x, y).
    QColor sample(double x, double y)
    {
        test::settle();
        PictureStack& stack = *m_view->stack();
        const QImage shot = stack.grab().toImage();
        // Frame points are scaled and then shifted by the corner of the displayed picture. A 320 x
        // 180 frame in a 640 x 400 view has scale 2 and top 20, so frame point (32, 90) is read at
        // pixel (64, 200).
        const QPointF at = stack.displayRect().topLeft() + QPointF(x, y) * stack.scale();
        return shot.pixelColor(at.toPoint());
    }

    // Sends press, moves and release along `path` (widget pixels of the stack)
    // to the view's widget under the first point, as a mouse drag does.
    void drag(const std::vector<QPointF>& path)
    {
        PictureStack& stack = *m_view->stack();
        // The receiver is looked up once and gets the whole drag, as Qt does while a button is
        // held, even when the path leaves it. A failed assertion ends this helper but not the
        // calling test.
        QWidget* target = stack.childAt(path.front().toPoint());
        ASSERT_NE(target, nullptr) << "nothing to drag at " << path.front().x() << ", " << path.front().y();
        const auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
            // The local position is worked out anew for each event, because the widget being
            // dragged may itself move between two of them. The global position does not depend on
            // that.
            const QPointF global = stack.mapToGlobal(point);
            QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, {});
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, path.front(), Qt::LeftButton);
        for (std::size_t i = 1; i < path.size(); ++i) {
            send(QEvent::MouseMove, path[i], Qt::LeftButton);
        }
        // The release repeats the last point and so adds no movement. It reports no pressed
        // buttons, since the left one is already up by then.
        send(QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
        test::settle();
    }

    // Turns a frame point into a position in the stack, the same conversion as in sample but
    // without rounding to a pixel.
    QPointF shown(QPointF framePoint) const
    {
        const PictureStack& stack = *m_view->stack();
        return stack.displayRect().topLeft() + framePoint * stack.scale();
    }

    std::unique_ptr<PictureHost> m_host;
    std::unique_ptr<PictureView> m_view;
    // Filled by the view's callback. Tests empty the list before a step whose messages they want
    // to count.
    Broadcasts m_broadcasts;
};

std::string text(const QColor& c)
{
    return std::to_string(c.red()) + " " + std::to_string(c.green()) + " " + std::to_string(c.blue());
}

// Compares red, green and blue separately, each against the tolerance; alpha is left out.
bool near(const QColor& got, const QColor& expected, int tolerance)
{
    return std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance
           && std::abs(got.blue() - expected.blue()) <= tolerance;
}

// Samples five points after each change of the layers. The cases are cumulative: each one changes
// only what differs from the case before, so they cannot be reordered or run singly.
TEST_F(PictureViewTest, LayersStillCutFalseColourFilterAndMask)
{
    constexpr int W = 320;
    constexpr int H = 180;
    const QColor live(200, 40, 40);
    const QColor still(40, 200, 40);
    const QColor falseColour(40, 40, 200);
    const QColor stillFalseColour(200, 200, 40);

    showView({640, 400});
    // A still selected before the first live frame shows at its own size and fills the box.
    m_host->showFrame(1, W / 2, H / 2, [&](int, int) { return still; });
    OverlayState::instance().setActive(true);
    // The stack's frame size stays empty because no live frame has come, while the displayed
    // rectangle already follows the still. In a 640 x 400 view a 16:9 picture is 360 high and
    // starts at (400 - 360) / 2 = 20.
    EXPECT_EQ(m_view->stack()->frameSize(), QSizeF(0, 0));
    EXPECT_EQ(m_view->stack()->displayRect(), QRectF(0, 20, 640, 360));
    EXPECT_TRUE(near(sample(10, 45), still, 1)) << text(sample(10, 45));
    OverlayState::instance().setActive(false);

    // The live frame is transparent in its bottom-right corner; the stills are half its size.
    m_host->showFrame(0, W, H,
                      [&](int x, int y) { return x > W * 3 / 4 && y > H * 3 / 4 ? QColor(0, 0, 0, 0) : live; });
    m_host->showFrame(2, W, H, [&](int, int) { return falseColour; });
    m_host->showFrame(3, W / 2, H / 2, [&](int, int) { return stillFalseColour; });
    ASSERT_EQ(m_view->stack()->frameSize(), QSizeF(W, H));
    // False colour is off: its frame waits in the slot, not copied.
    const std::int64_t falseColourTexture = m_host->registry().slot(2)->read().textureId;
    // With no layer drawing this texture the host has made no image of it, so showFrame returned
    // as soon as the slot held the buffer.
    EXPECT_EQ(m_host->host->textureImage(falseColourTexture), nullptr);

    const QColor inverted(255 - live.red(), 255 - live.green(), 255 - live.blue());
    // Outside the mask 30 % of the colour is left, so 200 40 40 becomes 60 12 12.
    const QColor darkened(qRound(live.red() * 0.3), qRound(live.green() * 0.3), qRound(live.blue() * 0.3));
    // Frame points: left, centre, right on the middle line, then top and bottom on the middle column.
    const std::vector<QPointF> points = {
        {0.1 * W, 0.5 * H}, {0.5 * W, 0.5 * H}, {0.9 * W, 0.5 * H}, {0.5 * W, 0.1 * H}, {0.5 * W, 0.9 * H}};
    struct Case {
        const char* name;
        // Run once, just before the five points are sampled.
        std::function<void()> set;
        std::vector<QColor> expected;
    };
    // At 0.25 a vertical divider sits at x = 80, so only the first point, at x = 32, lies on the
    // still. A horizontal one sits at y = 45 and only the fourth point, at y = 18, lies above it.
    // That split stays on for the filter and false-colour cases, which is why their fourth colour
    // is the still's. The mask from (120, 60) to (200, 120) contains the centre point and none of
    // the others.
    const std::vector<Case> cases = {
        {"live only", [] {}, {live, live, live, live, live}},
        {"vertical split at 0.25: still on the left",
         [] {
             OverlayState::instance().setActive(true);
             OverlayState::instance().setSplitPosition(0.25);
         },
         {still, live, live, live, live}},
        {"flipped: still right of the divider",
         [] { OverlayState::instance().setSideFlipped(true); },
         {live, still, still, still, still}},
        {"horizontal split: still above",
         [] {
             OverlayState::instance().setSideFlipped(false);
             OverlayState::instance().setMode(OverlayMode::splitHorizontal);
         },
         {live, live, live, still, live}},
        {"colour filter over live and still",
         [] {
             appSettingsHolder().setColorFilter(kInverted);
             appSettingsHolder().setColorFilterEnabled(true);
         },
         {inverted, inverted, inverted, QColor(215, 55, 215), inverted}},
        {"false colour turns the filter off and covers both",
         [&] {
             OverlayState::instance().toggleFalseColor(true);
             // The waiting false-colour frame is copied once its layer is drawn, so sampling has
             // to wait for that image. An ASSERT here leaves the lambda, and the loop goes on to
             // sample.
             ASSERT_TRUE(PictureHost::pump([&] { return m_host->host->textureImage(falseColourTexture) != nullptr; }));
         },
         {falseColour, falseColour, falseColour, stillFalseColour, falseColour}},
        {"mask darkens outside only",
         [] {
             OverlayState::instance().toggleFalseColor(false);
             OverlayState::instance().setActive(false);
             appSettingsHolder().setColorFilterEnabled(false);
             MaskState::instance().setRect({120, 60, 200, 120});
             MaskState::instance().toggleActive();
         },
         {darkened, live, darkened, darkened, darkened}},
    };
    // None of the five points lies in the transparent corner, which begins beyond x = 240 and y =
    // 135.
    for (const Case& c : cases) {
        c.set();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QColor got = sample(points[i].x(), points[i].y());
            // Bilinear smoothing and the matrix each stay within a code value or two.
            EXPECT_TRUE(near(got, c.expected[i], 3))
                << c.name << ", point " << i << ": " << text(got) << " instead of " << text(c.expected[i]);
        }
    }

    // The checkerboard shows through the transparent corner, grey or white.
    MaskState::instance().toggleActive();
    // With mask, still and filter off, (288, 162) lies in the transparent corner and shows what is
    // behind the picture without the checkerboard.
    const QColor before = sample(0.9 * W, 0.9 * H);
    OverlayState::instance().toggleAlphaGrid(true);
    const QColor grid = sample(0.9 * W, 0.9 * H);
    EXPECT_TRUE(grid.red() == grid.green() && grid.green() == grid.blue() && grid.red() >= 0xCC) << text(grid);
    EXPECT_NE(before, grid);
    // The checkerboard lies behind the picture, so an opaque pixel keeps its colour.
    EXPECT_TRUE(near(sample(0.5 * W, 0.5 * H), live, 3));
}

// Follows mouse drags from widget pixels to stored frame pixels, first for the mask and then for
// the divider, and checks what is sent on the way: a mask message for each move, one re-apply of
// the render parameters at the end of a mask drag, and no mask message for the divider.
TEST_F(PictureViewTest, DragsMoveTheMaskAndTheDividerInFramePixels)
{
    constexpr int W = 320;
    constexpr int H = 180;
    AppEvents& events = AppEvents::instance();
    int reapplied = 0;
    const HandlerId subscription =
        events.renderParametersChanged.subscribe([&reapplied](const NoArgs&) { ++reapplied; });

    // The start rectangle is stored shortly after the view appears, and not sent.
    MaskState::instance().setRect({});
    showView({640, 360});
    ASSERT_TRUE(PictureHost::pump([] { return MaskState::instance().rect() == PictureView::kStartMask; }));
    // Storing the start mask must stay silent, otherwise opening a view would already send a mask
    // nobody set.
    EXPECT_TRUE(m_broadcasts.masks.empty());

    m_host->showFrame(0, W, H, [](int x, int) { return test::barAt(x, W); });
    const double scale = m_view->stack()->scale();
    // The expected numbers below rest on this scale: two widget pixels move the mask or divider by
    // one frame pixel.
    ASSERT_DOUBLE_EQ(scale, 2.0);

    MaskState::instance().setRect({100, 50, 200, 110});
    MaskState::instance().toggleActive();
    test::settle();

    struct Case {
        const char* name;
        QPointF grab;
        QPointF moveBy;
        MaskState::Rect expected;
    };
    // Each drag starts from the rectangle the previous one left, so the grab points follow the
    // expected results. The first moves by (20, 10) widget pixels, which is (10, 5) in the frame.
    // The second asks for 300 more frame pixels and stops at 320 x 180. The third pushes the left
    // edge past the right one, so both end at 320 and the width is 0.
    const std::vector<Case> cases = {
        {"body moves by half the widget movement", {150, 80}, {20, 10}, {110, 55, 210, 115}},
        {"bottom-right stops at the frame's corner", {210, 115}, {600, 600}, {110, 55, 320, 180}},
        {"top-left past the corner keeps the size at 0", {110, 55}, {1000, 0}, {320, 55, 320, 180}},
    };
    for (const Case& c : cases) {
        m_broadcasts.masks.clear();
        // The counter runs on through the test, so the difference is checked and not the total.
        const int reappliedBefore = reapplied;
        const QPointF from = shown(c.grab);
        // Press, a move to half the distance, a move to the full distance and the release: the two
        // moves account for the two messages expected below.
        drag({from, from + c.moveBy / 2, from + c.moveBy});
        const MaskState::Rect got = MaskState::instance().rect();
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.left << ", " << got.top << ", " << got.right << ", "
                                   << got.bottom;
        // Stops the test if the count is wrong, because back() on an empty list would be
        // undefined.
        ASSERT_EQ(m_broadcasts.masks.size(), 2u) << c.name << ": one message per drag update";
        EXPECT_EQ(m_broadcasts.masks.back().first,
                  (MaskRect{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.name;
        EXPECT_TRUE(m_broadcasts.masks.back().second) << c.name;
        EXPECT_EQ(reapplied, reappliedBefore + 1) << c.name << ": the drag's end re-applies the render parameters";
    }
    // A source opened now starts with this mask.
    const SourceOpener::Mask opening = currentMaskForOpener();
    EXPECT_EQ(opening.rect, (MaskRect{320, 55, 320, 180}));
    EXPECT_TRUE(opening.active);
    // Switched off so that the mask's handles cannot take the presses meant for the divider.
    MaskState::instance().toggleActive();

    // A new frame size leaves the stored rectangle as it is: the renderer clips it.
    m_host->showFrame(0, W / 2, H / 2, [](int x, int) { return test::barAt(x, W / 2); });
    EXPECT_EQ(MaskState::instance().rect(), (MaskState::Rect{320, 55, 320, 180}));
    // Brings the frame size and with it the scale of 2 back for the divider drags.
    m_host->showFrame(0, W, H, [](int x, int) { return test::barAt(x, W); });

    // The divider handle: frame pixels over the frame width; nothing sent.
    m_broadcasts.masks.clear();
    OverlayState::instance().setActive(true);
    test::settle();
    const QPointF handle = shown({0.5 * W, 0.5 * H});
    // 64 widget pixels are 32 frame pixels, and 32 / 320 adds 0.1 to the position of 0.5.
    drag({handle, handle + QPointF(64, 0)});
    EXPECT_DOUBLE_EQ(OverlayState::instance().splitPosition(), 0.6);
    const QPointF moved = shown({0.6 * W, 0.5 * H});
    // The drag starts where the handle now sits and goes far past the right edge, so the position
    // stops at 1.
    drag({moved, moved + QPointF(5000, 0)});
    EXPECT_DOUBLE_EQ(OverlayState::instance().splitPosition(), 1.0);
    OverlayState::instance().setMode(OverlayMode::splitHorizontal);
    OverlayState::instance().setSplitPosition(0.5);
    test::settle();
    // The handle of a horizontal divider at 0.5 has the same centre, so the point is used again.
    // Moving up by 36 widget pixels is 18 of 180 frame pixels, which takes 0.1 away.
    drag({handle, handle + QPointF(0, -36)});
    EXPECT_DOUBLE_EQ(OverlayState::instance().splitPosition(), 0.4);
    EXPECT_TRUE(m_broadcasts.masks.empty());

    // The handler refers to the local counter, while the events object lives on after this test.
    events.renderParametersChanged.unsubscribe(subscription);
}

// Opens and closes the legend and checks that the picture's box gives up exactly the legend's
// width and gets it back.
TEST_F(PictureViewTest, LegendSlidesOpenWithFalseColourAndTheBoxFollows)
{
    showView({1000, 400});
    m_host->showFrame(0, 192, 108, [](int x, int) { return test::barAt(x, 192); });
    auto* legend = m_view->findChild<FalseColorLegend*>();
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->width(), 0);
    // Taken while the legend is closed; both later widths are measured against it.
    const double wideStack = m_view->stack()->width();
    // The legend's last step resizes it at once; the box follows when the
    // posted layout request runs, so wait for both.
    OverlayState::instance().toggleFalseColor(true);
    // Events are also settled inside the condition, so that a layout request posted by the
    // legend's last step is carried out before the widths are compared.
    ASSERT_TRUE(PictureHost::pump([&] {
        test::settle();
        return legend->width() == FalseColorLegend::kWidth
               && m_view->stack()->width() == wideStack - FalseColorLegend::kWidth;
    })) << "legend "
        << legend->width() << ", box " << m_view->stack()->width();
    EXPECT_GE(m_view->stack()->displayRect().left(), 0);
    OverlayState::instance().toggleFalseColor(false);
    EXPECT_TRUE(PictureHost::pump([&] {
        test::settle();
        return legend->width() == 0 && m_view->stack()->width() == wideStack;
    })) << "legend "
        << legend->width() << ", box " << m_view->stack()->width();
}

// The generated "Bars 1080p59.94" source through the video worker and the
// renderer into slot 0, shown by the picture view.
TEST_F(PictureViewTest, ShowsTheRenderedBarsOfTheGeneratedSource)
{
    // Installed before the service is created, so a recording reporter is in place for the whole
    // run of the service.
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    std::unique_ptr<NdiService> service = test::serviceIntoSlots(PictureHost::registry());
    const std::optional<std::size_t> index = test::discoverSource(*service, "Bars 1080p59.94", 30s);
    ASSERT_TRUE(index);
    int frames = 0;
    test::startCountingFrames(*service, *index, frames);
    // Waits for five frames, so the slot certainly holds a rendered picture before the worker is
    // stopped.
    ASSERT_TRUE(PictureHost::pump([&frames] { return frames >= 5; }, 30s));
    bool paused = false;
    // With the worker stopped no new frame replaces the picture while it is sampled. The call
    // returns before the stop is complete, so its callback has to be awaited.
    service->stopVideoWorker([&paused] { paused = true; });
    ASSERT_TRUE(PictureHost::pump([&paused] { return paused; }, 30s));

    // The view is created after the last frame and still has to show it, since the picture stays
    // in the slot.
    showView({960, 540});
    ASSERT_EQ(m_view->stack()->frameSize(), QSizeF(1920, 1080));
    struct Case {
        const char* name;
        bool inverted;
    };
    for (const Case& c : std::vector<Case>{{"bars as rendered", false}, {"bars through the inverting filter", true}}) {
        // The inverting matrix is set in both runs and only the switch differs, so the first run
        // also shows that a filter that is off has no effect.
        appSettingsHolder().setColorFilter(kInverted);
        appSettingsHolder().setColorFilterEnabled(c.inverted);
        for (int bar = 0; bar < 7; ++bar) {
            // The centre of each bar: seven bars make fourteen halves, so the first centre is 1920
            // / 14, about 137, and the last is 13 times that, about 1783. Sampling there keeps
            // clear of the smoothed edges.
            const double x = (2 * bar + 1) * 1920.0 / 14;
            QColor expected = test::barAt(static_cast<int>(x), 1920);
            if (c.inverted) {
                expected = QColor(255 - expected.red(), 255 - expected.green(), 255 - expected.blue());
            }
            const QColor got = sample(x, 100);
            EXPECT_TRUE(near(got, expected, 4)) << c.name << ", bar " << bar << ": " << text(got);
        }
    }

    bool disposed = false;
    service->dispose([&disposed] { disposed = true; });
    // The flag is a local that the callback writes to, so the test must not return before the
    // service has reported its end.
    ASSERT_TRUE(PictureHost::pump([&disposed] { return disposed; }, 30s));
}

} // namespace
} // namespace qrw

namespace qrw {
namespace {

// Whether a near-white pixel (the label's text) lies in the box of half-size
// `half` around widget point `centre` of `shot`.
bool labelTextAround(const QImage& shot, QPointF centre, QSizeF half)
{
    // The box is cut to the image, so a centre near the edge reads no pixel outside it. If nothing
    // is left, the loops do not run and the answer is no.
    const QRect box = QRectF(centre - QPointF(half.width(), half.height()), half * 2).toRect().intersected(shot.rect());
    // The edges of a QRect are inclusive, hence the comparison with <=.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The threshold of 240 works because the frames in the test using it have no channel
            // above 200, so a hit must come from the text.
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                return true;
            }
        }
    }
    return false;
}

// Steps through the signal states with and without a still and checks one point on each side of
// the divider, then looks for the label where it should be and where it should not.
TEST_F(PictureViewTest, AStaleFrameIsDimmedUnderItsLabelAndTheStillIsNot)
{
    constexpr int W = 320;
    constexpr int H = 180;
    const QColor live(200, 100, 40);
    const QColor still(40, 200, 40);
    // The dimming takes the share kStaleDimOpacity away from each channel, as black laid over the
    // picture at that opacity would.
    const QColor dimmed(qRound(live.red() * (1 - kStaleDimOpacity)), qRound(live.green() * (1 - kStaleDimOpacity)),
                        qRound(live.blue() * (1 - kStaleDimOpacity)));
    showView({640, 400});
    m_host->showFrame(0, W, H, [&](int, int) { return live; });
    m_host->showFrame(1, W, H, [&](int, int) { return still; });
    StateHolder<SignalState>& signal = signalStateProvider();
    const auto labelAt = [&](QPointF framePoint) {
        test::settle();
        // Looks 24 pixels to each side of the point and 8 above and below, in widget pixels and
        // not in frame pixels.
        return labelTextAround(m_view->stack()->grab().toImage(), shown(framePoint), QSizeF(24, 8));
    };

    struct Case {
        const char* name;
        SignalState state;
        bool overlay;
        QColor left;
        QColor right;
        // The frame point the label is centred on, or empty if there must be none.
        std::optional<QPointF> label;
    };
    // With the still on the left quarter the live part runs from 1/4 to 1 of the width, so the
    // label's centre is at 5/8, which is 200 of 320.
    const Case cases[] = {
        {"live", SignalState::live, false, live, live, std::nullopt},
        {"stopped", SignalState::stopped, false, dimmed, dimmed, QPointF(W / 2.0, H / 2.0)},
        {"no signal", SignalState::noSignal, false, dimmed, dimmed, QPointF(W / 2.0, H / 2.0)},
        // The still's quarter on the left keeps its colours; the label moves into the live part.
        {"no signal under a split", SignalState::noSignal, true, still, dimmed, QPointF(W * 5 / 8.0, H / 2.0)},
        {"live again", SignalState::live, true, still, live, std::nullopt},
    };
    OverlayState::instance().setSplitPosition(0.25);
    for (const Case& c : cases) {
        signal.replace(c.state);
        OverlayState::instance().setActive(c.overlay);
        // Both colour samples are taken at a fifth of the height, away from the middle line that
        // carries the label and the divider's handle.
        EXPECT_TRUE(near(sample(0.1 * W, 0.2 * H), c.left, 3)) << c.name << ": " << text(sample(0.1 * W, 0.2 * H));
        EXPECT_TRUE(near(sample(0.9 * W, 0.2 * H), c.right, 3)) << c.name << ": " << text(sample(0.9 * W, 0.2 * H));
        if (c.label) {
            EXPECT_TRUE(labelAt(*c.label)) << c.name << ": no label";
        } else {
            EXPECT_FALSE(labelAt(QPointF(W / 2.0, H / 2.0))) << c.name << ": a label";
        }
        // One eighth of the width is the middle of the still's quarter, where no state may put a
        // label.
        EXPECT_FALSE(labelAt(QPointF(W / 8.0, H / 2.0))) << c.name << ": a label over the still's quarter";
    }
    EXPECT_EQ(staleLabelText(SignalState::stopped), "Source stopped");
    EXPECT_EQ(staleLabelText(SignalState::noSignal), "No signal");
}

// Counts how often a new live frame is really painted. Repaints for other reasons, frames arriving
// while the signal is marked as lost and frames of the still must leave the count alone.
TEST_F(PictureViewTest, EachLiveFramePaintedCountsOnceForTheShownRate)
{
    ShownFrameRate& rate = shownFrameRateProvider();
    // The counter is application-wide, so it is set to zero before the view can add to it.
    rate.reset();
    showView({640, 400});
    // Shows one live frame and lets the view paint it before returning, so that two frames cannot
    // merge into a single paint. The seed gives each frame its own colour.
    const auto frame = [&](int seed) {
        m_host->showFrame(0, 64, 36, [seed](int, int) { return QColor(seed, 80, 40); });
        test::settle();
    };
    for (int i = 0; i < 3; ++i) {
        frame(100 + i);
    }
    EXPECT_EQ(rate.paintCount(), 3);

    // Paints that show no new frame: a resize, a layer switched on.
    m_view->resize(600, 380);
    OverlayState::instance().toggleAlphaGrid(true);
    test::settle();
    EXPECT_EQ(rate.paintCount(), 3);

    // The frames of a source marked as old, and a still's frame, are not the source's live frames.
    signalStateProvider().replace(SignalState::noSignal);
    // This frame reaches slot 0 and is shown, but under the lost signal it must not count, and
    // returning to live must not count it afterwards.
    frame(110);
    signalStateProvider().replace(SignalState::live);
    m_host->showFrame(1, 64, 36, [](int, int) { return QColor(0, 200, 0); });
    test::settle();
    EXPECT_EQ(rate.paintCount(), 3);
    // One more live frame proves that counting resumes after the interruption and that the earlier
    // checks did not pass merely because it had stopped.
    frame(120);
    EXPECT_EQ(rate.paintCount(), 4);
    rate.reset();
}

} // namespace
} // namespace qrw
