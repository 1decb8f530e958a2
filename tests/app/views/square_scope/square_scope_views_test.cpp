/*
 * Tests the square scope panel, its vectorscope, chromaticity and diamond views, the scale slider
 * with its options popup, and the colour space label. Input goes through shared state: settings
 * through AppSettingsNotifier, frame sizes through onLiveFrame, and the widgets follow by
 * notification. The fixture puts that state back around a test and collects saves and sends, so
 * their order can be compared. Layout tests show a widget and call settle() before they measure
 * it. Drawing tests render a view that was never shown into an image and read its pixels.
 */
#include "app/core/views/settings_save_test.h"
#include "app/core/views/widget_test_support.h"
#include "app_settings_notifier.h"
#include "capture_sources.h"
#include "chromaticity_view.h"
#include "color_space_label.h"
#include "diamond_view.h"
#include "live_road_state.h"
#include "option_switch.h"
#include "overlay_state.h"
#include "scaled_canvas.h"
#include "square_scope_panel.h"
#include "ui_state_notifier.h"
#include "vectorscope_options_button.h"
#include "vectorscope_scale_slider.h"
#include "vectorscope_graticule.h"
#include "vectorscope_view.h"
#include "video_worker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <cmath>
#include <string>
#include <vector>

namespace qrw {
namespace {

using test::settle;
using test::widgetApp;

// Every test starts from the default settings, no source, the overlay off
// and the texture slots not registered; saves and sends are recorded in order.
class SquareScopeViewsTest : public test::SettingsSaveTest {
protected:
    // These providers and notifiers outlive a single test, so a size or flag left by an earlier
    // one would reach the first widget built here. With a shown size of 0 x 0 and no override, the
    // colour space starts as BT.601.
    void SetUp() override
    {
        SettingsSaveTest::SetUp();
        sourceStatsProvider().replace(SourceStats{});
        shownFrameSizeProvider().replace(ShownFrameSize{});
        OverlayState::instance().setActive(false);
        UIStateNotifier::instance().setTexturesInitialized(false);
    }

    // Both resets are needed: resetLiveStatistics() starts the source statistics again but leaves
    // the shown frame size alone, because a frozen picture keeps its colour space.
    void TearDown() override
    {
        SettingsSaveTest::TearDown();
        resetLiveStatistics();
        shownFrameSizeProvider().replace(ShownFrameSize{});
    }

    // The returned function appends to the same m_events list that the saves go to, which is what
    // makes their order comparable. It captures the fixture, so a panel that holds it must not
    // outlive the test.
    SquareScopeSender recordSends()
    {
        return [this](SquareScopeTypes kind) { m_events.push_back("send " + std::string(enumText(kind))); };
    }

    // A frame of that size arrives, as the live road reports it.
    static void frameSize(double w, double h)
    {
        // The other fields keep their defaults, so calls to this helper differ in nothing but the
        // size.
        LiveFrame frame;
        frame.width = w;
        frame.height = h;
        onLiveFrame(frame);
    }
};

// The order matters: the setting has to be stored before the worker hears of the new kind. A pick
// of nothing counts as a pick of the vectorscope, and it too is saved and sent.
TEST_F(SquareScopeViewsTest, APickSavesTheKindBeforeSendingItAndShowsItsView)
{
    SquareScopePanel panel(nullptr, recordSends());
    panel.resize(300, 330);
    panel.show();
    settle();
    EXPECT_NE(dynamic_cast<VectorscopeView*>(&panel.view()), nullptr);
    struct Case {
        std::optional<SquareScopeTypes> picked;
        SquareScopeTypes stored;
        const char* view;
    };
    // The cases build on each other: each starts from the view the one before left. The last
    // returns to chroma, so a view that was already replaced once has to come up again.
    const Case cases[] = {
        {SquareScopeTypes::chroma, SquareScopeTypes::chroma, "chromaticityView"},
        {SquareScopeTypes::diamond, SquareScopeTypes::diamond, "diamondView"},
        {std::nullopt, SquareScopeTypes::vector, "vectorscopeView"},
        {SquareScopeTypes::chroma, SquareScopeTypes::chroma, "chromaticityView"},
    };
    for (const Case& c : cases) {
        // Emptied for each pick, so the count of two below covers this pick alone: one save and
        // one send. A second save or a repeated send would fail it.
        m_events.clear();
        m_saved.clear();
        panel.header().pick(c.picked);
        settle();
        ASSERT_EQ(m_events.size(), 2u);
        EXPECT_EQ(m_events[0], "save");
        EXPECT_EQ(m_events[1], "send " + std::string(enumText(c.stored)));
        EXPECT_EQ(m_saved.back().squareScopeType, c.stored);
        EXPECT_EQ(panel.kind(), c.stored);
        // The view is asked for again after each pick, because the panel answers with a different
        // one for each kind; a reference taken before the pick must not be used here.
        EXPECT_EQ(panel.view().objectName(), QString::fromLatin1(c.view));
        EXPECT_EQ(panel.header().dropdown().fields().value, c.stored);
    }
}

// The button comes and goes with the kind, on the same panel. The dropdown must not shift to make
// room for it, so its centre is compared with the middle of the whole header and not with the
// space the button leaves.
TEST_F(SquareScopeViewsTest, OnlyTheVectorscopeHasAnOptionsButtonAndTheDropdownStaysCentred)
{
    SquareScopePanel panel(nullptr, recordSends());
    panel.resize(400, 430);
    panel.show();
    for (SquareScopeTypes kind : {SquareScopeTypes::vector, SquareScopeTypes::chroma, SquareScopeTypes::diamond}) {
        SCOPED_TRACE(enumText(kind));
        AppSettingsNotifier::instance().setSquareScopeType(kind);
        settle();
        SquareScopeHeader& header = panel.header();
        EXPECT_EQ(header.optionsButton() != nullptr, kind == SquareScopeTypes::vector);
        const QRect dropdown = header.dropdown().geometry();
        EXPECT_NEAR(dropdown.center().x(), header.width() / 2.0, 2.0);
        // Read afresh for each kind and null for chroma and diamond. Where it exists, its right
        // edge must reach the header's right edge to within a pixel.
        if (VectorscopeOptionsButton* button = header.optionsButton()) {
            EXPECT_GE(button->mapTo(&header, QPoint(button->width(), 0)).x(), header.width() - 1);
        }
    }
}

// The narrow layout gives the panel a quarter of the window: 225 px at 900.
TEST_F(SquareScopeViewsTest, TheHeaderFitsItsCellCentredAndFullSizeWhereThereIsRoom)
{
    // At 400 px the header keeps scale 1.0; at 225 and 160 px it has to shrink, and its height
    // shrinks with it, to SquareScopeHeader::height times the scale, rounded to whole pixels.
    const struct {
        int width;
        bool fullSize;
    } cells[] = {{400, true}, {225, false}, {160, false}};
    // Two kinds are enough for the layout: vector has the options button in the header, chroma
    // does not.
    for (SquareScopeTypes kind : {SquareScopeTypes::vector, SquareScopeTypes::chroma}) {
        AppSettingsNotifier::instance().setSquareScopeType(kind);
        for (const auto& cell : cells) {
            SCOPED_TRACE(std::string(enumText(kind)) + " in " + std::to_string(cell.width));
            SquareScopePanel panel(nullptr, recordSends());
            panel.setGeometry(0, 0, cell.width, cell.width + 30);
            panel.show();
            settle();
            // A layout may refuse a size below its minimum and grow the panel. The checks below
            // would then measure a wider cell than the one named, so the test stops here in that
            // case.
            ASSERT_EQ(panel.width(), cell.width);
            SquareScopeHeader& header = panel.header();
            EXPECT_EQ(header.scale() == 1.0, cell.fullSize) << header.scale();
            EXPECT_EQ(header.geometry().height(),
                      static_cast<int>(std::lround(SquareScopeHeader::height * header.scale())));
            // Inside the frame's inset, the combo box too.
            const QRect inside = panel.rect().adjusted(1, 1, -1, -1);
            std::vector<QWidget*> parts{&header.dropdown(), &header.dropdown().combo()};
            if (header.optionsButton() != nullptr) {
                parts.push_back(header.optionsButton());
            }
            for (QWidget* part : parts) {
                // A widget's own geometry is relative to its parent, and the combo box sits deeper
                // than the dropdown. Mapping through the panel puts all parts in one coordinate
                // system.
                const QRect at(part->mapTo(&panel, QPoint(0, 0)), part->size());
                EXPECT_TRUE(inside.contains(at)) << part->metaObject()->className() << " at " << at.x() << "," << at.y()
                                                 << " " << at.width() << "x" << at.height();
            }
            const QRect combo(header.dropdown().combo().mapTo(&header, QPoint(0, 0)), header.dropdown().combo().size());
            EXPECT_NEAR(combo.center().x(), header.width() / 2.0, 2.0);
        }
    }
}

// Feeds the message for a kind straight into the worker's control function, with no thread
// involved, and checks that the render state takes it over.
TEST_F(SquareScopeViewsTest, TheSentKindIsTheImageTheWorkerRenders)
{
    for (SquareScopeTypes kind : {SquareScopeTypes::diamond, SquareScopeTypes::chroma, SquareScopeTypes::vector}) {
        VideoWorkerState state;
        // The state starts on a different kind from the one sent: diamond when vector is sent,
        // vector otherwise. A message that was ignored could therefore not pass.
        state.render.squareScopeType =
            kind == SquareScopeTypes::vector ? SquareScopeTypes::diamond : SquareScopeTypes::vector;
        videoWorkerControl(state, squareScopeTypeMessage(kind));
        EXPECT_EQ(state.render.squareScopeType, kind);
    }
}

// A setter called without a value flips the stored one; with a value it stores that value. It
// saves in both cases, even if nothing changed.
TEST_F(SquareScopeViewsTest, SettersReplaceOneFieldAndSave)
{
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    struct Case {
        std::optional<bool> given;
        bool expected;
    };
    // Starting from the default true, the first two calls flip to false and back to true, the
    // third stores the true that is already there, and the fourth stores false.
    const Case cases[] = {{std::nullopt, false}, {std::nullopt, true}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        settings.setColoredVectorscopeBoxes(c.given);
        EXPECT_EQ(settings.state().coloredVectorscopeBoxes, c.expected);
        EXPECT_EQ(m_saved.back().coloredVectorscopeBoxes, c.expected);
    }
    settings.setSquareScopeType(SquareScopeTypes::diamond);
    // Starts from default settings and changes just the two fields touched above, so comparing the
    // whole struct also catches a setter that disturbs another field.
    AppSettings expected;
    expected.coloredVectorscopeBoxes = false;
    expected.squareScopeType = SquareScopeTypes::diamond;
    EXPECT_EQ(m_saved.back(), expected);
    // Four calls for the boxes and one for the kind; the call that stored true over true is among
    // them.
    EXPECT_EQ(m_saved.size(), 5u);
}

// The track has ten stops, divisions 0 to 9, for the scales 0.5 to 5.0 in steps of 0.5. valueAt
// turns a position from 0 to 1 into a scale, and divisionOf turns a stored scale into a stop.
TEST_F(SquareScopeViewsTest, SliderSnapsToItsDivisionsAndReportsOnlyChanges)
{
    struct Snap {
        double t;
        double value;
    };
    // A position goes to the nearest ninth: 0.44 * 9 = 3.96 becomes 4, so 0.5 + 4 * 0.5 = 2.5,
    // while 0.52 * 9 = 4.68 and 0.58 * 9 = 5.22 both become 5, so 3.0. Positions outside 0 to 1
    // are held at the ends.
    const Snap snaps[] = {{0.0, 0.5},  {1.0 / 9, 1.0}, {0.44, 2.5}, {0.52, 3.0},
                          {0.58, 3.0}, {1.0, 5.0},     {-1.0, 0.5}, {3.0, 5.0}};
    for (const Snap& s : snaps) {
        EXPECT_DOUBLE_EQ(VectorscopeScaleSlider::valueAt(s.t), s.value) << s.t;
    }
    struct Shown {
        double stored;
        int division;
    };
    // The way back: (2.5 - 0.5) / 0.5 = 4. For 7.5 the same sum gives 14, held at 9. With 1e300
    // the limit has to apply before any conversion to int, since that value does not fit one.
    const Shown shown[] = {{0.5, 0}, {1.0, 1}, {2.5, 4}, {5.0, 9}, {7.5, 9}, {1e300, 9}, {0.0, 0}, {-2.0, 0}};
    for (const Shown& s : shown) {
        EXPECT_EQ(VectorscopeScaleSlider::divisionOf(s.stored), s.division) << s.stored;
    }

    std::vector<double> changes;
    int resets = 0;
    VectorscopeScaleSlider slider(
        2.5, [&](double v) { changes.push_back(v); }, QStringLiteral("Scale 2.5"), [&] { ++resets; });
    EXPECT_EQ(slider.slider().value(), 4);
    // 0.45 * 9 = 4.05 rounds to 4, where the thumb already is. The next move, 0.6 * 9 = 5.4,
    // rounds to 5 and is reported as 3.0.
    slider.moveTo(0.45); // still the division of 2.5
    EXPECT_TRUE(changes.empty());
    slider.moveTo(0.6);
    EXPECT_EQ(changes, std::vector<double>{3.0});
    // A stored value outside the range shows at the end; moving there is a change.
    slider.setValue(7.5, QStringLiteral("Scale 7.5"));
    EXPECT_EQ(slider.slider().value(), 9);
    // The thumb is already at division 9 and does not move, yet 5.0 differs from the stored 7.5.
    // The comparison has to be between values, not thumb positions.
    slider.moveTo(1.0);
    EXPECT_EQ(changes.back(), 5.0);
    QTest::mouseDClick(&slider.slider(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
}

// Multiples of 0.5 have an exact binary form, so the values are compared with plain equality here.
// A step computed with a rounding error would fail, and could also show up as a long tail of
// decimals in the label.
TEST_F(SquareScopeViewsTest, EveryStepOfTheThumbIsExactAndLabelsCleanly)
{
    const char* labels[] = {"Scale 0.5", "Scale 1.0", "Scale 1.5", "Scale 2.0", "Scale 2.5",
                            "Scale 3.0", "Scale 3.5", "Scale 4.0", "Scale 4.5", "Scale 5.0"};
    std::vector<double> changes;
    VectorscopeScaleSlider slider(
        1.0, [&](double v) { changes.push_back(v); }, QStringLiteral("Scale 1.0"), [] {});
    // The upper bound is included: nine divisions have ten stops, matching the ten labels.
    for (int division = 0; division <= VectorscopeScaleSlider::divisions; ++division) {
        // Through the thumb, as a drag or a key moves it.
        slider.slider().setValue(division);
        if (division == 1) {
            continue; // the value shown already
        }
        ASSERT_FALSE(changes.empty()) << division;
        EXPECT_EQ(changes.back(), 0.5 + 0.5 * division) << division;
        EXPECT_EQ(VectorscopeOptionsPopup::scaleLabel(changes.back()).toStdString(), labels[division]);
    }
}

TEST_F(SquareScopeViewsTest, ScaleLabelsHaveAtLeastOneDecimalAndNoExponent)
{
    struct Case {
        double value;
        const char* text;
    };
    // 100000.0 and 0.0001 are values that a shortest number format writes as 1e+05 and 1e-04, so
    // they show that the label keeps to plain decimals. 2.25 shows that one decimal is the minimum
    // and not a rounding.
    const Case cases[] = {{1.0, "Scale 1.0"},   {1.5, "Scale 1.5"},           {5.0, "Scale 5.0"},
                          {2.25, "Scale 2.25"}, {100000.0, "Scale 100000.0"}, {0.0001, "Scale 0.0001"},
                          {-2.0, "Scale -2.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(VectorscopeOptionsPopup::scaleLabel(c.value).toStdString(), c.text);
    }
}

// Follows the settings in both directions: a click or a drag in the popup writes to
// AppSettingsNotifier, and the switch, label and thumb then show what was stored.
TEST_F(SquareScopeViewsTest, PopupHangsFromTheButtonAndWritesTheSettings)
{
    SquareScopePanel panel(nullptr, recordSends());
    panel.resize(500, 530);
    panel.show();
    settle();
    VectorscopeOptionsButton* button = panel.header().optionsButton();
    ASSERT_NE(button, nullptr);
    VectorscopeOptionsPopup* popup = button->openPopup();
    settle();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->width(), VectorscopeOptionsPopup::popupWidth);
    // This is the button's bottom left corner. The popup's top right corner meets it, so the popup
    // extends to the left of the button and below it.
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_NEAR(popup->pos().x() + popup->width(), corner.x(), 1.0);
    EXPECT_NEAR(popup->pos().y(), corner.y(), 1.0);
    EXPECT_TRUE(popup->coloredBoxesSwitch().isChecked());

    popup->coloredBoxesSwitch().click();
    EXPECT_FALSE(AppSettingsNotifier::instance().state().coloredVectorscopeBoxes);
    EXPECT_FALSE(popup->coloredBoxesSwitch().isChecked());

    VectorscopeScaleSlider& slider = popup->scaleSlider();
    // Drops the save made by the click on the switch, so that the count at the end covers just the
    // one slider step and the reset.
    m_saved.clear();
    // While dragging, the bubble over the thumb shows the label of the stored value.
    EXPECT_FALSE(slider.indicator().isVisible());
    // Sets the pressed state that a real drag would set; the bubble is tied to it and not to the
    // value change. Stop 3 then means 0.5 + 3 * 0.5 = 2.0.
    slider.slider().setSliderDown(true);
    slider.slider().setValue(3); // 2.0
    EXPECT_DOUBLE_EQ(AppSettingsNotifier::instance().state().vScopeScale, 2.0);
    EXPECT_EQ(slider.label(), QStringLiteral("Scale 2.0"));
    EXPECT_TRUE(slider.indicator().isVisible());
    EXPECT_EQ(slider.indicator().text(), QStringLiteral("Scale 2.0"));
    const QRect bubble(slider.indicator().mapToGlobal(QPoint(0, 0)), slider.indicator().size());
    // Global y grows downwards, so the bubble's lowest pixel row may at most touch the slider's
    // top row.
    EXPECT_LE(bubble.bottom(), slider.slider().mapToGlobal(QPoint(0, 0)).y()) << "the bubble covers the slider";
    slider.slider().setSliderDown(false);
    EXPECT_FALSE(slider.indicator().isVisible());
    slider.reset();
    EXPECT_DOUBLE_EQ(AppSettingsNotifier::instance().state().vScopeScale, 1.0);
    EXPECT_EQ(m_saved.size(), 2u) << "every step and the reset are saved";
    EXPECT_EQ(slider.slider().value(), 1);
    popup->close();
}

// A new scale has two effects in the vectorscope: the graticule is drawn at it immediately, while
// the image gets there over 250 ms. A change made during that time must not make the image jump.
TEST_F(SquareScopeViewsTest, ImageMovesToANewScaleFromWhereverItIsWhileTheGraticuleJumps)
{
    VectorscopeView view;
    // At zoom 1 the image is a 256 px square with a 10 px border, which makes the canvas 276 px
    // wide with its centre at 138.
    EXPECT_EQ(view.imageRect(), (geometry::SquareRect{10, 10, 256}));
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    settings.setVScopeScale(2.0);
    EXPECT_DOUBLE_EQ(view.graticule().painter().zoom(), 2.0) << "the graticule takes the scale at once";
    QVariantAnimation& animation = view.zoomAnimation();
    ASSERT_EQ(animation.state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation.duration(), 250);
    // The test sets the animation's time itself instead of waiting, so the result does not depend
    // on how fast the machine is. Half of 250 ms gives the start 1.0 plus the curve's value at 0.5
    // times the distance 1.0.
    animation.setCurrentTime(125);
    const double halfway = 1.0 + VectorscopeView::scaleCurve().valueForProgress(0.5) * 1.0;
    EXPECT_NEAR(view.imageZoom(), halfway, 1e-9);

    // Back to 0.5 from halfway: the move starts where the image is.
    settings.setVScopeScale(0.5);
    EXPECT_DOUBLE_EQ(animation.startValue().toDouble(), halfway);
    EXPECT_DOUBLE_EQ(animation.endValue().toDouble(), 0.5);
    animation.setCurrentTime(250);
    // At zoom 0.5 the side is 128, and centred on the canvas it starts at 138 - 64 = 74.
    EXPECT_EQ(view.imageRect(), (geometry::SquareRect{74, 74, 128}));
    // The curve is the ease-in-out cubic: slow at both ends.
    const QEasingCurve curve = VectorscopeView::scaleCurve();
    EXPECT_LT(curve.valueForProgress(0.1), 0.05);
    EXPECT_GT(curve.valueForProgress(0.9), 0.95);
}

// The stored scale may be a number the slider could never produce. Drawing has to cope with it
// unchanged, while the popup shows the nearest end of the track.
TEST_F(SquareScopeViewsTest, StoredScalesOutsideTheSliderDrawWithoutFailing)
{
    for (double stored : {1e300, 0.0, -2.0, 7.5}) {
        SCOPED_TRACE(stored);
        AppSettings s;
        s.vScopeScale = stored;
        // Set before the view is built, so the view takes the scale as its starting zoom and no
        // animation runs.
        AppSettingsNotifier::instance().setLoaded(s);
        VectorscopeView view;
        const geometry::SquareRect r = view.imageRect();
        // 1e300 * 256 is still a finite double, and a scale of -2.0 must not lead to a negative
        // side.
        EXPECT_TRUE(std::isfinite(r.side) && r.side >= 0);
        const QImage shot = view.render(1.0);
        // The frame is drawn and nothing spills past its clip.
        EXPECT_EQ(qAlpha(shot.pixel(138, 138)), 255);
        // All four points lie in the 10 px border around the frame. At 1e300 or 7.5 the image is
        // far larger than the frame, so an unclipped drawing would colour them.
        for (const QPoint outside : {QPoint(2, 2), QPoint(273, 273), QPoint(2, 138), QPoint(138, 273)}) {
            EXPECT_EQ(qAlpha(shot.pixel(outside)), 0) << outside.x() << ", " << outside.y();
        }
        VectorscopeOptionsPopup popup(nullptr);
        EXPECT_EQ(popup.scaleSlider().slider().value(), VectorscopeScaleSlider::divisionOf(stored));
    }
}

// Rebuilding and repainting are counted apart: each frame makes a new painter, but a repaint
// follows only if shouldRepaint finds a difference from the one before.
TEST_F(SquareScopeViewsTest, GraticuleRebuildsEveryFrameButRepaintsOnlyForNewInputs)
{
    VectorscopeView view;
    const VectorscopeGraticule& g = view.graticule();
    frameSize(1920, 1080);
    // The counts are taken after the first frame, because that one moves the colour space from
    // BT.601, used for 0 x 0, to BT.709 and so causes a repaint of its own.
    const int rebuilds = g.rebuildCount();
    const int repaints = g.repaintCount();
    for (int frame = 0; frame < 5; ++frame) {
        frameSize(1920, 1080);
    }
    EXPECT_EQ(g.rebuildCount(), rebuilds + 5);
    EXPECT_EQ(g.repaintCount(), repaints);
    EXPECT_EQ(g.painter().colorSpace(), geometry::ColorSpace::bt709);
    // A source that turns into UHD: one repaint, and the targets move.
    const double redBefore = g.painter().graticule().boxes[0].centre.x;
    frameSize(3840, 2160);
    frameSize(3840, 2160);
    EXPECT_EQ(g.repaintCount(), repaints + 1);
    EXPECT_EQ(g.painter().colorSpace(), geometry::ColorSpace::bt2020);
    EXPECT_NE(g.painter().graticule().boxes[0].centre.x, redBefore);
    EXPECT_EQ(view.label().text(), QStringLiteral("BT.2020"));
    AppSettingsNotifier::instance().setColoredVectorscopeBoxes(false);
    EXPECT_EQ(g.repaintCount(), repaints + 2);

    struct Case {
        VectorscopeGraticulePainter next;
        bool repaint;
    };
    const VectorscopeGraticulePainter base(1.0, geometry::ColorSpace::bt709, true, true);
    // Each case after the first changes a single input of base, so an input left out of the
    // comparison shows up as its own failure.
    const Case cases[] = {
        {{1.0, geometry::ColorSpace::bt709, true, true}, false},
        {{1.5, geometry::ColorSpace::bt709, true, true}, true},
        {{1.0, geometry::ColorSpace::bt601, true, true}, true},
        {{1.0, geometry::ColorSpace::bt709, false, true}, true},
        {{1.0, geometry::ColorSpace::bt709, true, false}, true},
        {{NAN, geometry::ColorSpace::bt709, true, true}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.next.shouldRepaint(base), c.repaint) << c.next.zoom();
    }
    // NaN is not equal to itself, so a painter with a NaN zoom asks for a repaint even when
    // compared with the very same object.
    const VectorscopeGraticulePainter nan(NAN, geometry::ColorSpace::bt709, true, true);
    EXPECT_TRUE(nan.shouldRepaint(nan));
}

// An override decides alone; without one the frame size does. One label lives through all the
// cases, so it has to follow both the settings and the frames.
TEST_F(SquareScopeViewsTest, LabelShowsTheColourSpaceOfTheOverrideOrTheFrame)
{
    struct Case {
        RendererColorSpace override;
        double w, h;
        const char* text;
    };
    // The sizes sit at the limits. 720 x 576 is still BT.601, and one more column makes it BT.709
    // although 480 rows are fewer. 1920 x 1080 is still BT.709, and one more row makes it BT.2020.
    const Case cases[] = {
        {RendererColorSpace::none, 0, 0, "BT.601"},        {RendererColorSpace::none, 720, 576, "BT.601"},
        {RendererColorSpace::none, 721, 480, "BT.709"},    {RendererColorSpace::none, 1920, 1080, "BT.709"},
        {RendererColorSpace::none, 1920, 1081, "BT.2020"}, {RendererColorSpace::bt601, 3840, 2160, "BT.601"},
        {RendererColorSpace::bt2020, 640, 480, "BT.2020"}, {RendererColorSpace::none, NAN, 1e300, "BT.2020"},
    };
    ColorSpaceLabel label;
    for (const Case& c : cases) {
        AppSettings s;
        s.colorSpaceOverride = c.override;
        AppSettingsNotifier::instance().setLoaded(s);
        frameSize(c.w, c.h);
        EXPECT_EQ(label.text().toStdString(), c.text) << c.w << " x " << c.h;
    }
}

// The colour space belongs to the picture on screen, not to the current source. Label and
// graticule therefore follow the shown frame size, which survives a reset of the statistics.
TEST_F(SquareScopeViewsTest, AFrozenFrameKeepsItsColourSpaceUntilANewFrameArrives)
{
    ColorSpaceLabel label;
    std::vector<geometry::ColorSpace> drawn;
    // The callback refers to drawn, which is declared first so that it is destroyed after the
    // graticule.
    VectorscopeGraticule graticule([&](const VectorscopeGraticulePainter& p) { drawn.push_back(p.colorSpace()); });
    frameSize(1920, 1080);
    EXPECT_EQ(label.text(), "BT.709");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), geometry::ColorSpace::bt709);

    // A switch to a source without video (metadata only, or a format that is
    // never rendered): the statistics start again at 0 x 0, the picture stays.
    resetLiveStatistics();
    EXPECT_EQ(sourceStatsProvider().read().width, 0.0);
    EXPECT_EQ(label.text(), "BT.709") << "the frame shown is still the 1080p one";
    EXPECT_EQ(drawn.back(), geometry::ColorSpace::bt709);

    frameSize(720, 576);
    EXPECT_EQ(label.text(), "BT.601");
    EXPECT_EQ(drawn.back(), geometry::ColorSpace::bt601);
}

TEST_F(SquareScopeViewsTest, HoverReadsTheNearestTemperatureAndLeavingClearsIt)
{
    ChromaticityView view;
    view.resize(276, 276);
    view.show();
    settle();
    EXPECT_FALSE(view.hoverPoint());
    // The pointer where D65 is plotted reads 0.0055 lower.
    const geometry::Point d65 = geometry::chromaticityCanvasPoint(geometry::d65);
    view.hoverAt(QPointF(d65.x, d65.y));
    ASSERT_TRUE(view.hoverPoint());
    EXPECT_NEAR(view.hoverPoint()->y, geometry::d65.y - 0.00546875, 1e-12);
    // The pointer that reads D65 itself: the nearest entry is 6365.16 K.
    const QPointF readsD65(10 + geometry::d65.x / 0.003515625, (1 - geometry::d65.y) / 0.003515625 - 20);
    QMouseEvent move(QEvent::MouseMove, readsD65, view.mapToGlobal(readsD65), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent as a real event, unlike hoverAt above, so the widget's own mouse handling is covered as
    // well.
    QCoreApplication::sendEvent(&view, &move);
    ASSERT_TRUE(view.hoverPoint());
    EXPECT_NEAR(view.hoverPoint()->x, geometry::d65.x, 1e-12);
    EXPECT_NEAR(view.hoverPoint()->y, geometry::d65.y, 1e-12);
    const geometry::ChromaticityGraticule shown = geometry::chromaticityGraticule(view.graticule().hover());
    ASSERT_TRUE(shown.readout);
    EXPECT_EQ(shown.readout->text, "6365K");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.hoverPoint());
    EXPECT_FALSE(geometry::chromaticityGraticule(view.graticule().hover()).readout);

    // Drawn at twice the size, the pointer maps back onto the canvas.
    view.setScale(2.0);
    view.hoverAt(QPointF(d65.x, d65.y));
    const auto first = view.hoverPoint();
    // Event positions are in widget pixels, so at scale 2 the doubled position must read the same
    // as hoverAt with the plain one.
    QMouseEvent scaled(QEvent::MouseMove, QPointF(2 * d65.x, 2 * d65.y),
                       view.mapToGlobal(QPointF(2 * d65.x, 2 * d65.y)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &scaled);
    EXPECT_NEAR(view.hoverPoint()->x, first->x, 1e-9);

    const ChromaticityGraticulePainter none(std::nullopt);
    EXPECT_FALSE(ChromaticityGraticulePainter(std::nullopt).shouldRepaint(none));
    EXPECT_TRUE(ChromaticityGraticulePainter(geometry::d65).shouldRepaint(none));
    EXPECT_FALSE(
        ChromaticityGraticulePainter(geometry::d65).shouldRepaint(ChromaticityGraticulePainter(geometry::d65)));
    // The label sits in the top right corner, also when its text grows.
    EXPECT_EQ(view.label().geometry().right() + 1, 2 * (276 - 16));
    EXPECT_EQ(view.label().y(), 16);
    const int narrow = view.label().width();
    frameSize(3840, 2160);
    EXPECT_EQ(view.label().text(), QStringLiteral("BT.2020"));
    EXPECT_GT(view.label().width(), narrow);
    EXPECT_EQ(view.label().geometry().right() + 1, 2 * (276 - 16));
}

// As drawn: past the +I marker the skin-tone line is lit on the ray from zero
// chroma through the marker, in each colour space, and dark a few pixels to
// either side of it.
TEST_F(SquareScopeViewsTest, TheSkinToneLineIsDrawnThroughThePlusIMarker)
{
    const struct {
        RendererColorSpace override;
        geometry::ColorSpace space;
    } cases[] = {{RendererColorSpace::bt601, geometry::ColorSpace::bt601},
                 {RendererColorSpace::bt709, geometry::ColorSpace::bt709},
                 {RendererColorSpace::bt2020, geometry::ColorSpace::bt2020}};
    constexpr double scale = 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.space));
        AppSettings s;
        s.colorSpaceOverride = c.override;
        s.showSMPTEVectorscopeBoxes = true;
        AppSettingsNotifier::instance().setLoaded(s);
        VectorscopeView view;
        const QImage shot = view.render(scale);
        // Builds the same graticule from the geometry functions, to learn where zero chroma and
        // the marker should be instead of searching the image for them.
        const geometry::VectorscopeGraticule g = geometry::vectorscopeGraticule({1.0, c.space, true, true});
        const geometry::Point zero = geometry::vectorscopeCanvasPoint(g.zero, 1.0);
        // The markers come after two full sets of target boxes in the list, so their index starts
        // at twice the number of targets.
        const geometry::Point plusI = geometry::vectorscopeCanvasPoint(
            g.boxes[2 * geometry::kVectorscopeTargets.size() + geometry::kPlusIMarker].centre, 1.0);
        const double length = std::hypot(plusI.x - zero.x, plusI.y - zero.y);
        const double ux = (plusI.x - zero.x) / length, uy = (plusI.y - zero.y) / length;
        // Samples the image in coordinates along and across the ray: (ux, uy) points from zero to
        // the marker and (-uy, ux) is perpendicular to it. The factor scale turns canvas units
        // into image pixels.
        const auto grey = [&](double along, double across) {
            const double x = zero.x + along * ux - across * uy, y = zero.y + along * uy + across * ux;
            return qGray(shot.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
        };
        // From beyond the marker's "+I" label, whose glyphs (a fallback
        // font's under Wine) stand a few pixels beside the ray.
        for (double along = length + 32; along <= 120; along += 7) {
            // The brightest of three samples counts, because rounding to whole pixels can put a
            // single one just beside a thin line.
            int onLine = 0;
            for (const double across : {-0.5, 0.0, 0.5}) {
                onLine = std::max(onLine, grey(along, across));
            }
            EXPECT_GT(onLine, 40) << "no line " << along << " px out";
            EXPECT_LT(std::max(grey(along, 4.0), grey(along, -4.0)), 20) << "a line beside the ray " << along;
        }
    }
}

TEST_F(SquareScopeViewsTest, BeforeTheSlotsAreRegisteredTheViewsShowFrameAndGraticuleOnly)
{
    VectorscopeView vector;
    ChromaticityView chroma;
    DiamondView diamond;
    // The list type is spelled out because three different pointer types give the compiler no
    // common type to deduce.
    for (SquareScopeCanvas* view : std::initializer_list<SquareScopeCanvas*>{&vector, &chroma, &diamond}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->liveTexture(), nullptr);
        EXPECT_EQ(view->stillTexture(), nullptr);
        const QImage shot = view->render(1.0);
        // Outside the frames (the chromaticity grid runs to the canvas edge).
        if (view != &chroma) {
            EXPECT_EQ(qAlpha(shot.pixel(1, 1)), 0);
        }
        // A point inside the frame has to be opaque even with no texture to draw.
        EXPECT_EQ(shot.pixelColor(138, 200).alpha(), 255);
    }
    EXPECT_FALSE(DiamondGraticulePainter(geometry::kDiamondGraticuleItems)
                     .shouldRepaint(DiamondGraticulePainter(geometry::kDiamondGraticuleItems)));
}

} // namespace
} // namespace qrw
