/*
 * Checks the arithmetic behind the picture's layout without showing a widget: frame and still
 * sizes, the still's clip, the divider and its handle, the fitted picture box, mask dragging and
 * the colour matrix. Most tests run a table of cases through one loop, so a new situation is
 * usually a new row. Mask, clip and divider values are in frame pixels, and split positions are
 * fractions from 0 to 1. The colour matrix is compared with a plain reference written here, with
 * one code value of difference allowed. The tests share no state, so their order does not matter.
 */
#include "color_matrix.h"
#include "mask_drag.h"
#include "picture_geometry.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qrw {
namespace {

// Spells out a size for failure messages; std::to_string gives six decimals, so 1920 reads as
// 1920.000000.
std::string text(QSizeF size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// The two functions choose between live, still and 1920 x 1080 by different rules. A live size of
// 0 x 0 is kept by stackFrameSize but passed over by stillClipSize, so before the first frame the
// stack has no size while the clip already has one. A side of exactly one pixel makes both move on
// to the next candidate.
TEST(PictureFrameSize, LiveThenStillThenFullHdByTheirOwnTests)
{
    // The last two columns are the expected results of stackFrameSize and stillClipSize for the
    // same pair of inputs.
    struct Case {
        const char* name;
        QSizeF live;
        QSizeF still;
        QSizeF frame;
        QSizeF clip;
    };
    const std::vector<Case> cases = {
        {"live frame", {1920, 1080}, {1280, 720}, {1920, 1080}, {1920, 1080}},
        {"nothing yet: 0 x 0 passes the exact test", {0, 0}, {0, 0}, {0, 0}, {1920, 1080}},
        {"still before the first live frame", {0, 0}, {1280, 720}, {0, 0}, {1280, 720}},
        {"a one-pixel-wide live frame gives way to the still", {1, 1080}, {1280, 720}, {1280, 720}, {1280, 720}},
        {"one-pixel live and still", {1920, 1}, {1, 5}, {1920, 1080}, {1920, 1080}},
        {"two pixels are a frame for both rules", {2, 2}, {1280, 720}, {2, 2}, {2, 2}},
        {"a 640 x 360 source", {640, 360}, {0, 0}, {640, 360}, {640, 360}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stackFrameSize(c.live, c.still), c.frame) << c.name << ": " << text(stackFrameSize(c.live, c.still));
        EXPECT_EQ(stillClipSize(c.live, c.still), c.clip) << c.name;
    }
    // A still that is absent altogether ends at the same 1920 x 1080 as one of size 0 x 0.
    EXPECT_EQ(stillClipSize({0, 0}, std::nullopt), QSizeF(1920, 1080));
}

// The cut runs from the left or top edge to the divider, and flipping swaps it for the remainder.
// At 0.25 of 1920 the divider is at 480, so the plain cut is 480 wide and the flipped one starts
// at 480 and is 1440 wide. For a 1440 x 1080 still the scale is 1920 / 1440, which gives a height
// of 1440 and a top of (1080 - 1440) / 2 = -180, so it overhangs the frame equally above and
// below.
TEST(StillOverlayClip, CutFollowsTheDividerOnTheStillsSide)
{
    struct Case {
        OverlayMode mode;
        double position;
        bool flipped;
        QRectF cut;
    };
    // Positions 0 and 1 are listed for both directions because the cut must then be exactly empty
    // or the whole frame. The opacity rows show that neither the position nor the flip cuts
    // anything in that mode.
    const std::vector<Case> cases = {
        {OverlayMode::splitVertical, 0.0, false, {0, 0, 0, 1080}},
        {OverlayMode::splitVertical, 0.25, false, {0, 0, 480, 1080}},
        {OverlayMode::splitVertical, 1.0, false, {0, 0, 1920, 1080}},
        {OverlayMode::splitVertical, 0.0, true, {0, 0, 1920, 1080}},
        {OverlayMode::splitVertical, 0.25, true, {480, 0, 1440, 1080}},
        {OverlayMode::splitVertical, 1.0, true, {1920, 0, 0, 1080}},
        {OverlayMode::splitHorizontal, 0.0, false, {0, 0, 1920, 0}},
        {OverlayMode::splitHorizontal, 0.25, false, {0, 0, 1920, 270}},
        {OverlayMode::splitHorizontal, 1.0, false, {0, 0, 1920, 1080}},
        {OverlayMode::splitHorizontal, 0.0, true, {0, 0, 1920, 1080}},
        {OverlayMode::splitHorizontal, 0.25, true, {0, 270, 1920, 810}},
        {OverlayMode::splitHorizontal, 1.0, true, {0, 1080, 1920, 0}},
        {OverlayMode::opacity, 0.25, false, {0, 0, 1920, 1080}},
        {OverlayMode::opacity, 0.25, true, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        // A 1280 x 720 still over a 1920 x 1080 live frame fills the live frame.
        const StillClipLayout layout =
            stillClipLayout({1920, 1080}, QSizeF(1280, 720), {1280, 720}, c.mode, c.position, c.flipped);
        // The rows have no name column, so the message is put together from the mode, position and
        // flip.
        const std::string name =
            std::string(enumText(c.mode)) + " at " + std::to_string(c.position) + (c.flipped ? " flipped" : "");
        // The box and the image must come out the same in each row: moving the divider changes the
        // cut and never the placement of the still.
        EXPECT_EQ(layout.box, QSizeF(1920, 1080)) << name;
        EXPECT_EQ(layout.image, QRectF(0, 0, 1920, 1080)) << name;
        EXPECT_EQ(layout.cut, c.cut) << name;
    }
    // A still of another aspect keeps its proportions across the frame's width.
    EXPECT_EQ(stillClipLayout({1920, 1080}, QSizeF(1440, 1080), {1440, 1080}, OverlayMode::opacity, 0.5, false).image,
              QRectF(0, -180, 1920, 1440));
    // A still slot without an image draws nothing rather than dividing by its zero width.
    EXPECT_TRUE(
        stillClipLayout({1920, 1080}, QSizeF(0, 0), {0, 0}, OverlayMode::splitVertical, 0.5, false).image.isEmpty());
}

// A drag adds the movement along the divider's axis, divided by the frame's extent on that axis,
// and limits the result to 0 to 1. The other axis is ignored, which is why the first two rows
// carry a stray 99.
TEST(SplitHandle, SitsOnTheDividerAndDragsWithinTheFrame)
{
    struct Case {
        const char* name;
        OverlayMode mode;
        double position;
        QPointF delta;
        QSizeF frame;
        double dragged;
    };
    // In the first row 480 / 1920 adds 0.25 to 0.5. In the second -270 / 1080 takes 0.25 away. The
    // rows with a 0 x 0 frame would divide by zero, so there the old position has to come back
    // unchanged.
    const std::vector<Case> cases = {
        {"vertical moves by dx over the width", OverlayMode::splitVertical, 0.5, {480, 99}, {1920, 1080}, 0.75},
        {"horizontal moves by dy over the height", OverlayMode::splitHorizontal, 0.5, {99, -270}, {1920, 1080}, 0.25},
        {"past the right edge stops at 1", OverlayMode::splitVertical, 0.9, {5000, 0}, {1920, 1080}, 1.0},
        {"past the left edge stops at 0", OverlayMode::splitVertical, 0.1, {-5000, 0}, {1920, 1080}, 0.0},
        {"no frame yet: width 0 leaves it", OverlayMode::splitVertical, 0.5, {10, 0}, {0, 0}, 0.5},
        {"no frame yet: height 0 leaves it", OverlayMode::splitHorizontal, 0.5, {0, 10}, {0, 0}, 0.5},
        {"a non-finite movement leaves it", OverlayMode::splitVertical, 0.5, {std::nan(""), 0}, {1920, 1080}, 0.5},
        {"opacity has no divider", OverlayMode::opacity, 0.5, {100, 100}, {1920, 1080}, 0.5},
    };
    for (const Case& c : cases) {
        const double dragged = draggedSplitPosition(c.position, c.mode, c.delta, c.frame);
        // Checked apart from the value so that a NaN or infinity is reported as such; once stored,
        // it would spoil each later drag that starts from it.
        EXPECT_TRUE(std::isfinite(dragged)) << c.name;
        EXPECT_DOUBLE_EQ(dragged, c.dragged) << c.name;
    }

    // Diameter frameHeight / 24, centred on the divider and on the frame's middle line.
    EXPECT_EQ(splitHandleRect({1920, 1080}, OverlayMode::splitVertical, 0.25), QRectF(457.5, 517.5, 45, 45));
    // With a horizontal divider the centre is (960, 270), and half of the 45 pixel diameter puts
    // the corner at (937.5, 247.5).
    EXPECT_EQ(splitHandleRect({1920, 1080}, OverlayMode::splitHorizontal, 0.25), QRectF(937.5, 247.5, 45, 45));
    // Without a frame there is still a handle rectangle, of zero size. In opacity mode there is
    // none at all, so callers have to tell an empty rectangle from a missing one.
    EXPECT_EQ(splitHandleRect({0, 0}, OverlayMode::splitVertical, 0.5), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(splitHandleRect({1920, 1080}, OverlayMode::opacity, 0.5).has_value());
}

// Two fits follow each other: pictureBoxRect centres the largest 16:9 box in the area, then
// containRect centres the stack in that box. For a 960 x 1000 area the box is 540 high with its
// top at (1000 - 540) / 2 = 230. A 1440 x 1080 stack then becomes 720 x 540 with its left at (960
// - 720) / 2 = 120, although the area itself has room for a larger 4:3 picture.
TEST(PictureBox, SixteenByNineBoxThenContainCentred)
{
    struct Case {
        const char* name;
        QRectF area;
        QSizeF stack;
        QRectF shown;
    };
    const std::vector<Case> cases = {
        {"wide area: full height", {0, 0, 2000, 900}, {1920, 1080}, {200, 0, 1600, 900}},
        {"tall area: full width, centred", {0, 0, 960, 1000}, {1920, 1080}, {0, 230, 960, 540}},
        {"4:3 frame in a tall area stays in the 16:9 box", {0, 0, 960, 1000}, {1440, 1080}, {120, 230, 720, 540}},
        {"no stack: nothing shown", {0, 0, 960, 540}, {0, 0}, {}},
        {"no area: nothing shown", {0, 0, 0, 0}, {1920, 1080}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containRect(c.stack, pictureBoxRect(c.area)), c.shown) << c.name;
    }
}

// Lists the edges as left, top, right, bottom, in the order of the table's braces, so a failure
// can be compared with its row directly.
std::string text(const MaskState::Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
           + std::to_string(r.bottom) + ")";
}

// Each part has its own limits. The body keeps its size and is pushed back inside the frame. The
// top-left handle moves its corner and works out the size from the movement. The bottom-right
// handle moves the right and bottom edges, which stop at the frame's edge but do not pass the
// top-left corner.
TEST(MaskDrag, MovesAndResizesWithinTheFrameAndNeverTurnsInsideOut)
{
    // The start rectangle is 640 x 360, a third of the 1920 x 1080 frame on each axis, so there is
    // room to move in all four directions before a limit applies.
    const MaskState::Rect start{640, 360, 1280, 720};
    const QSizeF fullHd{1920, 1080};
    struct Case {
        const char* name;
        MaskDragPart part;
        MaskState::Rect rect;
        QPointF delta;
        QSizeF frame;
        MaskState::Rect expected;
    };
    // The body's largest left is the frame width minus the mask width, but at least 0.01: 1920 -
    // 640 = 1280 in the second row, and 0.01 where the mask is 2000 wide. For the top-left handle
    // a movement of -1000 asks for left -360; the width becomes 1280 + 360 = 1640, left is held at
    // 0 and right lands on 1640. A movement of +1000 would make the width negative, so it is held
    // at 0 and both edges meet at 1640.
    const std::vector<Case> cases = {
        {"body moves by the pointer", MaskDragPart::body, start, {10, -20}, fullHd, {650, 340, 1290, 700}},
        {"body stops at the right and bottom edges",
         MaskDragPart::body,
         start,
         {5000, 5000},
         fullHd,
         {1280, 720, 1920, 1080}},
        {"body stops at the left and top edges", MaskDragPart::body, start, {-5000, -5000}, fullHd, {0, 0, 640, 360}},
        {"wider than the frame: right only to 0.01",
         MaskDragPart::body,
         {0, 0, 2000, 500},
         {50, 0},
         fullHd,
         {0.01, 0, 2000.01, 500}},
        {"wider than the frame: left only to 0",
         MaskDragPart::body,
         {0.01, 0, 2000.01, 500},
         {-50, 0},
         fullHd,
         {0, 0, 2000, 500}},
        {"top-left handle resizes against the fixed corner",
         MaskDragPart::topLeft,
         start,
         {-40, 30},
         fullHd,
         {600, 390, 1280, 720}},
        {"top-left past the left edge widens to the right",
         MaskDragPart::topLeft,
         start,
         {-1000, 0},
         fullHd,
         {0, 360, 1640, 720}},
        {"top-left past the bottom-right corner: width 0, corner moves on",
         MaskDragPart::topLeft,
         start,
         {1000, 0},
         fullHd,
         {1640, 360, 1640, 720}},
        {"top-left corner stops at the frame edge",
         MaskDragPart::topLeft,
         start,
         {3000, 0},
         fullHd,
         {1920, 360, 1920, 720}},
        {"bottom-right handle resizes", MaskDragPart::bottomRight, start, {100, 50}, fullHd, {640, 360, 1380, 770}},
        {"bottom-right stops at the frame edge",
         MaskDragPart::bottomRight,
         start,
         {5000, 5000},
         fullHd,
         {640, 360, 1920, 1080}},
        {"bottom-right beyond the top-left corner collapses there",
         MaskDragPart::bottomRight,
         start,
         {-1000, -1000},
         fullHd,
         {640, 360, 640, 360}},
        {"640 x 360 source: bottom-right collapses",
         MaskDragPart::bottomRight,
         start,
         {10, 10},
         {640, 360},
         {640, 360, 640, 360}},
        {"640 x 360 source: body to 0.01 with its size",
         MaskDragPart::body,
         start,
         {1, 1},
         {640, 360},
         {0.01, 0.01, 640.01, 360.01}},
        {"1280 x 720 source: start rect already at the corner",
         MaskDragPart::body,
         start,
         {10, 10},
         {1280, 720},
         start},
        {"no frame yet: body stays finite", MaskDragPart::body, start, {5, 5}, {0, 0}, {0.01, 0.01, 640.01, 360.01}},
        {"no frame yet: top-left collapses at the origin", MaskDragPart::topLeft, start, {5, 5}, {0, 0}, {0, 0, 0, 0}},
        {"no frame yet: bottom-right collapses",
         MaskDragPart::bottomRight,
         start,
         {5, 5},
         {0, 0},
         {640, 360, 640, 360}},
        {"non-finite movement counts as none", MaskDragPart::body, start, {std::nan(""), INFINITY}, fullHd, start},
    };
    for (const Case& c : cases) {
        // Each row starts from its own rectangle, so no result carries over into the next one.
        const MaskState::Rect got = dragMask(c.part, c.rect, c.delta, c.frame);
        for (double v : {got.left, got.top, got.right, got.bottom}) {
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        }
        // A small tolerance is used because sums such as 0.01 + 640 are not exact in binary.
        EXPECT_NEAR(got.left, c.expected.left, 1e-9) << c.name << ": " << text(got);
        EXPECT_NEAR(got.top, c.expected.top, 1e-9) << c.name << ": " << text(got);
        EXPECT_NEAR(got.right, c.expected.right, 1e-9) << c.name << ": " << text(got);
        EXPECT_NEAR(got.bottom, c.expected.bottom, 1e-9) << c.name << ": " << text(got);
    }
}

// The grab zone of a handle reaches beyond its corner and also into the rectangle. (628, 352) lies
// 12 and 8 pixels outside and still hits the top-left handle, while (620, 340), 20 pixels out on
// both axes, hits nothing. (1270, 710) lies inside the body but belongs to the bottom-right
// handle, so handles have to be tested before the body.
TEST(MaskDrag, HandlesLieOverTheBody)
{
    const MaskState::Rect rect{640, 360, 1280, 720};
    struct Case {
        QPointF point;
        std::optional<MaskDragPart> part;
    };
    const std::vector<Case> cases = {
        {{960, 540}, MaskDragPart::body},
        {{640, 360}, MaskDragPart::topLeft},
        {{628, 352}, MaskDragPart::topLeft},
        {{1290, 730}, MaskDragPart::bottomRight},
        {{1270, 710}, MaskDragPart::bottomRight},
        {{600, 540}, std::nullopt},
        {{620, 340}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskPartAt(rect, c.point), c.part) << c.point.x() << ", " << c.point.y();
    }
    // A collapsed rectangle is still grabbed by its bottom-right handle.
    EXPECT_EQ(maskPartAt({640, 360, 640, 360}, {640, 360}), MaskDragPart::bottomRight);
}

// Colour matrix against a per-pixel reference in double precision.
struct Rgba {
    // Code values from 0 to 255, kept as doubles so that the reference rounds nothing before the
    // final comparison.
    double r, g, b, a;
};

// Applies the matrix as four rows of five numbers: the factors for red, green, blue and alpha,
// then an offset in code values. Row k starts at index k * 5 and yields output channel k.
Rgba referenceFilter(const ColorMatrix& m, Rgba p)
{
    const auto row = [&](int k) {
        const double v = m[k * 5] * p.r + m[k * 5 + 1] * p.g + m[k * 5 + 2] * p.b + m[k * 5 + 3] * p.a + m[k * 5 + 4];
        // Limited to the range of a byte. Sepia's red row turns white into (0.393 + 0.769 + 0.189)
        // * 255, about 344.5, which has to end at 255 and not wrap round.
        return std::clamp(v, 0.0, 255.0);
    };
    return {row(0), row(1), row(2), row(3)};
}

// Runs five matrices over one opaque test image and keeps the largest difference of any channel,
// so a failure names a single worst pixel and not hundreds of them. The pixels with partial alpha,
// the wrong format and their expectations follow after the loop.
TEST(ColorMatrix, FilteredPixelsWithinOneCodeValueOfTheReference)
{
    struct Case {
        const char* name;
        ColorMatrix matrix;
    };
    // The last two rows move values between colour and alpha. With the picture's alpha row, a grey
    // of 100 gets alpha 30 + 30 + 10 + 10 = 80, so opaque input leaves the filter partly
    // transparent.
    const std::vector<Case> cases = {
        {"sepia", {0.393, 0.769, 0.189, 0, 0, 0.349, 0.686, 0.168, 0, 0, 0.272, 0.534, 0.131, 0, 0, 0, 0, 0, 1, 0}},
        {"inverted with offsets", {-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0}},
        {"mixed signs, offsets and overflow",
         {1.7, -0.35, 0.2, 0, -12.5, -0.4, 0.9, 0.6, 0, 30, 0.05, 0.1, 2.5, 0, -40, 0, 0, 0, 1, 0}},
        {"alpha from the picture", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.3, 0.3, 0.1, 0, 10}},
        {"alpha to green", {0, 0, 0, 0, 0, 0, 0, 0, -1, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
    };
    // A fixed seed gives the same noise on each run of a build, so a reported pixel can be looked
    // at again.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> code(0, 255);
    // The width of 37 is no multiple of 4 or 8, so code that handles pixels in blocks also has a
    // remainder to deal with.
    QImage source(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // Ramps at the corners, seeded noise elsewhere; all opaque.
            const bool ramp = y == 0;
            // In the first row red climbs from 0 at x = 0 to 255 at x = 36 while green falls and
            // blue follows at half the pace, so both ends of the range are certain to occur.
            const int r = ramp ? x * 255 / (source.width() - 1) : code(random);
            source.setPixel(x, y, qRgba(r, ramp ? 255 - r : code(random), ramp ? r / 2 : code(random), 255));
        }
    }
    for (const Case& c : cases) {
        // The filter works in place, so each matrix gets a fresh copy and the source stays
        // available for the reference.
        QImage filtered = source.copy();
        applyColorMatrix(filtered, c.matrix);
        int worst = 0;
        std::string worstPixel;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb in = source.pixel(x, y);
                const Rgba out = referenceFilter(
                    c.matrix, {double(qRed(in)), double(qGreen(in)), double(qBlue(in)), double(qAlpha(in))});
                // Compared as stored: premultiplied.
                const double alpha = out.a / 255.0;
                // Reads the stored 32-bit word, with alpha in the top byte, then red, green and
                // blue. The reference is multiplied by its alpha to match: a red of 100 with alpha
                // 80 is stored as 100 * 80 / 255, rounded to 31.
                const std::uint32_t got = reinterpret_cast<const std::uint32_t*>(filtered.constScanLine(y))[x];
                const int channels[4][2] = {
                    {int(got >> 16 & 0xFF), int(std::lround(out.r * alpha))},
                    {int(got >> 8 & 0xFF), int(std::lround(out.g * alpha))},
                    {int(got & 0xFF), int(std::lround(out.b * alpha))},
                    {int(got >> 24), int(std::lround(out.a))},
                };
                for (const auto& [value, expected] : channels) {
                    if (std::abs(value - expected) > worst) {
                        worst = std::abs(value - expected);
                        worstPixel = std::to_string(x) + "," + std::to_string(y) + " in " + std::to_string(qRed(in))
                                     + " " + std::to_string(qGreen(in)) + " " + std::to_string(qBlue(in)) + " got "
                                     + std::to_string(value) + " expected " + std::to_string(expected);
                    }
                }
            }
        }
        EXPECT_LE(worst, 1) << c.name << ": worst pixel " << worstPixel;
    }

    // Half-transparent input is unpremultiplied first: the inversion of a
    // half-covered red is a half-covered cyan, not a brighter one.
    QImage half(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Red 128 stored with alpha 128 stands for full red. The inversion makes it 0 and green and
    // blue 255, which are stored again as 128 at this alpha. Working on the stored values would
    // give 255 for green and blue, more than the alpha permits.
    half.setPixel(0, 0, qRgba(128, 0, 0, 128));
    applyColorMatrix(half, cases[1].matrix);
    const QRgb cyan = half.pixel(0, 0);
    EXPECT_EQ(qAlpha(cyan), 128);
    EXPECT_NEAR(qRed(cyan), 0, 1);
    EXPECT_NEAR(qGreen(cyan), 128, 1);
    EXPECT_NEAR(qBlue(cyan), 128, 1);

    // The filter refuses a 24-bit image with an exception and does not convert it, so callers must
    // bring the format along.
    QImage wrongFormat(2, 2, QImage::Format_RGB888);
    EXPECT_THROW(applyColorMatrix(wrongFormat, cases[0].matrix), std::invalid_argument);
}

// The row with both switches on is the important one: false colour wins over an enabled filter,
// since shifted colours would no longer match their legend.
TEST(ColorMatrix, PictureUsesTheFilterOnlyWhileOnAndFalseColourOff)
{
    AppSettings settings;
    // An inversion differs from the identity, so the comparison below can tell whether the filter
    // was chosen.
    settings.colorFilter = {-1, 0, 0, 0, 255, 0, -1, 0, 0, 255, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0};
    struct Case {
        bool enabled;
        bool falseColor;
        bool filtered;
    };
    for (const Case& c :
         std::vector<Case>{{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}}) {
        settings.colorFilterEnabled = c.enabled;
        EXPECT_EQ(pictureColorMatrix(settings, c.falseColor) == settings.colorFilter, c.filtered)
            << "enabled " << c.enabled << " false colour " << c.falseColor;
    }
    // With default settings the filter is the identity, so switching it on before a matrix is
    // chosen leaves the picture as it is.
    EXPECT_TRUE(isIdentity(AppSettings{}.colorFilter));
}

} // namespace
} // namespace qrw
