/*
 * Checks that ColorPickerData compares and hashes by its markers and selected index, prints them
 * in a fixed form, and that the shared state starts empty.
 */
#include "color_picker_state.h"

#include <gtest/gtest.h>

namespace qrw {
namespace {

TEST(ColorPickerData, ComparesByContent)
{
    // Both hold the same markers, listed in opposite order; neither equality nor the hash may
    // depend on that.
    const ColorPickerData a({{1, {10, 20}}, {2, {3, 4}}}, 2);
    const ColorPickerData b({{2, {3, 4}}, {1, {10, 20}}}, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == ColorPickerData({{1, {10, 20}}, {2, {3, 4}}}, 1));
    EXPECT_NE(a.hash(), ColorPickerData{}.hash());
    EXPECT_EQ(ColorPickerData{}.toString(), "ColorPickerData(markers: {}, selectedMarkerIndex: null)");
    EXPECT_EQ(ColorPickerData({{1, {10, 20}}}, 1).toString(),
              "ColorPickerData(markers: {1: ColorPickerMarker(x: 10.0, y: 20.0)}, selectedMarkerIndex: 1)");
    EXPECT_EQ(ColorPickerState::instance().read(), ColorPickerData{});
}

} // namespace
} // namespace qrw
