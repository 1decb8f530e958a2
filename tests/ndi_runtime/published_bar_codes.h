#pragma once

#include <array>

namespace qrw::ndi::test {

// The codes of the seven 75 % bars: white, yellow, cyan, green, magenta, red,
// blue, each {Y', Cb, Cr} or {R', G', B'}.
using BarCodes = std::array<std::array<int, 3>, 7>;

// 8-bit studio-range codes of 75 % bars as the broadcast test-signal tables
// publish them for BT.601 and BT.709; the BT.2020 row pins the same maths.
inline constexpr BarCodes kBt601BarCodes = {
    {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58}, {84, 184, 198}, {65, 100, 212}, {35, 212, 114}}};
inline constexpr BarCodes kBt709BarCodes = {
    {{180, 128, 128}, {168, 44, 136}, {145, 147, 44}, {133, 63, 52}, {63, 193, 204}, {51, 109, 212}, {28, 212, 120}}};
inline constexpr BarCodes kBt2020BarCodes = {
    {{180, 128, 128}, {171, 44, 135}, {137, 151, 44}, {127, 67, 51}, {69, 189, 205}, {59, 105, 212}, {26, 212, 121}}};

} // namespace qrw::ndi::test
