/*
 * Turns a still into JSON and back, and tells whether it can be rendered. fromJson reads its
 * fields through helpers that raise errors naming the key, and can take over base64 fields decoded
 * beforehand. It does not compare the number of bytes with the size and format; renderProblem does
 * that and answers with a text instead of raising. The hash and the printed text cover the same
 * fields as the JSON.
 */
#include "reference_frame.h"

#include "app_errors.h"
#include "base64.h"
#include "pixel_format.h"
#include "renderer_enums.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <string_view>

namespace qrw {

namespace {

using Json = ReferenceFrame::Json;

// The range of instants a date can hold, in ms either side of the epoch.
constexpr std::int64_t kMaxEpochMilliseconds = 8'640'000'000'000'000;
// Doubles beyond this cannot be truncated into an int64.
constexpr double kInt64Limit = 9.2e18;

// The result refers into the object, which must therefore outlive it.
const Json& requireKey(const Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        throw TypeError("Missing key \"" + std::string(key) + "\" in the still");
    }
    return *it;
}

// Takes integers and floating-point numbers, cutting a fraction off towards zero: 2.9 gives 2 and
// -2.9 gives -2. Strings, booleans and null raise TypeError.
std::int64_t readNumber(const Json& object, std::string_view key)
{
    const Json& value = requireKey(object, key);
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX would otherwise turn negative in the conversion.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            throw ArgumentError("\"" + std::string(key) + "\" is out of range");
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // This must come before the cast, because converting NaN, infinity or a double that is too
        // large to an integer is undefined behaviour.
        if (!std::isfinite(number) || std::fabs(number) > kInt64Limit) {
            throw ArgumentError("\"" + std::string(key) + "\" is out of range");
        }
        return static_cast<std::int64_t>(std::trunc(number));
    }
    throw TypeError("\"" + std::string(key) + "\" must be a number, not " + std::string(value.type_name()));
}

// The value must be a string even when its bytes were decoded beforehand. In that case they are
// moved out of decoded and the text itself is not read.
std::vector<std::uint8_t> readBase64(const Json& value, std::string_view key,
                                     std::optional<std::vector<std::uint8_t>>& decoded)
{
    if (!value.is_string()) {
        throw TypeError("\"" + std::string(key) + "\" must be a string, not " + std::string(value.type_name()));
    }
    if (decoded) {
        return std::move(*decoded);
    }
    return base64::decode(value.get_ref<const std::string&>());
}

// C++ division cuts towards zero, so the quotient drops by one when there is a remainder and the
// signs differ: -1500 by 1000 gives -1 with remainder -500, hence -2.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string bytesText(const std::vector<std::uint8_t>& bytes)
{
    return fmt::format("[{}]", fmt::join(bytes, ", "));
}

// The view owns nothing, so the vector must stay alive and unchanged while it is used.
QByteArrayView bytesView(const std::vector<std::uint8_t>& bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

Json ReferenceFrame::toJson() const
{
    Json object = Json::object();
    object["width"] = width;
    object["height"] = height;
    object["format"] = static_cast<std::int64_t>(format);
    object["timestamp"] = timestampMilliseconds();
    object["bytes"] = base64::encode(bytes);
    // A missing thumbnail is written as null, which fromJson reads the same way as an absent key.
    object["thumbnail"] = thumbnail ? Json(base64::encode(*thumbnail)) : Json(nullptr);
    return object;
}

std::int64_t ReferenceFrame::timestampMilliseconds() const
{
    // Rounding down puts an instant before the epoch into the millisecond that contains it: a
    // count of -1 gives -1, not 0.
    return floorDiv(timestamp.time_since_epoch().count(), 1000);
}

ReferenceFrame ReferenceFrame::fromJson(const Json& object)
{
    // With nothing decoded beforehand, readBase64 decodes both fields from their text.
    return fromJson(object, DecodedBase64{});
}

ReferenceFrame ReferenceFrame::fromJson(const Json& object, DecodedBase64 decoded)
{
    if (!object.is_object()) {
        throw TypeError("A still must be a JSON object, not " + std::string(object.type_name()));
    }
    ReferenceFrame frame;
    frame.width = readNumber(object, "width");
    frame.height = readNumber(object, "height");
    const std::int64_t format = readNumber(object, "format");
    frame.format = enumFromIndex<qrw_rocl_pixfmt_e>(format);
    const std::int64_t milliseconds = readNumber(object, "timestamp");
    // Checked before the conversion to the finer count of StillTime: at the limit that count is
    // 8.64e18, which still fits in a signed 64-bit integer.
    if (milliseconds > kMaxEpochMilliseconds || milliseconds < -kMaxEpochMilliseconds) {
        throw std::out_of_range("Still timestamp " + std::to_string(milliseconds) + " ms is out of range");
    }
    frame.timestamp = StillTime(std::chrono::milliseconds(milliseconds));
    frame.bytes = readBase64(requireKey(object, "bytes"), "bytes", decoded.bytes);
    const auto thumbnail = object.find("thumbnail");
    if (thumbnail != object.end() && !thumbnail->is_null()) {
        frame.thumbnail = readBase64(*thumbnail, "thumbnail", decoded.thumbnail);
    }
    return frame;
}

std::optional<std::string> ReferenceFrame::renderProblem() const
{
    const auto inRange = [](std::int64_t v) { return v >= 1 && v <= kMaxFrameDimension; };
    // The size is checked first, so frameByteSize only sees dimensions from 1 to
    // kMaxFrameDimension.
    if (!inRange(width) || !inRange(height)) {
        return "Still size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (1 to "
               + std::to_string(kMaxFrameDimension) + " each)";
    }
    const auto needed = frameByteSize(format, width, height);
    if (!needed) {
        return "Still format " + enumText(format) + " has no frame size";
    }
    // Extra bytes at the end are accepted; only too few are a problem.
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
    // Bytes are printed one by one as decimal numbers, such as [1, 2, 3], so the text grows with
    // the image.
    return fmt::format("ReferenceFrame(width: {}, height: {}, format: {}, timestamp: {}, bytes: {}, thumbnail: {})",
                       width, height, enumText(format), timestamp.time_since_epoch().count(), bytesText(bytes),
                       thumbnail ? bytesText(*thumbnail) : "null");
}

std::size_t hashValue(const ReferenceFrame& frame)
{
    // The view makes the hash depend on the contents of the bytes. A thumbnail is mixed in only
    // when there is one.
    const std::size_t seed = qHashMulti(0, frame.width, frame.height, static_cast<std::uint32_t>(frame.format),
                                        frame.timestamp.time_since_epoch().count(), bytesView(frame.bytes));
    return frame.thumbnail ? qHashMulti(seed, bytesView(*frame.thumbnail)) : seed;
}

} // namespace qrw
