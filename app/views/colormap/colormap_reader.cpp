#include "colormap_reader.h"

#include "app_errors.h"
#include "input_excerpt.h"
#include "ordered_json_reader.h"

#include <nlohmann/json.hpp>

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace qrw {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kByteMax = 255.0;
// 2^63: the first double past the 64-bit integer range on either side.
constexpr double kInt64Bound = 9223372036854775808.0;

const std::string kNotAList = "Could not parse JSON (Color value is not a List)";
const std::string kNotNumbers = "Could not parse JSON (Color values are not numbers)";
const std::string kStructureMismatch = "Could not parse JSON (JSON structure mismatch)";

bool isUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding runs when its result becomes a text.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// Number of code points in the first `bytes` bytes of valid UTF-8.
std::size_t characterCount(std::string_view text, std::size_t bytes)
{
    bytes = std::min(bytes, text.size());
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bytes),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The library's message without its "[json.exception.name.id] " prefix.
std::string plainMessage(const nlohmann::json::exception& error)
{
    const std::string text = error.what();
    const std::size_t end = text.find("] ");
    return !text.empty() && text.front() == '[' && end != std::string::npos ? text.substr(end + 2) : text;
}

std::string invalidFormatLine(const std::string& message, std::string_view text, std::size_t offset)
{
    return "Could not parse JSON (JSON invalid format):\n" + inputExcerpt(message) + "\ncaused by input '"
           + inputExcerpt(text) + "' at character '" + std::to_string(offset) + "'";
}

// A level as decimal text, with optional spaces around it and an optional sign.
std::optional<double> levelOf(const std::string& key)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const char* first = key.data();
    const char* last = key.data() + key.size();
    while (first < last && isSpace(*first)) {
        ++first;
    }
    while (last > first && isSpace(*(last - 1))) {
        --last;
    }
    if (first < last && *first == '+') {
        ++first;
        if (first < last && *first == '-') {
            return std::nullopt;
        }
    }
    double level = 0;
    const auto [end, error] = std::from_chars(first, last, level, std::chars_format::general);
    if (error != std::errc{} || end != last || first == last) {
        return std::nullopt;
    }
    // The renderer's table holds levels as single-precision numbers.
    if (!std::isfinite(level) || std::fabs(level) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return level;
}

// A channel number as an integer, truncated toward zero and saturated to the
// 64-bit range (1e19 reads as its largest value); none for anything that is
// not a number.
std::optional<std::int64_t> channelInteger(const Json& value)
{
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(kLargest) ? kLargest : static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // JSON text holds no infinity or NaN: the reader refuses a literal
        // too large for a double.
        const double number = std::trunc(value.get<double>());
        if (number >= kInt64Bound) {
            return kLargest;
        }
        if (number < -kInt64Bound) {
            return kSmallest;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

double channelOf(std::int64_t integer)
{
    return static_cast<double>(integer & 0xFF) / kByteMax;
}

} // namespace

ColormapRead readColormap(std::string_view bytes)
{
    if (!isUtf8(bytes)) {
        throw FormatError("The colormap file is not UTF-8 text.");
    }
    ColormapRead read;
    Json json;
    try {
        json = parseOrderedJson(bytes, kUnlimitedJsonDepth);
    } catch (const nlohmann::json::parse_error& error) {
        // `byte` counts from 1 and points at the character that failed.
        const std::size_t at = error.byte > 0 ? static_cast<std::size_t>(error.byte - 1) : 0;
        read.outcome = ColormapRead::Outcome::invalidJson;
        read.errors.push_back(invalidFormatLine(plainMessage(error), bytes, characterCount(bytes, at)));
        return read;
    } catch (const nlohmann::json::exception& error) {
        // A number too large for a double ("number overflow parsing '1e400'"):
        // the offset is where that literal first stands.
        const std::string message = plainMessage(error);
        const std::size_t open = message.find('\'');
        const std::size_t close = message.rfind('\'');
        std::size_t at = 0;
        if (open != std::string::npos && close > open) {
            at = std::min(bytes.find(message.substr(open + 1, close - open - 1)), bytes.size());
        }
        read.outcome = ColormapRead::Outcome::invalidJson;
        read.errors.push_back(invalidFormatLine(message, bytes, characterCount(bytes, at)));
        return read;
    }
    if (!json.is_object()) {
        read.outcome = ColormapRead::Outcome::structureMismatch;
        read.errors.push_back(kStructureMismatch);
        return read;
    }
    for (const auto& [key, value] : json.items()) {
        if (!value.is_array()) {
            read.errors.push_back(kNotAList);
            continue;
        }
        const std::optional<double> level = levelOf(key);
        if (value.size() != 4 || !level) {
            continue;
        }
        std::int64_t channels[4] = {};
        bool numbers = true;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::optional<std::int64_t> channel = channelInteger(value[i]);
            if (!channel) {
                numbers = false;
                break;
            }
            channels[i] = *channel;
        }
        if (!numbers) {
            read.errors.push_back(kNotNumbers);
            continue;
        }
        read.stops.push_back(
            {*level, {channelOf(channels[0]), channelOf(channels[1]), channelOf(channels[2]), channelOf(channels[3])}});
    }
    std::stable_sort(read.stops.begin(), read.stops.end(),
                     [](const ColormapStop& a, const ColormapStop& b) { return a.level < b.level; });
    return read;
}

} // namespace qrw
