#pragma once

#include <qrw_renderer_opencl.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrw {

// The capture time of a still: an instant at microsecond resolution, shown
// and filed in local time.
using StillTime = std::chrono::sys_time<std::chrono::microseconds>;

// One captured raw frame ("still") with its optional thumbnail. Immutable
// value; copied into the one-shot workers that write, read and render it.
struct ReferenceFrame {
    using Json = nlohmann::ordered_json;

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

    // Keys width, height, format, timestamp (ms since the epoch), bytes and
    // thumbnail (base64 or null), in this order.
    Json toJson() const;
    // The capture time as the file holds it: ms since the epoch, rounded down.
    std::int64_t timestampMilliseconds() const;

    // Raises TypeError for a missing or mistyped key, ArgumentError for a
    // format outside the enum ("Invalid value for qrw_rocl_pixfmt_e"),
    // std::out_of_range for a timestamp no date can hold and FormatError for
    // bad base64. Sizes are not checked here: such a still is listed, and
    // renderProblem() refuses it where it would be rendered.
    static ReferenceFrame fromJson(const Json& object);

    // The base64 of "bytes" and "thumbnail", decoded already by a reader
    // that never holds the text; used where those keys hold strings.
    struct DecodedBase64 {
        std::optional<std::vector<std::uint8_t>> bytes;
        std::optional<std::vector<std::uint8_t>> thumbnail;
    };
    static ReferenceFrame fromJson(const Json& object, DecodedBase64 decoded);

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
