/*
 * Checks the overlay and mask state objects, which hold values and call their listeners when a
 * setter runs. The tests count those calls with a listener and read the values back. Here a
 * notification means that a setter was called, not that a value changed. The split toggles are
 * tested as plain functions from one mode to the next.
 */
#include "mask_state.h"
#include "overlay_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qrw {
namespace {

TEST(OverlayState, EverySetterNotifiesOnceEvenWithoutAChange)
{
    OverlayState state;
    int notified = 0;
    state.listen([&notified] { ++notified; });
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<bool()> holds;
    };
    // The cases share one state and must stay in this order: a flip is judged by what the case
    // before left, and the last relies on the split position and side set earlier.
    const std::vector<Case> cases = {
        {"active on", [&] { state.setActive(true); }, [&] { return state.active(); }},
        {"active on again", [&] { state.setActive(true); }, [&] { return state.active(); }},
        {"alpha grid flips", [&] { state.toggleAlphaGrid(); }, [&] { return state.alphaGrid(); }},
        {"alpha grid flips back", [&] { state.toggleAlphaGrid(); }, [&] { return !state.alphaGrid(); }},
        {"alpha grid set", [&] { state.toggleAlphaGrid(true); }, [&] { return state.alphaGrid(); }},
        {"alpha grid set again", [&] { state.toggleAlphaGrid(true); }, [&] { return state.alphaGrid(); }},
        {"false colour flips", [&] { state.toggleFalseColor(); }, [&] { return state.falseColor(); }},
        {"split position as given", [&] { state.setSplitPosition(0.25); },
         [&] { return state.splitPosition() == 0.25; }},
        {"side flipped", [&] { state.setSideFlipped(true); }, [&] { return state.sideFlipped(); }},
        {"active off keeps the cut", [&] { state.setActive(false); },
         [&] { return !state.active() && state.sideFlipped() && state.splitPosition() == 0.25; }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].call();
        EXPECT_TRUE(cases[i].holds()) << cases[i].name;
        // The running total catches a missing notification as well as a doubled one, at the step
        // where it happens.
        EXPECT_EQ(notified, static_cast<int>(i + 1)) << cases[i].name;
    }
}

TEST(OverlayState, SplitTogglesSwapTheTwoSplits)
{
    struct Case {
        OverlayMode from;
        OverlayMode shortcut;
        OverlayMode button;
    };
    // From either split both toggles give the other one. They differ from opacity, where the
    // shortcut goes to the vertical split and the toolbar button to the horizontal one.
    const std::vector<Case> cases = {
        {OverlayMode::splitVertical, OverlayMode::splitHorizontal, OverlayMode::splitHorizontal},
        {OverlayMode::splitHorizontal, OverlayMode::splitVertical, OverlayMode::splitVertical},
        {OverlayMode::opacity, OverlayMode::splitVertical, OverlayMode::splitHorizontal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutSplitToggle(c.from), c.shortcut) << enumText(c.from);
        EXPECT_EQ(toolbarSplitToggle(c.from), c.button) << enumText(c.from);
    }
    EXPECT_EQ(enumText(OverlayMode::splitVertical), "OverlayMode.splitVertical");
    EXPECT_EQ(OverlayState().mode(), OverlayMode::splitVertical);
}

TEST(MaskState, StartsEmptyAndNotifiesEachChange)
{
    MaskState state;
    int notified = 0;
    state.listen([&notified] { ++notified; });
    EXPECT_EQ(state.rect(), MaskState::Rect{});
    EXPECT_FALSE(state.active());
    state.setRect({640, 360, 1280, 720});
    state.toggleActive();
    state.toggleActive();
    EXPECT_EQ(state.rect(), (MaskState::Rect{640, 360, 1280, 720}));
    EXPECT_FALSE(state.active());
    // One setRect and two toggles; the second toggle also shows that switching the mask off leaves
    // its rectangle alone.
    EXPECT_EQ(notified, 3);
}

} // namespace
} // namespace qrw
