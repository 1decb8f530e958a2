/*
 * Checks the colour conversion and the picture generator directly, with no runtime involved. The
 * conversion tests compare studioYCbCr8 with published codes for three standards. The picture
 * tests render catalogue sources into memory and read pixels back through sampleAt, so the same
 * assertions serve packed, planar and RGB formats. From the top, a picture holds colour bars down
 * to barsEnd, a grey ramp down to rampEnd, and a black band with a moving box.
 */
#include "test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "luma_coefficients.h"
#include "frame_reader.h"
#include "published_bar_codes.h"
#include "source_profile.h"

namespace qrw::ndi {
namespace {

using test::Sample;
using test::sampleAt;

struct BarCodesCase {
    std::string_view standard;
    LumaCoefficients coefficients;
    test::BarCodes bars;
};

const BarCodesCase barCodeCases[] = {
    {"BT.601", kBt601Coefficients, test::kBt601BarCodes},
    {"BT.709", kBt709Coefficients, test::kBt709BarCodes},
    {"BT.2020", kBt2020Coefficients, test::kBt2020BarCodes},
};

// Relies on barColours() and the tables listing the bars in the same order. By the standard
// formula, BT.709 yellow at 75 % has luma 16 + 219 * 0.75 * (0.2126 + 0.7152) = 168.4, code 168.
TEST(StudioYCbCr8, encodesSeventyFivePercentBarsToPublishedCodes)
{
    const auto colours = TestPattern::barColours();
    for (const auto& c : barCodeCases) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const YCbCr8 got = studioYCbCr8(colours[i], c.coefficients);
            EXPECT_EQ((std::array<int, 3>{got.y, got.cb, got.cr}), c.bars[i])
                << c.standard << " bar " << i << " got " << int(got.y) << "," << int(got.cb) << "," << int(got.cr);
        }
    }
}

// Luma runs from 16 to 16 + 219 = 235, and greys have no colour difference, so both chroma codes
// sit at 128 whichever coefficients are used.
TEST(StudioYCbCr8, mapsBlackAndWhiteToTheStudioRangeEnds)
{
    for (const auto& c : barCodeCases) {
        EXPECT_EQ(studioYCbCr8({0, 0, 0}, c.coefficients), (YCbCr8{16, 128, 128})) << c.standard;
        EXPECT_EQ(studioYCbCr8({1, 1, 1}, c.coefficients), (YCbCr8{235, 128, 128})) << c.standard;
    }
}

// Leaves out sources that have no picture to render. The pointers lead into the catalogue, so they
// are good only as long as it is.
std::vector<const SourceProfile*> videoSources()
{
    std::vector<const SourceProfile*> profiles;
    for (const SourceProfile& profile : sourceCatalogue()) {
        if (profile.sendsVideo)
            profiles.push_back(&profile);
    }
    return profiles;
}

// Refers to the profile without copying it; in these tests the pattern stays in scope longer than
// its rendering.
struct Rendered {
    const SourceProfile& profile;
    std::vector<std::uint8_t> bytes;
    Sample at(int x, int y) const
    {
        return sampleAt(profile.fourCC, bytes.data(), profile.width, profile.height, x, y);
    }
};

Rendered render(const TestPattern& pattern, std::uint64_t frame)
{
    Rendered r{pattern.profile(), std::vector<std::uint8_t>(pattern.frameBytes())};
    pattern.render(frame, r.bytes);
    return r;
}

// Decides how samples are read: R'G'B' over 0 to 255 with alpha in index 3, or Y'CbCr with luma
// over 16 to 235.
bool isRgb(const SourceProfile& profile)
{
    return profile.fourCC == NDIlib_FourCC_video_type_BGRA;
}

TEST(TestPattern, rampRisesFromBlackToWhiteWithNeutralChroma)
{
    for (const SourceProfile* profile : videoSources()) {
        const TestPattern pattern(*profile);
        const Rendered frame = render(pattern, 0);
        const int y = (pattern.layout().barsEnd + pattern.layout().rampEnd) / 2;
        const int black = isRgb(*profile) ? 0 : 16;
        const int white = isRgb(*profile) ? 255 : 235;
        EXPECT_EQ(frame.at(0, y)[0], black) << profile->name;
        EXPECT_EQ(frame.at(profile->width - 1, y)[0], white) << profile->name;
        for (int x = 1; x < profile->width; ++x) {
            const Sample s = frame.at(x, y);
            // Equal neighbours are allowed: 1920 pixels share 220 luma codes, so each code lasts
            // almost nine pixels.
            ASSERT_GE(s[0], frame.at(x - 1, y)[0]) << profile->name << " x " << x;
            if (isRgb(*profile)) {
                ASSERT_TRUE(s[1] == s[0] && s[2] == s[0]) << profile->name << " x " << x;
            } else {
                ASSERT_TRUE(s[1] == 128 && s[2] == 128) << profile->name << " x " << x;
            }
        }
    }
}

TEST(TestPattern, boxMovesInsideTheBlackBandAndLeavesTheRestUntouched)
{
    for (const SourceProfile* profile : videoSources()) {
        const TestPattern pattern(*profile);
        const auto& layout = pattern.layout();
        // A whole back-and-forth period stays inside the band.
        for (std::uint64_t f = 0; f < 4000; f += 7) {
            const BoxRect box = pattern.boxAt(f);
            ASSERT_GE(box.left, 0) << profile->name << " frame " << f;
            ASSERT_LE(box.left + box.size, profile->width) << profile->name << " frame " << f;
            ASSERT_GE(box.top, layout.rampEnd) << profile->name;
            ASSERT_LE(box.top + box.size, profile->height) << profile->name;
        }
        // Makes sure that frames 0 and 37 really differ, or the comparison of the two renderings
        // below would prove nothing.
        EXPECT_NE(pattern.boxAt(0).left, pattern.boxAt(37).left) << profile->name;

        const Rendered first = render(pattern, 0);
        const Rendered later = render(pattern, 37);
        // Counts the bytes of the lines above the band. In NV12 and I420 these are luma only,
        // since the chroma follows the complete luma plane.
        const std::size_t aboveBand =
            static_cast<std::size_t>(layout.rampEnd) * static_cast<std::size_t>(lineStrideBytes(*profile));
        EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.begin() + aboveBand, later.bytes.begin()))
            << profile->name;

        const BoxRect box = pattern.boxAt(37);
        const int white = isRgb(*profile) ? 255 : 235;
        const int black = isRgb(*profile) ? 0 : 16;
        for (int y = layout.rampEnd; y < profile->height; ++y) {
            for (int x = 0; x < profile->width; ++x) {
                // The right and bottom edges are exclusive: the box covers left to left + size -
                // 1.
                const bool inside = x >= box.left && x < box.left + box.size && y >= box.top && y < box.top + box.size;
                const Sample s = later.at(x, y);
                ASSERT_EQ(s[0], inside ? white : black) << profile->name << " at " << x << "," << y;
                if (isRgb(*profile)) {
                    // Alpha is checked only inside the box, which is opaque; elsewhere it ramps
                    // across the picture.
                    if (inside) {
                        ASSERT_EQ(s[3], 255) << profile->name;
                    }
                } else {
                    ASSERT_TRUE(s[1] == 128 && s[2] == 128) << profile->name;
                }
            }
        }
    }
}

TEST(TestPattern, alphaRampsAcrossTheBgraPicture)
{
    const SourceProfile* profile = findSourceProfile("Alpha 720p50");
    ASSERT_NE(profile, nullptr);
    const TestPattern pattern(*profile);
    const Rendered frame = render(pattern, 0);
    // One line each from the bars, the ramp and the black band. In the middle, x = 640 of 0 to
    // 1279 gives 255 * 640 / 1279 = 127.6, so 128.
    for (const int y : {0, pattern.layout().barsEnd, profile->height - 1}) {
        EXPECT_EQ(frame.at(0, y)[3], 0);
        EXPECT_EQ(frame.at(profile->width / 2, y)[3], 128);
        EXPECT_EQ(frame.at(profile->width - 1, y)[3], 255);
    }
}

TEST(TestPattern, refusesSizesItCannotSubsample)
{
    // A copy, so the catalogue entry keeps its size for the other tests.
    SourceProfile odd = *findSourceProfile("Bars 576p50");
    // One odd width, one odd height, and a size that is even both ways but must be refused all the
    // same.
    for (const auto& [w, h] : {std::pair{721, 576}, std::pair{720, 575}, std::pair{8, 8}}) {
        odd.width = w;
        odd.height = h;
        // The braces matter: with round brackets the statement would declare a variable named odd
        // and never pass the profile in.
        EXPECT_THROW(TestPattern{odd}, std::invalid_argument) << w << "x" << h;
    }
}

} // namespace
} // namespace qrw::ndi
