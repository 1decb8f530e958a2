/*
 * Implements the checks, the text form and the hash of a captured still. renderProblem tests the
 * dimensions, then the format, then the byte count, and the first failure becomes the message.
 * toString and hashValue cover the same fields as the defaulted equality, with the timestamp taken
 * as its plain microsecond count.
 */
#include "reference_frame.h"

#include "pixel_format.h"
#include "renderer_enums.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace qrw {

namespace {

std::string bytesText(const std::vector<std::uint8_t>& bytes)
{
    return fmt::format("[{}]", fmt::join(bytes, ", "));
}

QByteArrayView bytesView(const std::vector<std::uint8_t>& bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// C++ integer division rounds toward zero, so an inexact negative quotient is lowered by one:
// -1500 / 1000 gives -1 with remainder -500 and becomes -2, while 1500 gives 1. The divisor must
// not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

std::int64_t ReferenceFrame::timestampMilliseconds() const
{
    return floorDiv(timestamp.time_since_epoch().count(), 1000);
}

std::optional<std::string> ReferenceFrame::renderProblem() const
{
    const auto inRange = [](std::int64_t v) { return v >= 1 && v <= kMaxFrameDimension; };
    if (!inRange(width) || !inRange(height)) {
        return "Still size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (1 to "
               + std::to_string(kMaxFrameDimension) + " each)";
    }
    // Comes after the range check, so a byte size is only asked for with dimensions from 1 to
    // kMaxFrameDimension.
    const auto needed = frameByteSize(format, width, height);
    if (!needed) {
        return "Still format " + enumText(format) + " has no frame size";
    }
    // Surplus bytes are accepted; only a buffer shorter than one frame is a problem.
    if (static_cast<std::int64_t>(bytes.size()) < *needed) {
        return "Still holds " + std::to_string(bytes.size()) + " bytes, expected at least " + std::to_string(*needed);
    }
    return std::nullopt;
}

bool ReferenceFrame::hasValidThumbnail() const
{
    return thumbnail && thumbnail->size() == kThumbnailBytes;
}

std::string ReferenceFrame::toString() const
{
    return fmt::format("ReferenceFrame(width: {}, height: {}, format: {}, timestamp: {}, bytes: {}, thumbnail: {})",
                       width, height, enumText(format), timestamp.time_since_epoch().count(), bytesText(bytes),
                       thumbnail ? bytesText(*thumbnail) : "null");
}

std::size_t hashValue(const ReferenceFrame& frame)
{
    const std::size_t seed = qHashMulti(0, frame.width, frame.height, static_cast<std::uint32_t>(frame.format),
                                        frame.timestamp.time_since_epoch().count(), bytesView(frame.bytes));
    // Without a thumbnail the seed is the hash. Only compared fields go in, so equal frames hash
    // alike.
    return frame.thumbnail ? qHashMulti(seed, bytesView(*frame.thumbnail)) : seed;
}

} // namespace qrw
