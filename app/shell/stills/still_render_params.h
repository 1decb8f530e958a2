#pragma once

#include <qrw_renderer_opencl.h>

#include <array>
#include <cstdint>
#include <vector>

// How the selected still is rendered: the live render parameters carried
// over to a still of another size. Pure functions.
namespace qrw {

struct StillSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const StillSize&) const = default;
};

// The live frame's size; when it is empty the still's own; when that is
// empty too 1920 x 1080.
StillSize stillReferenceSize(StillSize live, StillSize still);

// A rectangle in live-frame pixels.
struct StillMaskRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The live rectangle scaled by the width ratio (still over reference) and
// centred vertically in the still; all zero when the mask is off.
MaskParams stillMaskParams(StillMaskRect rect, bool active, StillSize still, StillSize reference);

// The colour from the low 8 bits of exactly four entries (R, G, B, A),
// otherwise opaque red.
Rgba8 stillPeakingColor(const std::vector<int>& rgba);

// The sizes of the ten images of a still render, in DstPointers order.
std::array<std::size_t, 10> stillImageBytes(StillSize still);

// Where each image of a still render goes, in the order the slots are
// updated: slot, index into DstPointers order, image size.
struct StillSlotImage {
    int slot;
    std::size_t index;
    bool frameSized;
    std::int32_t width;
    std::int32_t height;
};
extern const std::array<StillSlotImage, 10> kStillSlotImages;

} // namespace qrw
