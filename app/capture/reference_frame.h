#pragma once

#include <qrw_renderer_opencl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrw {

// The capture time of a still: an instant at microsecond resolution, shown
// and filed in local time.
using StillTime = std::chrono::sys_time<std::chrono::microseconds>;

// One captured raw frame ("still") with its optional thumbnail, as the video
// worker's single-frame answer makes it. Immutable value; copied into the
// one-shot workers that write, read and render it. Its file form is the
// still file's (still_json.h).
struct ReferenceFrame {
    static constexpr std::int64_t kThumbnailWidth = 160;
    static constexpr std::int64_t kThumbnailHeight = 90;
    static constexpr std::size_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 4;

    std::int64_t width = 0;
    std::int64_t height = 0;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    StillTime timestamp{};
    // The frame exactly as the source delivered it, in `format`.
    std::vector<std::uint8_t> bytes;
    // 160 x 90 RGBA, rows top to bottom.
    std::optional<std::vector<std::uint8_t>> thumbnail;

    bool operator==(const ReferenceFrame&) const = default;

    // The capture time as the file holds it: ms since the epoch, rounded down.
    std::int64_t timestampMilliseconds() const;

    std::string toString() const;

    // Why the frame cannot be rendered (width or height outside 1 to 16384,
    // a format without a frame size, fewer bytes than one packed frame), or
    // none. Every render of a still asks this first, so none reads past
    // `bytes`.
    std::optional<std::string> renderProblem() const;

    // A thumbnail of 57,600 bytes is there; one of any other size is not used.
    bool hasValidThumbnail() const;
};

std::size_t hashValue(const ReferenceFrame& frame);

} // namespace qrw
