/*
 * Turns a ReferenceFrame into the record's JSON and back. toStillJson() builds the object with
 * both byte fields as base64; fromStillJson() reads the keys one after another and raises at the
 * first that fails, so later faults go unreported. A streaming reader may pass the byte fields
 * already decoded, and the strings in the object then serve just as placeholders.
 */
#include "still_json.h"

#include "app_errors.h"
#include "base64.h"
#include "renderer_enums.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace qrw {

namespace {

// The range of instants a date can hold, in ms either side of the epoch.
constexpr std::int64_t kMaxEpochMilliseconds = 8'640'000'000'000'000;
// Doubles beyond this cannot be truncated into an int64.
constexpr double kInt64Limit = 9.2e18;

const StillJson& requireKey(const StillJson& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        throw TypeError("Missing key \"" + std::string(key) + "\" in the still");
    }
    return *it;
}

std::int64_t readNumber(const StillJson& object, std::string_view key)
{
    const StillJson& value = requireKey(object, key);
    if (value.is_number_integer()) {
        // get<int64_t> would wrap an unsigned value above INT64_MAX to a negative one without an
        // error.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            throw ArgumentError("\"" + std::string(key) + "\" is out of range");
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) > kInt64Limit) {
            throw ArgumentError("\"" + std::string(key) + "\" is out of range");
        }
        // Fractions are cut toward zero: 1920.9 gives 1920 and -1.5 gives -1.
        return static_cast<std::int64_t>(std::trunc(number));
    }
    throw TypeError("\"" + std::string(key) + "\" must be a number, not " + std::string(value.type_name()));
}

std::vector<std::uint8_t> readBase64(const StillJson& value, std::string_view key,
                                     std::optional<std::vector<std::uint8_t>>& decoded)
{
    // The type is checked even when decoded bytes are at hand, so a null or a number is refused
    // either way.
    if (!value.is_string()) {
        throw TypeError("\"" + std::string(key) + "\" must be a string, not " + std::string(value.type_name()));
    }
    // Moved out, so a large frame is not copied; the vector in `decoded` is spent.
    if (decoded) {
        return std::move(*decoded);
    }
    return base64::decode(value.get_ref<const std::string&>());
}

} // namespace

StillJson toStillJson(const ReferenceFrame& frame)
{
    StillJson object = StillJson::object();
    // ordered_json keeps insertion order. Width, height and format come ahead of the bytes, so a
    // streaming reader knows the frame's size before its data.
    object["width"] = frame.width;
    object["height"] = frame.height;
    object["format"] = static_cast<std::int64_t>(frame.format);
    object["timestamp"] = frame.timestampMilliseconds();
    object["bytes"] = base64::encode(frame.bytes);
    object["thumbnail"] = frame.thumbnail ? StillJson(base64::encode(*frame.thumbnail)) : StillJson(nullptr);
    return object;
}

ReferenceFrame fromStillJson(const StillJson& object, DecodedStillBase64 decoded)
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
    if (milliseconds > kMaxEpochMilliseconds || milliseconds < -kMaxEpochMilliseconds) {
        throw std::out_of_range("Still timestamp " + std::to_string(milliseconds) + " ms is out of range");
    }
    frame.timestamp = StillTime(std::chrono::milliseconds(milliseconds));
    frame.bytes = readBase64(requireKey(object, "bytes"), "bytes", decoded.bytes);
    const auto thumbnail = object.find("thumbnail");
    // A missing thumbnail and a null one both leave the field unset.
    if (thumbnail != object.end() && !thumbnail->is_null()) {
        frame.thumbnail = readBase64(*thumbnail, "thumbnail", decoded.thumbnail);
    }
    return frame;
}

} // namespace qrw
