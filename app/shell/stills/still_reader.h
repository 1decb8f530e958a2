#pragma once

#include "pixel_format.h"
#include "still_json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// Reads one still file's content as a stream: the gzip stream is inflated a
// chunk at a time into a parser that stops at the first error, so a hostile
// file costs little memory and time whatever it unpacks to. The parser takes
// only what the writer makes: one compact object of numbers, strings and
// null; the base64 of "bytes" and "thumbnail" is decoded straight into the
// record's buffers. Once "width", "height" and "format" are known (the writer
// puts them first) the content may not exceed what a still of that size
// holds; before that the global bound applies, and "bytes" ahead of the
// size may not exceed the largest frame. Only the record's six keys are
// kept: other members are read and dropped, so the time stays linear in the
// file however many there are.
// Touches no shared state; runs on any thread.
namespace qrw {

class StillReader {
public:
    // Gives the next piece of the file; an empty span at its end.
    using Source = std::function<std::span<const std::uint8_t>()>;

    struct Result {
        std::optional<ReferenceFrame> frame;
        std::optional<std::string> error;
        // The error came from the record's own checks (not from the gzip or
        // JSON layer).
        bool recordError = false;
        std::string stackTrace; // of a record error that carries one
        // Content bytes inflated before the reader stopped.
        std::uint64_t inflatedBytes = 0;
    };

    // Whitespace a compact file never holds more of.
    static constexpr std::uint64_t kMaxWhitespace = 4096;
    // Keys, numbers and null on top of the two base64 strings.
    static constexpr std::uint64_t kSlack = 4096;

    // The largest frame at four bytes a pixel, the most any format needs.
    static constexpr std::uint64_t kLargestFrameBytes =
        static_cast<std::uint64_t>(kMaxFrameDimension) * kMaxFrameDimension * 4;

    // A listing reads past the frame's text to the thumbnail behind it,
    // without decoding or checking it: the frame is checked when the still
    // is opened.
    enum class FrameBytes { keep, skip };

    struct Limits {
        std::uint64_t maxContentBytes = 0;
        // "bytes" that come ahead of the size keys and exceed this are refused.
        std::uint64_t maxFrameBytes = kLargestFrameBytes;
        FrameBytes frameBytes = FrameBytes::keep;
    };

    static Result read(const Source& source, std::uint64_t maxContentBytes);
    static Result read(const Source& source, const Limits& limits);
};

} // namespace qrw
