/*
 * Drives waveform slots as real widgets and checks what they show, save and send, then checks the
 * drawing helpers beneath them pixel by pixel. The widget tests share process-wide settings and
 * overlay state: the fixture resets that state, load() publishes a layout, and a slot built
 * afterwards reads it and follows later changes. Saves and sent sets go into one event list, so
 * their order can be checked as well as their content. Geometry and grabbed pixels are read only
 * after show() and settle(). The drawing tests at the end compare a fast path with a slower or
 * direct one that must give the same pixels.
 */
#include "app/core/views/settings_save_test.h"
#include "app/core/views/widget_test_support.h"
#include "app_errors.h"
#include "app_settings_notifier.h"
#include "app_style.h"
#include "capture_sources.h"
#include "option_switch.h"
#include "overlay_state.h"
#include "banded_fill.h"
#include "scope_image_draw.h"
#include "scaled_canvas.h"
#include "ui_state_notifier.h"
#include "video_worker.h"
#include "waveform_canvas.h"
#include "waveform_options_button.h"
#include "waveform_slot.h"
#include "waveform_slot_header.h"
#include "waveform_still_overlay.h"
#include "waveform_tile.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qrw {
namespace {

namespace geo = geometry;
using test::settle;
using test::widgetApp;

using Layout = std::array<ScopeTypes, AppSettings::kWaveformSlots>;

// Every test starts from the default settings, the overlay off and the
// texture slots not registered; saves and sent sets are recorded in order.
class WaveformViewsTest : public test::SettingsSaveTest {
protected:
    // The overlay and UI state are single instances that outlive a test, so whatever the previous
    // test left there has to be overwritten here. The base class runs first, as the saves are
    // recorded through it.
    void SetUp() override
    {
        SettingsSaveTest::SetUp();
        OverlayState& overlay = OverlayState::instance();
        overlay.setActive(false);
        overlay.setMode(OverlayMode::splitVertical);
        overlay.setSplitPosition(0.5);
        overlay.setSideFlipped(false);
        UIStateNotifier::instance().setTexturesInitialized(false);
    }

    // Starts from fresh default settings and replaces only the layout, so options set before the
    // call are lost: a test that wants another scale has to set it after load(). Loading does not
    // count as a save, which the tests that expect m_saved to stay empty rely on.
    static void load(const Layout& layout)
    {
        AppSettings s;
        s.scopeLayout = layout;
        AppSettingsNotifier::instance().setLoaded(s);
    }

    // The returned function holds a pointer to the fixture, so the slots that get it must not
    // outlive the test. It writes to the same event list as the saves, which is what makes their
    // order visible.
    ScopeSetSender recordSends()
    {
        return [this](const std::vector<ScopeTypes>& kinds) {
            m_events.push_back("send");
            m_sent.push_back(kinds);
        };
    }

    // One entry for each call of the sender, in the order of the calls.
    std::vector<std::vector<ScopeTypes>> m_sent;
};

TEST_F(WaveformViewsTest, EachKindShowsItsTexturesAndItsStillOverlay)
{
    struct Case {
        ScopeTypes kind;
        WaveformTextureSlots textures;
        bool paradeOverlay;
    };
    // The texture field that is true for the two parades goes with the overlay class: these same
    // two kinds get the parade overlay.
    const Case cases[] = {
        {ScopeTypes::luma, {4, 5, false}, false},
        {ScopeTypes::rgbOverlayed, {6, 7, false}, false},
        {ScopeTypes::rgbParade, {8, 9, true}, true},
        {ScopeTypes::yuvParade, {12, 13, true}, true},
        {ScopeTypes::rgbBlackLevel, {14, 15, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumText(c.kind));
        // The round before left the overlay on; it has to be off when the slot is built, so that
        // the overlay's later arrival in an existing tile is what gets tested.
        OverlayState::instance().setActive(false);
        // The kind under test sits in the middle slot between two luma slots, so a tile that read
        // the wrong entry of the layout would show luma's textures.
        load({ScopeTypes::luma, c.kind, ScopeTypes::luma});
        WaveformSlot slot(1, nullptr, recordSends());
        WaveformTile& tile = slot.tile();
        EXPECT_EQ(tile.textureSlots(), c.textures);
        EXPECT_EQ(tile.stillOverlay(), nullptr);
        // Before the slots are registered the texture layers are empty placeholders.
        EXPECT_EQ(tile.canvas().liveTexture(), nullptr);

        OverlayState::instance().setActive(true);
        ASSERT_NE(tile.stillOverlay(), nullptr);
        // The two casts together require exactly one of the classes, so an overlay that was
        // neither, or was derived from both, would fail.
        EXPECT_EQ(dynamic_cast<ParadeStillOverlay*>(tile.stillOverlay()) != nullptr, c.paradeOverlay);
        EXPECT_EQ(dynamic_cast<WaveformStillOverlay*>(tile.stillOverlay()) != nullptr, !c.paradeOverlay);
        EXPECT_EQ(tile.stillOverlay()->stillTexture(), nullptr);
    }
    // Building tiles and switching the overlay are display changes only: they must neither store
    // settings nor send a set to the worker.
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(m_saved.empty());
}

TEST_F(WaveformViewsTest, StillOverlayFollowsTheSplitWithoutARebuild)
{
    load({ScopeTypes::rgbParade, ScopeTypes::luma, ScopeTypes::luma});
    OverlayState& overlay = OverlayState::instance();
    overlay.setActive(true);
    WaveformSlot parade(0, nullptr, recordSends());
    WaveformSlot luma(1, nullptr, recordSends());
    // The addresses are kept to compare them after the split has moved; an equal address shows
    // that the tile updated its overlay in place.
    StillWaveformOverlay* paradeStill = parade.tile().stillOverlay();
    StillWaveformOverlay* lumaStill = luma.tile().stillOverlay();
    overlay.setSplitPosition(0.25);
    // The same overlay views take the new cut.
    ASSERT_EQ(parade.tile().stillOverlay(), paradeStill);
    ASSERT_EQ(luma.tile().stillOverlay(), lumaStill);
    // Stops the test before the second rectangle is read. At 0.25 the middle third keeps 192 *
    // 0.25 = 48 columns from 194, while the luma still is cut once over its full width, at 580 *
    // 0.25 = 145.
    ASSERT_EQ(paradeStill->cut().size(), 3u);
    EXPECT_NEAR(paradeStill->cut()[1].left, 194.0, 1e-9);
    EXPECT_NEAR(paradeStill->cut()[1].width, 48.0, 1e-9);
    EXPECT_EQ(lumaStill->cut(), (std::vector<ClipRect>{{0, 0, 145, 256}}));
    // A horizontal split replaces the parade's three rectangles with one that covers the whole
    // still, so the number of rectangles changes with the mode too.
    overlay.setMode(OverlayMode::splitHorizontal);
    EXPECT_EQ(paradeStill->cut(), (std::vector<ClipRect>{{0, 0, 580, 256}}));
    EXPECT_EQ(lumaStill->cut(), (std::vector<ClipRect>{{0, 0, 580, 256}}));
    // From here on the tile has no overlay, so the kept pointers are not used again.
    overlay.setActive(false);
    EXPECT_EQ(parade.tile().stillOverlay(), nullptr);
}

TEST_F(WaveformViewsTest, StillTextureShowsOnlyInsideTheCut)
{
    struct Case {
        const char* name;
        bool parade;
        OverlayMode mode;
        double position;
        bool flipped;
        // Whole columns of the 580 x 256 still, or none when nothing shows.
        std::vector<QRect> visible;
    };
    // A divider at the edge gives rectangles of width 0, which must add nothing to the region: the
    // expected list is then empty. In the parade at 0.25 each third shows 48 columns, for example
    // 194 to 241.
    const std::vector<Case> cases = {
        {"vertical", false, OverlayMode::splitVertical, 0.25, false, {QRect(0, 0, 145, 256)}},
        {"vertical flipped", false, OverlayMode::splitVertical, 0.25, true, {QRect(145, 0, 435, 256)}},
        {"divider at the left edge", false, OverlayMode::splitVertical, 0.0, false, {}},
        {"divider at the right edge flipped", false, OverlayMode::splitVertical, 1.0, true, {}},
        {"horizontal", false, OverlayMode::splitHorizontal, 0.25, true, {QRect(0, 0, 580, 256)}},
        {"parade",
         true,
         OverlayMode::splitVertical,
         0.25,
         false,
         {QRect(1, 0, 48, 256), QRect(194, 0, 48, 256), QRect(387, 0, 48, 256)}},
        {"parade at the left edge", true, OverlayMode::splitVertical, 0.0, false, {}},
    };
    OverlayState& overlay = OverlayState::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set before the view is built, so this checks that a new overlay picks up
        // the current split by itself, without waiting for a change.
        overlay.setMode(c.mode);
        overlay.setSplitPosition(c.position);
        overlay.setSideFlipped(c.flipped);
        std::unique_ptr<StillWaveformOverlay> view;
        if (c.parade) {
            view = std::make_unique<ParadeStillOverlay>(nullptr);
        } else {
            view = std::make_unique<WaveformStillOverlay>(nullptr);
        }
        // Compared as a region, so the order of the rectangles and the way they are divided do not
        // matter, only the pixels they cover.
        QRegion expected;
        for (const QRect& r : c.visible) {
            expected += r;
        }
        EXPECT_EQ(view->visibleColumns(), expected);
    }
}

TEST_F(WaveformViewsTest, PickingAKindSavesTheLayoutBeforeSendingTheSet)
{
    struct Case {
        const char* name;
        Layout layout;
        int slot;
        std::optional<ScopeTypes> pick;
        Layout saved;
        // The distinct kinds of the saved layout in order of first appearance: parade, overlay,
        // parade is sent as parade, overlay.
        std::vector<ScopeTypes> sent;
    };
    const Case cases[] = {
        {"two slots with one kind send it once",
         {ScopeTypes::luma, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade},
         0,
         ScopeTypes::rgbParade,
         {ScopeTypes::rgbParade, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade},
         {ScopeTypes::rgbParade, ScopeTypes::rgbOverlayed}},
        {"middle slot",
         {ScopeTypes::luma, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade},
         1,
         ScopeTypes::rgbBlackLevel,
         {ScopeTypes::luma, ScopeTypes::rgbBlackLevel, ScopeTypes::rgbParade},
         {ScopeTypes::luma, ScopeTypes::rgbBlackLevel, ScopeTypes::rgbParade}},
        {"none counts as luma",
         {ScopeTypes::yuvParade, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade},
         2,
         std::nullopt,
         {ScopeTypes::yuvParade, ScopeTypes::rgbOverlayed, ScopeTypes::luma},
         {ScopeTypes::yuvParade, ScopeTypes::rgbOverlayed, ScopeTypes::luma}},
        {"all three alike",
         {ScopeTypes::luma, ScopeTypes::luma, ScopeTypes::yuvParade},
         2,
         ScopeTypes::luma,
         {ScopeTypes::luma, ScopeTypes::luma, ScopeTypes::luma},
         {ScopeTypes::luma}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.layout);
        // Cleared after load(), so that the event list holds only what the pick causes.
        m_events.clear();
        m_saved.clear();
        m_sent.clear();
        WaveformSlot slot(c.slot, nullptr, recordSends());
        WaveformSlotHeader& header = slot.tile().header();
        if (c.pick) {
            // Through the dropdown, as the user picks.
            const auto& items = header.dropdown().fields().items;
            const auto at = std::find_if(items.begin(), items.end(), [&](const auto& e) { return e.value == *c.pick; });
            ASSERT_NE(at, items.end());
            // Emitting the signal by hand reports a user's choice but does not move the combo box
            // itself. The check of its current index below therefore shows that the box follows
            // the stored layout.
            emit header.dropdown().combo().activated(static_cast<int>(at - items.begin()));
        } else {
            // The dropdown has no entry for no kind, so this case calls the header directly.
            header.pick(std::nullopt);
        }
        // The exact list also rules out a second save or send, and it stops the test before
        // front() is called on an empty record.
        ASSERT_EQ(m_events, (std::vector<std::string>{"save", "send"}));
        EXPECT_EQ(m_saved.front().scopeLayout, c.saved);
        EXPECT_EQ(m_sent.front(), c.sent);
        // The slot follows its new kind.
        const ScopeTypes kind = c.saved[static_cast<std::size_t>(c.slot)];
        // The dropdown lists the kinds in the order of the enum, so an entry's index equals its
        // kind's value.
        EXPECT_EQ(header.dropdown().combo().currentIndex(), static_cast<int>(kind));
        EXPECT_EQ(header.optionsButton().kind(), kind);
        EXPECT_EQ(slot.tile().textureSlots(), waveformTextureSlots(kind));
    }
}

TEST_F(WaveformViewsTest, DropdownListsTheFiveKindsInsideTheTile)
{
    // The last kind is the worst case for a list that opens over its dropdown.
    load({ScopeTypes::rgbBlackLevel, ScopeTypes::luma, ScopeTypes::luma});
    WaveformSlot slot(0, nullptr, recordSends());
    slot.resize(452, 231);
    slot.show();
    settle();
    QComboBox& combo = slot.tile().header().dropdown().combo();
    // The order matters as much as the texts, since other tests take the index for the enum value.
    // Black Level is fifth, hence the current index 4 below.
    const QStringList expected = {"Luminance Waveform", "RGB Waveform", "RGB Parade", "YUV Parade", "Black Level"};
    ASSERT_EQ(combo.count(), expected.size());
    for (int i = 0; i < combo.count(); ++i) {
        EXPECT_EQ(combo.itemText(i), expected[i]);
    }
    EXPECT_EQ(combo.currentIndex(), 4);

    combo.showPopup();
    settle();
    const QWidget* list = combo.view()->window();
    ASSERT_TRUE(list->isVisible());
    // The list is a window of its own, so its position can be compared with the tile's only after
    // both are mapped to global coordinates.
    const QRect tile(slot.mapToGlobal(QPoint(0, 0)), slot.size());
    const QRect shown(list->mapToGlobal(QPoint(0, 0)), list->size());
    EXPECT_TRUE(tile.contains(shown)) << "the list reaches outside the tile";
    // bottomLeft() is the last row that belongs to the dropdown, so a list that starts on that row
    // still passes; one that starts higher would hide the current choice.
    EXPECT_GE(shown.top(), combo.mapToGlobal(combo.rect().bottomLeft()).y()) << "the list covers the dropdown";
    combo.hidePopup();
}

// The cells the main screen gives a waveform slot, from 1920 x 1080 down to
// 800 x 600: the header's text never falls below the theme's least size,
// and the header and the canvas share the cell without overlapping.
TEST_F(WaveformViewsTest, HeaderTextKeepsTheLeastSizeInEveryCell)
{
    load({ScopeTypes::rgbBlackLevel, ScopeTypes::luma, ScopeTypes::luma});
    for (const QSize cell : {QSize(640, 327), QSize(452, 231), QSize(266, 136), QSize(200, 110)}) {
        SCOPED_TRACE(std::to_string(cell.width()) + " x " + std::to_string(cell.height()));
        WaveformSlot slot(0, nullptr, recordSends());
        slot.resize(cell);
        slot.show();
        settle();
        WaveformTile& tile = slot.tile();
        QComboBox& combo = tile.header().dropdown().combo();
        EXPECT_GE(combo.font().pixelSize(), kLeastTextPixelSize);
        // All three rectangles are mapped into the slot's coordinates, because the header, the
        // canvas and the combo box have different parents and may be drawn scaled.
        const QRect header(tile.header().mapTo(&slot, QPoint(0, 0)), tile.header().size());
        const QRect canvas(tile.canvas().mapTo(&slot, QPoint(0, 0)), tile.canvas().size());
        const QRect text(combo.mapTo(&slot, QPoint(0, 0)), combo.size());
        EXPECT_TRUE(header.contains(text)) << "the dropdown inside its header";
        // A QRect's bottom is its last row, not the row after it. A header on rows 0 to 23 has
        // bottom 23, so a canvas that starts on row 24 just passes.
        EXPECT_LE(header.bottom(), canvas.top() - 1) << "the canvas below the header";
        EXPECT_TRUE(slot.rect().contains(canvas)) << "the canvas inside the cell";
        // The canvas may shrink further than the tile around it, as it also has to fit its
        // margins, but it must not be drawn larger.
        EXPECT_LE(tile.canvas().scale(), tile.scaledCanvas().scaleFactor());
    }
}

// Follows one message from the sending side into the worker's state, so that the two ends cannot
// drift apart in how they read a set.
TEST_F(WaveformViewsTest, TheSetSentIsTheSetTheWorkerRenders)
{
    struct Case {
        std::vector<ScopeTypes> kinds;
        // A set, so a kind that two slots share is rendered once: parade, luma, parade becomes two
        // entries.
        std::set<ScopeTypes> rendered;
    };
    const Case cases[] = {
        {{ScopeTypes::rgbParade, ScopeTypes::luma, ScopeTypes::rgbParade}, {ScopeTypes::rgbParade, ScopeTypes::luma}},
        {{ScopeTypes::rgbBlackLevel}, {ScopeTypes::rgbBlackLevel}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        VideoWorkerState state;
        // Starts with a kind that none of the cases sends. If the message were merged into the old
        // set instead of replacing it, this kind would be left over, most plainly in the empty
        // case.
        state.render.scopeTypes = {ScopeTypes::yuvParade};
        const WorkerMessage message = scopeSetMessage(c.kinds);
        const VideoControl* control = message.objectOf<VideoControl>();
        ASSERT_NE(control, nullptr);
        // Checked before std::get, which throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<ScopeTypesChange>(*control));
        EXPECT_EQ(std::get<ScopeTypesChange>(*control).types, c.rendered);
        videoWorkerControl(state, message);
        EXPECT_EQ(state.render.scopeTypes, c.rendered);
    }
}

TEST_F(WaveformViewsTest, OptionsBelongToTheKindAndReachEverySlotShowingIt)
{
    // Slots 0 and 2 share a kind and slot 1 differs, so one popup can show both effects: the
    // change reaches the third slot and leaves the second alone.
    load({ScopeTypes::rgbParade, ScopeTypes::luma, ScopeTypes::rgbParade});
    WaveformSlot first(0, nullptr, recordSends());
    WaveformSlot other(1, nullptr, recordSends());
    WaveformSlot same(2, nullptr, recordSends());
    // Drawn at 1.5 times its size, the popup still hangs from the button's bottom-left corner.
    first.resize(902, 461);
    first.show();
    settle();
    WaveformOptionsButton& button = first.tile().header().optionsButton();
    WaveformOptionsPopup* popup = button.openPopup();
    settle();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->kind(), ScopeTypes::rgbParade);
    EXPECT_EQ(popup->width(), WaveformOptionsPopup::popupWidth);
    EXPECT_TRUE(popup->isWindow());
    // QRectF is used because its right edge is x plus width, while QRect's is one pixel less. The
    // popup's right edge meets the button's left edge and its top meets the button's bottom, each
    // within a pixel of rounding.
    const QRectF hung(popup->pos(), popup->size());
    const QPointF corner(button.mapToGlobal(QPoint(0, button.height())));
    EXPECT_NEAR(hung.right(), corner.x(), 1.0);
    EXPECT_NEAR(hung.top(), corner.y(), 1.0);
    EXPECT_TRUE(QRectF(first.mapToGlobal(QPoint(0, 0)), first.size()).contains(hung));

    const auto parade = static_cast<std::size_t>(ScopeTypes::rgbParade);
    // Takes the lines from the slot's own graticule painter, so an empty list means that the layer
    // got the new option, not merely that the setting was stored.
    const auto linesOf = [](const WaveformSlot& slot) {
        return slot.tile().canvas().graticule()->graticule(WaveformTile::canvasWidth).lines;
    };
    // Each step has three parts: the click, a check of the settings it saved, and a check of what
    // the widgets show afterwards.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool(const AppSettings&)> stored;
        std::function<bool()> shown;
    };
    // The steps run on one popup and build on each other: labels go off in the first and come back
    // in the last, with lines still off from the second on. Reordering them changes what each
    // click does, as the switches toggle.
    const std::vector<Case> cases = {
        {"labels off", [&] { popup->labelsSwitch().click(); },
         [&](const AppSettings& s) { return !s.scaleEnabled[parade]; },
         [&] { return !popup->labelsSwitch().isChecked() && same.tile().canvasMargins() == QMargins(10, 10, 10, 10); }},
        {"lines off", [&] { popup->linesSwitch().click(); },
         [&](const AppSettings& s) { return !s.linesEnabled[parade]; },
         [&] {
             // Clicked in the first slot's popup, the switch empties the lines of both parade
             // slots, while the luma slot between them keeps its own.
             return !popup->linesSwitch().isChecked() && linesOf(same).empty() && linesOf(first).empty()
                    && !linesOf(other).empty();
         }},
        {"8 bit", [&] { popup->bitsButton().click(); },
         [&](const AppSettings& s) { return s.scaleTypes[parade] == WFScaleTypes::bits; },
         [&] { return popup->bitsButton().styleSheet().contains(colorPrimary.name()); }},
        {"percent", [&] { popup->percentButton().click(); },
         [&](const AppSettings& s) { return s.scaleTypes[parade] == WFScaleTypes::percentage; },
         [&] {
             // The style sheets show which of the two buttons is chosen: the chosen one carries
             // the primary colour and the other one the deep blue, so exactly one stands out.
             return popup->percentButton().styleSheet().contains(colorPrimary.name())
                    && popup->bitsButton().styleSheet().contains(colorDeepBlue.name());
         }},
        {"labels on", [&] { popup->labelsSwitch().click(); },
         [&](const AppSettings& s) { return s.scaleEnabled[parade]; },
         [&] { return same.tile().canvasMargins() == QMargins(22, 10, 0, 10); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].act();
        // One save for each click: a setter that stored twice, or a change that echoed back from
        // the other slot, would break the count.
        ASSERT_EQ(m_saved.size(), i + 1);
        EXPECT_TRUE(cases[i].stored(m_saved.back()));
        EXPECT_TRUE(cases[i].shown());
        // The other kinds keep their options.
        AppSettings others = m_saved.back();
        // Puts the parade's three options back to their defaults in a copy. After that the whole
        // of the settings must equal a default object with the loaded layout, so a change to any
        // other kind's entry or to an unrelated setting shows up.
        others.scaleEnabled[parade] = true;
        others.linesEnabled[parade] = true;
        others.scaleTypes[parade] = WFScaleTypes::percentage;
        AppSettings defaults;
        defaults.scopeLayout = m_saved.back().scopeLayout;
        EXPECT_EQ(others, defaults);
    }
    // Luma's margins still leave the left gutter for labels after every step on the parade.
    EXPECT_EQ(other.tile().canvasMargins(), QMargins(22, 10, 0, 10));
    // The options live in the graticule only: nothing goes to the worker.
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(WaveformViewsTest, OptionSettersRefuseAKindOutsideTheEnum)
{
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    // The number of kinds is the first value past the last one, the nearest wrong index into the
    // arrays that hold one option for each kind.
    const auto bad = static_cast<ScopeTypes>(enumCount<ScopeTypes>());
    EXPECT_THROW(settings.setLinesEnabled(bad, false), ArgumentError);
    EXPECT_THROW(settings.setScaleEnabled(bad), ArgumentError);
    EXPECT_THROW(settings.setScaleType(bad, WFScaleTypes::bits), ArgumentError);
    // The kind is checked before anything is stored, so a refused call leaves no save behind.
    EXPECT_TRUE(m_saved.empty());
    // Without a value a switch flips.
    settings.setLinesEnabled(ScopeTypes::yuvParade);
    // The first call without a value turned the lines off and this one turns them on again, so the
    // two saves differ: false, then true, at index 3, the YUV parade's place in the enum.
    settings.setLinesEnabled(ScopeTypes::yuvParade);
    settings.setScaleEnabled(ScopeTypes::luma);
    ASSERT_EQ(m_saved.size(), 3u);
    EXPECT_FALSE(m_saved[0].linesEnabled[3]);
    EXPECT_TRUE(m_saved[1].linesEnabled[3]);
    EXPECT_FALSE(m_saved[2].scaleEnabled[0]);

    // The values just below and just above the three slots; the constructor itself refuses them.
    for (int slot : {-1, 3}) {
        EXPECT_THROW(WaveformSlot(slot, nullptr, recordSends()), ArgumentError) << slot;
    }
}

TEST_F(WaveformViewsTest, WithoutTexturesTheBoxAndTheGraticuleStillShow)
{
    // With labels the canvas gives up some width to their gutter, so it is
    // drawn a little below 1:1 and its line may touch the row above.
    struct Case {
        const char* name;
        bool labels;
        int boxLeft;
        // How many rows above and below the line's row the image must be black again; 2 when the
        // canvas is shrunk, 1 when it is drawn 1:1.
        int clearRows;
    };
    const Case cases[] = {{"labels", true, 22, 2}, {"no labels", false, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No layout is loaded here, so slot 0 keeps the kind it has by default; the rows read
        // below are those of the luma scale.
        AppSettingsNotifier::instance().setScaleEnabled(ScopeTypes::luma, c.labels);
        WaveformSlot slot(0, nullptr, recordSends());
        slot.resize(602, 308);
        slot.show();
        settle();
        const WaveformCanvas& canvas = slot.tile().canvas();
        EXPECT_EQ(canvas.imageOrigin(), QPoint(c.boxLeft, 10));
        // Both sides are booleans: the scale is exactly 1 without labels and something else with
        // them.
        EXPECT_EQ(canvas.scale() == 1.0, !c.labels);
        // Through the scaled view: the canvas lies 1 px inside the frame, under the header.
        const QImage shot = slot.grab().toImage();
        // Has to hold before pixels are read by widget coordinates: a grab of another size, as on
        // a display with a pixel ratio above 1, would put them elsewhere.
        ASSERT_EQ(shot.size(), QSize(602, 308));
        const QPoint origin = canvas.mapTo(&slot, QPoint(0, 0));
        // Takes a point in the canvas's own units and returns the grabbed pixel that holds it.
        // Adding 0.5 aims at the middle of the unit, so that rounding down after scaling does not
        // slip into the pixel before it.
        const auto at = [&](double x, double y) {
            const QPointF p = canvas.toScreen().map(QPointF(x + 0.5, y + 0.5));
            return shot.pixelColor(origin.x() + static_cast<int>(std::floor(p.x())),
                                   origin.y() + static_cast<int>(std::floor(p.y())));
        };
        // Inside the box, between two lines: black.
        EXPECT_EQ(at(c.boxLeft + 100, 40), QColor(Qt::black));
        // Left of the box: the frame's panel.
        EXPECT_EQ(at(c.boxLeft - 3, 40), colorPanel);
        // Line 0 of the luminance scale in percent runs through row 30, the
        // canvas row of image row 20 that 100 % (code 235) lights.
        EXPECT_GT(at(c.boxLeft + 100, 30).red(), 16);
        // The line is half transparent, so over black it must be visible yet stay below middle
        // grey.
        EXPECT_LT(at(c.boxLeft + 100, 30).red(), 128);
        EXPECT_EQ(at(c.boxLeft + 100, 30 - c.clearRows), QColor(Qt::black));
        EXPECT_EQ(at(c.boxLeft + 100, 30 + c.clearRows), QColor(Qt::black));
    }
}

// The labels as a person sees them in a window's waveform cell (a third of
// the window in the wide layout): each a run of lit rows left of and over the
// image's edge, its digits at least 10 px high and centred on a labelled line,
// none run into the next, and each kind keeps its zero or bottom label.
TEST_F(WaveformViewsTest, ScaleLabelsStandReadableBesideTheirLinesAtEveryWindowSize)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the heights are those of the text as the platform draws it: Qt's offscreen platform on Windows "
                    "draws with FreeType, not as Windows draws the program's text (the windows platform, which "
                    "needs a display that the Wine run has not)";
#endif
    struct Case {
        ScopeTypes kind;
        WFScaleTypes scale;
        const char* bottom;
    };
    const Case kinds[] = {{ScopeTypes::luma, WFScaleTypes::percentage, "0"},
                          {ScopeTypes::yuvParade, WFScaleTypes::percentage, "0"},
                          {ScopeTypes::yuvParade, WFScaleTypes::bits, "0"},
                          {ScopeTypes::rgbBlackLevel, WFScaleTypes::bits, "0"}};
    for (const int windowWidth : {1280, 800}) {
        for (const Case& c : kinds) {
            SCOPED_TRACE(std::to_string(windowWidth) + " " + enumText(c.kind) + " " + enumText(c.scale));
            load({c.kind, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade});
            // Set after load(), which would put the scale back to its default.
            AppSettingsNotifier::instance().setScaleType(c.kind, c.scale);
            WaveformSlot slot(0, nullptr, recordSends());
            const int cell = windowWidth / 3;
            // The height follows from the tile's proportions, plus 2 for the frame's pixel at the
            // top and the bottom. Multiplying before dividing keeps the integer arithmetic from
            // losing more than the final fraction.
            slot.resize(cell, cell * WaveformTile::columnHeight / WaveformTile::columnWidth + 2);
            slot.show();
            settle();
            WaveformCanvas& canvas = slot.tile().canvas();
            const double scale = canvas.scale();
            // The test is about small text, so it stops if the cell no longer shrinks the tile by
            // at least a quarter.
            ASSERT_LT(scale, 0.75) << "the cell shrinks the tile";
            // On the frame's panel, as in the window.
            const QImage shot = slot.grab(QRect(canvas.mapTo(&slot, QPoint(0, 0)), canvas.size())).toImage();
            // The same graticule that the canvas paints, in unscaled units; it supplies the line
            // heights against which the pixels are measured.
            const WaveformGraticule graticule = canvas.graticule()->graticule(WaveformCanvas::logicalWidth);
            // Lines carrying a label, on screen: a label's line is 10 below its top.
            std::vector<double> labelled;
            for (const GraticuleLabel& label : graticule.labels) {
                labelled.push_back((label.topLeft.y + 10.0) * scale);
            }
            // The label column: the left gutter and the first columns of the image.
            const int right = static_cast<int>(canvas.placement().shift + (canvas.imageOrigin().x() + 24) * scale) + 12;
            // One bright pixel in the label column is enough for a row to count. The threshold
            // lies above the half-transparent scale lines, which cross the right part of the
            // column and would otherwise count as text.
            const auto lit = [&](int y) {
                for (int x = 0; x < std::min(right, shot.width()); ++x) {
                    if (qGray(shot.pixel(x, y)) > 100) {
                        return true;
                    }
                }
                return false;
            };
            struct Run {
                int top;
                int bottom;
            };
            // Joins only rows that touch: lit rows 5, 6, 7 and 9 give the runs 5 to 7 and 9 to 9,
            // so a digit that broke apart would fail the height check.
            std::vector<Run> runs;
            for (int y = 0; y < shot.height(); ++y) {
                if (!lit(y)) {
                    continue;
                }
                if (!runs.empty() && runs.back().bottom == y - 1) {
                    runs.back().bottom = y;
                } else {
                    runs.push_back({y, y});
                }
            }
            // Labels may be left out when the tile is small, so the test does not ask for all of
            // them, only for enough to read a scale.
            ASSERT_GE(runs.size(), 3u);
            // A label on a line near the canvas's edge is held inside it, its
            // digits against the edge: a little off its line's middle.
            const auto offLine = [&](const Run& run) {
                // A run that touches the first or last two rows counts as held at the edge and may
                // be 4 rows off its line; elsewhere 2 rows are the limit.
                return run.top <= 1 || run.bottom >= shot.height() - 2 ? 4.0 : 2.0;
            };
            for (const Run& run : runs) {
                // Both ends belong to the run, so rows 5 to 14 make a height of 10.
                const int height = run.bottom - run.top + 1;
                EXPECT_GE(height, 10) << "label at row " << run.top;
                EXPECT_LE(height, 16) << "two labels run together at row " << run.top;
                // Divided by 2.0 to keep the half row: rows 5 to 14 have their middle at 9.5,
                // where integer division would give 9.
                const double middle = (run.top + run.bottom) / 2.0;
                // Picks the labelled line closest to the run. The search goes from pixels to
                // lines, so a label that was left out causes no failure, but text beside no line
                // does.
                const auto nearest = std::min_element(labelled.begin(), labelled.end(), [&](double a, double b) {
                    return std::abs(a - middle) < std::abs(b - middle);
                });
                EXPECT_LE(std::abs(*nearest - middle), offLine(run)) << "label at row " << run.top << " beside no line";
            }
            // The bottom-most kept label is the kind's zero, on its own line.
            const auto zero = std::find_if(graticule.labels.begin(), graticule.labels.end(),
                                           [&](const GraticuleLabel& l) { return l.text == c.bottom; });
            // The iterator is read next, so the search must have found the label.
            ASSERT_NE(zero, graticule.labels.end());
            const double zeroRow = (zero->topLeft.y + 10.0) * scale;
            // The loop above would also pass if the zero had been dropped; this goes the other
            // way, from the zero's line to a run that stands on it.
            EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const Run& run) {
                return std::abs((run.top + run.bottom) / 2.0 - zeroRow) <= offLine(run);
            })) << "no label on the zero line";
        }
    }
}

// Runs of rows with a pixel brighter than a line between columns from and to
// of a grab: the labels' digits. A thin digit's waist may fall below the
// threshold, so rows a pixel or two apart join one run.
struct LitRun {
    // Both rows belong to the run, so its height is bottom - top + 1.
    int top;
    int bottom;
    // The middle in rows, with the half kept: rows 5 to 14 give 9.5.
    double middle() const { return (top + bottom) / 2.0; }
};

// Columns run from the first up to but not including the last, cut to the image, so callers may
// pass bounds outside it. The runs come out from top to bottom, and an image without bright pixels
// gives an empty list.
std::vector<LitRun> litRuns(const QImage& shot, int from, int to)
{
    std::vector<LitRun> runs;
    for (int y = 0; y < shot.height(); ++y) {
        bool lit = false;
        // Stops at the first bright pixel of the row, as one is enough.
        for (int x = std::max(0, from); x < std::min(to, shot.width()) && !lit; ++x) {
            lit = qGray(shot.pixel(x, y)) > 100;
        }
        if (!lit) {
            continue;
        }
        // Up to two dark rows may lie between: after a run that ends at row 9, row 12 still joins
        // it and row 13 starts a new one.
        if (!runs.empty() && runs.back().bottom >= y - 3) {
            runs.back().bottom = y;
        } else {
            runs.push_back({y, y});
        }
    }
    return runs;
}

// The YUV parade's chroma thirds, in a window's waveform cell: their scale
// stands in the gutter right of the Cr third, where its lines end, each
// label on one of the chroma lines (not on the Y' third's, which stand at
// other heights in percent), the zero among them, at the widths of the wide
// layout's cells.
TEST_F(WaveformViewsTest, ChromaThirdsLabelTheirOwnLinesAtEveryWindowSize)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the text as Qt's offscreen platform draws it on Windows, not as Windows draws it";
#endif
    // A third of these widths gives cells 640, 426 and 266 pixels wide.
    for (const int windowWidth : {1920, 1280, 800}) {
        for (const WFScaleTypes scale : {WFScaleTypes::percentage, WFScaleTypes::bits}) {
            SCOPED_TRACE(std::to_string(windowWidth) + " " + enumText(scale));
            load({ScopeTypes::yuvParade, ScopeTypes::rgbOverlayed, ScopeTypes::rgbParade});
            AppSettingsNotifier::instance().setScaleType(ScopeTypes::yuvParade, scale);
            WaveformSlot slot(0, nullptr, recordSends());
            const int cell = windowWidth / 3;
            slot.resize(cell, cell * WaveformTile::columnHeight / WaveformTile::columnWidth + 2);
            slot.show();
            settle();
            WaveformCanvas& canvas = slot.tile().canvas();
            const double s = canvas.scale();
            const QImage shot = slot.grab(QRect(canvas.mapTo(&slot, QPoint(0, 0)), canvas.size())).toImage();
            const WaveformGraticule graticule = canvas.graticule()->graticule(WaveformCanvas::logicalWidth);
            // The settings and the geometry code have enums of their own for the scale; the line
            // positions below need the geometry one.
            const geo::WaveformScale geoScale =
                scale == WFScaleTypes::bits ? geo::WaveformScale::bits : geo::WaveformScale::percentage;
            // Cb stands for both chroma thirds here, as they share one set of lines.
            const geo::GraticuleScale chroma =
                geo::graticuleScale(geo::WaveformKind::yuvParade, geoScale, geo::YuvComponent::cb);
            std::vector<double> lines;
            // One more line than intervals, since both ends of the scale have one: 10 intervals in
            // percent make 11 lines.
            for (int i = 0; i <= chroma.intervals; ++i) {
                lines.push_back(
                    geo::graticuleLineCanvasY(geo::WaveformKind::yuvParade, geoScale, i, geo::YuvComponent::cb) * s);
            }
            // The row is counted within the image, so the image's top is added to get a canvas
            // position. It is still unscaled and is multiplied by s where it is compared.
            const double zero =
                geo::graticuleValueRow(geo::WaveformKind::yuvParade, geoScale, 0.0, geo::YuvComponent::cb)
                + geo::kWaveformImageTop;
            // Right of the canvas's edge, where the chroma lines end.
            const int from = canvas.placement().canvasRight();
            // With no room right of the canvas the search below would find nothing and fail with a
            // misleading message about missing labels.
            ASSERT_GT(shot.width() - from, 10) << "no gutter right of the Cr third";
            const std::vector<LitRun> runs = litRuns(shot, from, shot.width());
            // Fewer than the scale's 9 or 11 labels are accepted, because some may be left out in
            // a small cell.
            ASSERT_GE(runs.size(), 5u);
            for (const LitRun& run : runs) {
                EXPECT_GE(run.bottom - run.top + 1, 6) << "label at row " << run.top;
                EXPECT_LE(run.bottom - run.top + 1, 16) << "two labels run together at row " << run.top;
                // Held inside the canvas near its edge, a label stands a little off its line.
                const double off = run.top <= 1 || run.bottom >= shot.height() - 2 ? 4.0 : 2.0;
                // The lines come from the chroma scale alone, so a label drawn at the height of a
                // Y' line that no chroma line shares ends up too far from its nearest one.
                const auto nearest = std::min_element(lines.begin(), lines.end(), [&](double a, double b) {
                    return std::abs(a - run.middle()) < std::abs(b - run.middle());
                });
                EXPECT_LE(std::abs(*nearest - run.middle()), off) << "label at row " << run.top << " beside no line";
            }
            // The zero stands near the middle of the image, far from both edges, so the wider
            // tolerance for labels held at an edge is not needed.
            EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const LitRun& run) {
                return std::abs(run.middle() - zero * s) <= 2.0;
            })) << "no label on the zero line";
            // Left alignment tells the chroma labels from those of the left margin. The graticule
            // lists one for each chroma line, even where the tile draws fewer.
            const auto chromaLabels =
                std::count_if(graticule.labels.begin(), graticule.labels.end(),
                              [](const GraticuleLabel& l) { return l.align == GraticuleLabelAlign::left; });
            EXPECT_EQ(chromaLabels, chroma.intervals + 1);
        }
    }
}

TEST_F(WaveformViewsTest, MarkerLayerRepaintsOnlyForANewInput)
{
    const WaveformMarkerPainter base(false, ColorPickerData{}, ScopeTypes::luma, true);
    struct Case {
        const char* name;
        WaveformMarkerPainter next;
        bool repaint;
    };
    // Each case after the first differs from the base in one argument, so a comparison that forgot
    // it would leave the old picture standing and fail here by name.
    const Case cases[] = {
        {"same values", {false, ColorPickerData{}, ScopeTypes::luma, true}, false},
        {"markers", {false, ColorPickerData({{1, {10, 20}}}, std::nullopt), ScopeTypes::luma, true}, true},
        {"selected marker", {false, ColorPickerData({}, 0), ScopeTypes::luma, true}, true},
        {"kind", {false, ColorPickerData{}, ScopeTypes::yuvParade, true}, true},
        {"labels", {false, ColorPickerData{}, ScopeTypes::luma, false}, true},
    };
    for (const Case& c : cases) {
        // The new painter is asked, with the old one as the argument.
        EXPECT_EQ(c.next.shouldRepaint(base), c.repaint) << c.name;
    }
}

// The box a canvas copies from its layer image lands on the window's pixels
// as drawing it there does: its fill and its anti-aliased borders, at scales
// above and below 1:1 and at offsets in the window.
TEST(WaveformCanvasLayers, CopiedBoxGivesTheDrawnBoxPixels)
{
    // This test has no fixture, and Qt needs an application object before the first widget is
    // made.
    widgetApp();
    struct Case {
        double scale;
        QPoint at;
        double boxLeft;
    };
    // The scales are mostly fractions, so that borders fall between pixels, where a copied layer
    // placed slightly wrong gives other anti-aliased edges than drawing in place.
    const Case cases[] = {
        {1.0, {0, 0}, 10}, {0.83, {37, 23}, 22}, {1.37, {5, 301}, 10}, {2.0, {13, 7}, 22}, {0.6612, {301, 17}, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " at " + std::to_string(c.at.x()) + ", "
                     + std::to_string(c.at.y()));
        QWidget window;
        window.resize(1300, 900);
        // The window is the canvas's parent and deletes it, so there is no delete here.
        auto* canvas = new WaveformCanvas(&window);
        canvas->move(c.at);
        canvas->setScale(c.scale);
        canvas->setBackground(WaveformBackgroundPainter(c.boxLeft));
        window.show();
        settle();
        // Twice: the first repaint makes the layer image, the second copies it again.
        for (int paint = 0; paint < 2; ++paint) {
            // Both images are brought to one format, since pixels are compared by value.
            const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage drawn(shot.size(), QImage::Format_ARGB32_Premultiplied);
            {
                // The block ends the painter before the image is read.
                QPainter painter(&drawn);
                // Filled with the window's own background, so that the pixels around the canvas
                // can be compared as well and anything painted outside it shows up.
                painter.fillRect(drawn.rect(), window.palette().brush(window.backgroundRole()));
                // Set before the translation and the scaling, so the clip is in window pixels, as
                // the widget's geometry is.
                painter.setClipRect(canvas->geometry());
                painter.translate(c.at);
                painter.scale(c.scale, c.scale);
                WaveformBackgroundPainter(c.boxLeft).paint(
                    painter, QSizeF(WaveformCanvas::logicalWidth, WaveformCanvas::logicalHeight));
            }
            // Counts the differing pixels and checks once; a check for each of more than a million
            // pixels would flood the output when something moves.
            int differing = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    differing += shot.pixel(x, y) != drawn.pixel(x, y);
                }
            }
            EXPECT_EQ(differing, 0) << "paint " << paint;
        }
    }
}

// A 580 x 256 scope image of one-pixel traces, drawn at the tile's scale:
// shrunk, every trace stays at full brightness and the black between them
// stays black; at 1:1 and above each trace keeps its exact pixels.
TEST(ScopeImageDraw, EveryOnePixelTraceSurvivesAnyScale)
{
    constexpr int width = 580;
    constexpr int height = 256;
    // The traces lie on 5, 21, 37 and so on. Even at the smallest scale, 0.26, they stay about 4
    // output pixels apart, which leaves a black pixel between them to test.
    constexpr int spacing = 16;
    constexpr int first = 5;
    struct Case {
        double scale;
        bool columns;
    };
    const Case cases[] = {{0.83, false}, {0.67, false}, {0.55, false}, {0.5, false}, {0.4, false}, {0.26, false},
                          {0.83, true},  {0.4, true},   {1.0, false},  {1.0, true},  {1.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.columns ? " columns" : " rows"));
        QImage image(width, height, QImage::Format_RGBA8888);
        image.fill(Qt::black);
        const int extent = c.columns ? width : height;
        std::vector<int> traces;
        for (int t = first; t < extent; t += spacing) {
            traces.push_back(t);
            for (int i = 0; i < (c.columns ? height : width); ++i) {
                image.setPixelColor(c.columns ? t : i, c.columns ? i : t, QColor(0, 200, 0));
            }
        }
        // Rounded up so that a partly covered last pixel has room: at 0.83 the 580 x 256 image
        // needs 482 x 213.
        QImage out(static_cast<int>(std::ceil(width * c.scale)), static_cast<int>(std::ceil(height * c.scale)),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        {
            QPainter painter(&out);
            painter.scale(c.scale, c.scale);
            drawScopeImage(painter, QRectF(0, 0, width, height), image);
        }
        // Along a trace, across the traces: output pixel at index i across.
        const int across = static_cast<int>(std::floor(extent * c.scale));
        // Reads the green value at position i across the traces, halfway along them: the middle
        // row when the traces are columns, the middle column when they are rows.
        const auto green = [&](int i) {
            const int along = out.width() / 2 * (c.columns ? 0 : 1) + out.height() / 2 * (c.columns ? 1 : 0);
            return c.columns ? qGreen(out.pixel(i, along)) : qGreen(out.pixel(along, i));
        };
        for (std::size_t k = 0; k < traces.size(); ++k) {
            const int t = traces[k];
            // The output pixel that holds the trace's centre: trace 21 at 0.4 gives 21.5 * 0.4 =
            // 8.6, so pixel 8.
            const int at = static_cast<int>(std::floor((t + 0.5) * c.scale));
            int peak = 0;
            // Looks one pixel to either side too, since a trace may land on a neighbour, and stays
            // inside the image at both ends.
            for (int i = std::max(0, at - 1); i <= std::min(across - 1, at + 1); ++i) {
                peak = std::max(peak, green(i));
            }
            // Drawn at 200, a trace may lose ten levels at most. Averaging while shrinking would
            // blend it with the black beside it and fall well below that.
            EXPECT_GE(peak, 190) << "trace " << t << " faded or lost";
            if (c.scale == 1.0) {
                EXPECT_EQ(green(t), 200);
                EXPECT_EQ(green(t - 1), 0) << "trace " << t << " is blurred at 1:1";
                EXPECT_EQ(green(t + 1), 0) << "trace " << t << " is blurred at 1:1";
            }
            // The last trace has no follower, so there is no gap after it to check.
            if (k + 1 < traces.size()) {
                // The middle of the gap: between traces 5 and 21 at 0.4 it is 13.5 * 0.4 = 5.4, so
                // pixel 5, with the traces themselves on pixels 2 and 8.
                const int between = static_cast<int>(std::floor((t + spacing / 2.0 + 0.5) * c.scale));
                EXPECT_EQ(green(between), 0) << "a trace spreads past " << t;
            }
        }
    }
}

// The device pixels of a scope image's axis, shrunk and enlarged at offsets
// between pixels: each source pixel lands in the device pixel that holds its
// centre (shrunk, in that one only), the spans run in order without a gap,
// and the first and last device pixels hold the first and last source pixels.
TEST(ScopeImageDraw, DevicePixelSpansPutEachPixelWhereItsCentreLands)
{
    struct Case {
        int count;
        double start;
        double scale;
    };
    const Case cases[] = {{256, 7.07, 0.7067}, {256, 16.96, 0.4400}, {256, 4.25, 0.3333},
                          {580, 15.5, 0.7067}, {256, 31.0, 1.0133},  {256, 0.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.start << " at " << c.scale);
        // The device pixel that holds the centre of source pixel i. At start 4.25 and scale
        // 0.3333, sources 0 and 1 both land in pixel 4 (4.42 and 4.75) and source 2 in pixel 5
        // (5.08).
        const auto deviceOf = [&](int i) { return static_cast<int>(std::floor(c.start + (i + 0.5) * c.scale)); };
        const bool shrunk = c.scale < 1.0;
        // Shrunk, the range runs between the pixels that hold the first and the last centre, so no
        // device pixel is without a source. Enlarged, it takes in partly covered pixels: 256 from
        // 0.5 at 1.5 ends at 384.5 and needs pixels 0 to 384.
        const int first = shrunk ? deviceOf(0) : static_cast<int>(std::floor(c.start));
        const int last = shrunk ? deviceOf(c.count - 1) : static_cast<int>(std::ceil(c.start + c.count * c.scale)) - 1;
        const std::vector<PeakSpan> spans = devicePixelSpans(c.count, c.start, c.scale, first, last - first + 1);
        ASSERT_EQ(static_cast<int>(spans.size()), last - first + 1);
        EXPECT_EQ(spans.front().first, 0);
        // A span's last is exclusive, so the final one ends at the count itself.
        EXPECT_EQ(spans.back().last, c.count);
        for (std::size_t d = 0; d < spans.size(); ++d) {
            // An empty span would leave a device pixel without any source to take its value from.
            ASSERT_LT(spans[d].first, spans[d].last) << "device pixel " << d;
            if (d > 0) {
                // Shrunk, the next span starts where this one ended; enlarged, a pixel may repeat.
                EXPECT_EQ(spans[d].first, shrunk ? spans[d - 1].last : spans[d].first) << "device pixel " << d;
                // A positive difference would mean source pixels that no device pixel shows. This
                // applies to both directions; enlarged, it is the condition that rules out a gap.
                EXPECT_LE(spans[d].first - spans[d - 1].last, 0) << "device pixel " << d;
            }
        }
        for (int i = 0; i < c.count; ++i) {
            // The first span belongs to the device pixel numbered first, so device positions are
            // shifted by it before they index the list.
            const PeakSpan& at = spans[static_cast<std::size_t>(deviceOf(i) - first)];
            EXPECT_TRUE(at.first <= i && i < at.last) << "source " << i;
        }
    }
}

// The fast reduction against the byte-at-a-time one, on seeded noise: sizes
// around the 16-byte steps and their tails, one-pixel outputs, one axis kept,
// a request larger than the image, and a format that is converted first.
TEST(ScopeImageDraw, FastPeakReductionGivesTheReferencePixels)
{
    struct Case {
        QSize in;
        QSize out;
        QImage::Format format;
    };
    const Case cases[] = {
        {{1, 1}, {1, 1}, QImage::Format_RGBA8888},
        {{7, 5}, {1, 1}, QImage::Format_ARGB32_Premultiplied},
        {{5, 9}, {3, 4}, QImage::Format_RGBA8888},
        {{17, 3}, {16, 3}, QImage::Format_RGB32},
        {{33, 40}, {33, 13}, QImage::Format_ARGB32},
        {{33, 40}, {11, 40}, QImage::Format_RGBA8888},
        {{579, 256}, {190, 87}, QImage::Format_RGBA8888_Premultiplied},
        {{1920, 256}, {637, 241}, QImage::Format_ARGB32_Premultiplied},
        {{64, 64}, {100, 30}, QImage::Format_RGBX8888},
        {{31, 29}, {12, 10}, QImage::Format_RGB888},
    };
    // A fixed start makes every run test the same bytes. The sequence carries on from case to
    // case, so inserting or moving a case changes the noise of those after it.
    std::uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.width() << "x" << c.in.height() << " to " << c.out.width() << "x"
                                        << c.out.height() << " format " << c.format);
        QImage image(c.in, c.format);
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            // Fills whole lines, padding included. The bytes are arbitrary, so in the
            // premultiplied formats a colour may exceed its alpha; both reductions get the same
            // input, and only their agreement is tested.
            for (qsizetype b = 0; b < image.bytesPerLine(); ++b) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte, because the low bits of such a generator repeat after a
                // short cycle.
                line[b] = static_cast<uchar>(seed >> 24);
            }
        }
        const QImage fast = peakDownscale(image, c.out);
        const QImage reference = peakDownscaleReference(image, c.out);
        // Compared with the reference rather than with the requested size, since one request is
        // wider than its image.
        ASSERT_EQ(fast.size(), reference.size());
        ASSERT_EQ(fast.format(), reference.format());
        for (int y = 0; y < fast.height(); ++y) {
            // Compares only the pixels, four bytes each, and leaves out any padding at the end of
            // a line, whose content means nothing.
            ASSERT_EQ(std::memcmp(fast.constScanLine(y), reference.constScanLine(y),
                                  static_cast<std::size_t>(fast.width()) * 4),
                      0)
                << "row " << y;
        }
    }
}

// Fills in bands against the painter's one fill: opaque and translucent,
// antialiased edges between pixels, scaled, under a clip of two rectangles
// and over a patterned background, all pixel for pixel.
TEST(BandedFill, DrawsThePaintersFill)
{
    struct Case {
        const char* name;
        QRectF rect;
        QColor color;
        double scale;
        bool antialiased;
        bool twoRectClip;
    };
    // Translucent colours matter most: where two bands overlapped, a row would be blended twice
    // and come out stronger, which an opaque fill would hide.
    const Case cases[] = {
        {"opaque, whole pixels", {10, 5, 60, 200}, Qt::black, 1.0, false, false},
        {"translucent, antialiased, between pixels",
         {10.3, 4.6, 3.2, 230.7},
         QColor(200, 210, 220, 128),
         1.0,
         true,
         false},
        {"translucent, scaled", {6.25, 3.5, 2.0, 150.0}, QColor(90, 255, 40, 77), 1.37, true, false},
        {"opaque under two clip rectangles", {2.5, 1.5, 120.0, 240.0}, QColor(10, 20, 30), 1.0, false, true},
        {"translucent under two clip rectangles, scaled",
         {2.5, 1.5, 80.0, 160.0},
         QColor(255, 0, 0, 30),
         1.5,
         true,
         true},
        {"a band high", {0, 0, 50, 30}, QColor(0, 0, 255, 200), 1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage background(140, 360, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x) {
                // A different colour on neighbouring pixels, so that a fill that missed or shifted
                // a row cannot match by chance as it could on a plain background.
                background.setPixel(x, y, qRgba(x * 7 % 256, y * 3 % 256, (x + y) % 256, 255));
            }
        }
        const auto drawn = [&](bool banded) {
            // A QImage copy gets its own pixels when the painter starts to draw on it, so the
            // background stays as it was and both variants start from the same picture.
            QImage image = background;
            QPainter painter(&image);
            if (c.twoRectClip) {
                // Set before the scaling, so the rectangles are in image pixels. They leave a gap
                // of ten columns and start at different rows, so the clip is more than a single
                // box.
                painter.setClipRegion(QRegion(0, 0, 60, 300) + QRegion(70, 20, 60, 300));
            }
            painter.scale(c.scale, c.scale);
            painter.setRenderHint(QPainter::Antialiasing, c.antialiased);
            if (banded) {
                fillRectInBands(painter, c.rect, c.color);
            } else {
                painter.fillRect(c.rect, c.color);
            }
            // Ended by hand, because the image is returned while the painter still exists and must
            // not be in use then.
            painter.end();
            return image;
        };
        const QImage ours = drawn(true);
        const QImage painters = drawn(false);
        // Makes sure that something was drawn; otherwise two fills that both did nothing would
        // count as equal.
        EXPECT_NE(painters, background);
        EXPECT_EQ(ours, painters);
    }
}

} // namespace
} // namespace qrw
