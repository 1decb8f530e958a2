/*
 * Reads a still's gzip'd JSON as a stream, so the base64 text is never held whole. Inflater pulls
 * pieces from the source and gives out content bytes under a bound; RecordParser consumes them,
 * decodes the two base64 fields straight into byte vectors and builds a small JSON object with
 * placeholders. Once width, height and format are known, the parser tightens the Inflater's bound
 * to what such a frame needs. read() then hands object and bytes to fromStillJson() and turns
 * exceptions into a Result.
 */
#include "still_reader.h"

#include "app_errors.h"
#include "base64.h"
#include "pixel_format.h"

#include <zlib.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace qrw {

namespace {

using Json = StillJson;

constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kMaxSlice = std::numeric_limits<uInt>::max() / 2;
// Longest key, number or other string the record holds.
constexpr std::size_t kMaxToken = 256;
// Content bytes come out as 0 to 255, so -1 cannot be one of them.
constexpr int kEnd = -1;

std::uint64_t base64Size(std::uint64_t bytes)
{
    // Padded size, rounded up to whole groups of four: 1 byte needs 4 characters, 57,600 bytes
    // need 76,800.
    return (bytes + 2) / 3 * 4;
}

struct InflateEnd {
    void operator()(z_stream* s) const { inflateEnd(s); }
};

// The content of the gzip stream, a byte at a time, inflated a chunk at a
// time and never past `bound`; anything after the stream is refused.
class Inflater {
public:
    Inflater(const StillReader::Source& source, std::uint64_t bound) : m_source(source), m_bound(bound)
    {
        if (inflateInit2(&m_stream, kGzipWindowBits) != Z_OK) {
            throw std::runtime_error("Could not start gzip decompression");
        }
        // Set after inflateInit2 succeeded, so inflateEnd runs just on a stream that was started.
        m_guard.reset(&m_stream);
    }

    int next()
    {
        if (m_at == m_produced && !refill()) {
            return kEnd;
        }
        // The bound counts bytes handed out, not bytes inflated: a bound of 10 gives ten bytes and
        // the eleventh raises, though the buffer may already hold more.
        if (++m_consumed > m_bound) {
            throw FormatError("Still file content exceeds " + std::to_string(m_bound) + " bytes");
        }
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }
    int peek()
    {
        // Looks without counting, so a byte peeked at the bound raises when next() takes it.
        // Refilling can raise here as well.
        if (m_at == m_produced && !refill()) {
            return kEnd;
        }
        return static_cast<unsigned char>(m_buffer[m_at]);
    }
    // Reads up to and past the next `stop`, a buffer at a time; false when
    // the content ends first.
    bool skipPast(char stop)
    {
        for (;;) {
            if (m_at == m_produced && !refill()) {
                return false;
            }
            const char* begin = m_buffer.data() + m_at;
            const std::size_t left = m_produced - m_at;
            const void* found = std::memchr(begin, stop, left);
            // Counts the stop itself. Without a match the rest of the buffer is taken, and the
            // bound is checked once per buffer, not per byte.
            const std::size_t taken = found != nullptr ? static_cast<const char*>(found) - begin + 1 : left;
            m_consumed += taken;
            m_at += taken;
            if (m_consumed > m_bound) {
                throw FormatError("Still file content exceeds " + std::to_string(m_bound) + " bytes");
            }
            if (found != nullptr) {
                return true;
            }
        }
    }
    // Can lower the bound but not raise it, so a huge declared frame does not get past the
    // caller's limit.
    void tighten(std::uint64_t bound) { m_bound = std::min(m_bound, bound); }
    std::uint64_t consumed() const { return m_consumed; }
    std::uint64_t inflated() const { return m_inflated; }

private:
    bool refill()
    {
        m_at = 0;
        m_produced = 0;
        // inflate can take input without giving output, for example while reading the gzip header,
        // so this repeats until there is content or the stream has ended.
        while (m_produced == 0) {
            if (m_ended) {
                return false;
            }
            if (m_stream.avail_in == 0) {
                pullInput();
                if (m_stream.avail_in == 0) {
                    throw FormatError(m_sawInput ? "Not gzip data: the stream is truncated"
                                                 : "Not gzip data: the input is empty");
                }
            }
            m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
            m_stream.avail_out = static_cast<uInt>(m_buffer.size());
            const uInt before = m_stream.avail_in;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                throw FormatError(std::string("Not gzip data: ")
                                  + (m_stream.msg != nullptr ? m_stream.msg : "inflate failed"));
            }
            m_produced = m_buffer.size() - m_stream.avail_out;
            m_inflated += m_produced;
            // Z_BUF_ERROR with input left, none taken and nothing produced would repeat forever.
            if (status == Z_BUF_ERROR && m_produced == 0 && m_stream.avail_in == before && before != 0) {
                throw FormatError("Not gzip data: no progress");
            }
            // The check comes as soon as the stream ends, before the last chunk is handed out;
            // that chunk is still delivered when nothing follows.
            if (status == Z_STREAM_END) {
                m_ended = true;
                refuseTrailingData();
            }
        }
        return true;
    }

    // zlib counts in uInt, so a large piece is handed over in slices.
    void pullInput()
    {
        if (m_input.size() == 0) {
            // An empty piece means the source is at its end. zlib reads from the piece in place,
            // so it must stay valid until the source is called again.
            m_input = m_source();
            m_sawInput = m_sawInput || !m_input.empty();
        }
        const std::size_t slice = std::min(kMaxSlice, m_input.size());
        m_stream.next_in = const_cast<Bytef*>(m_input.data());
        m_stream.avail_in = static_cast<uInt>(slice);
        m_input = m_input.subspan(slice);
    }

    void refuseTrailingData()
    {
        if (m_stream.avail_in != 0 || !m_input.empty() || !m_source().empty()) {
            throw FormatError("Not gzip data: data after the gzip stream");
        }
    }

    // Held by reference: the source must outlive this object.
    const StillReader::Source& m_source;
    std::uint64_t m_bound;
    z_stream m_stream{};
    std::unique_ptr<z_stream, InflateEnd> m_guard;
    std::span<const std::uint8_t> m_input;
    bool m_sawInput = false;
    bool m_ended = false;
    std::array<char, kChunk> m_buffer{};
    std::size_t m_at = 0;
    std::size_t m_produced = 0;
    // m_consumed is what the parser has taken and is bounded; m_inflated is what zlib has produced
    // and can run ahead by up to a buffer.
    std::uint64_t m_consumed = 0;
    std::uint64_t m_inflated = 0;
};

// The record's object, parsed as it streams in.
class RecordParser {
public:
    RecordParser(Inflater& in, const StillReader::Limits& limits) : m_in(in), m_limits(limits) {}

    // The object with placeholders for the two decoded strings.
    Json parse(DecodedStillBase64& decoded)
    {
        Json object = Json::object();
        skipWhitespace();
        const int first = m_in.next();
        if (first != '{') {
            const char* type = first == '['                            ? "array"
                               : first == '"'                          ? "string"
                               : first == 'n'                          ? "null"
                               : (first == 't' || first == 'f')        ? "boolean"
                               : (first == '-' || std::isdigit(first)) ? "number"
                                                                       : nullptr;
            // Another JSON type gets a TypeError naming it by its first character; anything else
            // is a syntax error.
            if (type == nullptr) {
                syntaxError(first, "'{'");
            }
            throw TypeError("A still must be a JSON object, not " + std::string(type));
        }
        skipWhitespace();
        if (m_in.peek() == '}') {
            m_in.next();
        } else {
            for (;;) {
                const std::string key = shortString();
                skipWhitespace();
                expect(':');
                skipWhitespace();
                Json read = value(key, decoded);
                // Unknown keys are parsed and dropped, yet their text still counts toward the
                // bound. A repeated key takes its last value.
                if (isRecordKey(key)) {
                    object[key] = std::move(read);
                    // Called after each stored key, so the tighter bound applies from the moment
                    // the third number is in, before a following "bytes" is read.
                    boundBySize(object);
                }
                skipWhitespace();
                const int c = m_in.next();
                if (c == '}') {
                    break;
                }
                if (c != ',') {
                    syntaxError(c, "',' or '}'");
                }
                skipWhitespace();
            }
        }
        skipWhitespace();
        // Reading on to the end also makes zlib check the gzip trailer, so a file cut after the
        // closing brace is refused.
        if (m_in.next() != kEnd) {
            throw FormatError("Still JSON: data after the object");
        }
        boundEarlyBytes(decoded);
        return object;
    }

private:
    Json value(const std::string& key, DecodedStillBase64& decoded)
    {
        const int c = m_in.peek();
        if (c == '"') {
            if (key == "bytes" || key == "thumbnail") {
                auto& target = key == "bytes" ? decoded.bytes : decoded.thumbnail;
                // Set even when the text is skipped: fromStillJson then takes the empty vector
                // instead of decoding the placeholder.
                target.emplace();
                if (key == "thumbnail") {
                    // A thumbnail of another size than 57,600 bytes is not
                    // used: one byte more tells it apart.
                    target->reserve(ReferenceFrame::kThumbnailBytes + 1);
                    base64String(*target, ReferenceFrame::kThumbnailBytes + 1);
                    return Json("");
                }
                // Remembered for boundEarlyBytes(), which cuts these bytes once the whole record
                // is read.
                m_bytesAheadOfSize = !m_sized;
                if (m_limits.frameBytes == StillReader::FrameBytes::skip) {
                    // Base64 holds no quote or backslash, so the next quote ends the text; the
                    // bound still applies to what is passed over.
                    expect('"');
                    if (!m_in.skipPast('"')) {
                        throw FormatError("Still JSON: unterminated string");
                    }
                    return Json("");
                }
                const std::size_t keep = frameBytesToKeep();
                if (m_sized) {
                    target->reserve(keep);
                }
                // With a valid size known, the tightened bound limits the text and no further
                // refusal is needed; ahead of the size, the largest frame is the limit.
                base64String(*target, keep, m_sized ? UINT64_MAX : m_limits.maxFrameBytes);
                return Json("");
            }
            // The raw text goes back between quotes so the JSON library undoes the escapes.
            return Json::parse("\"" + rawString() + "\"");
        }
        // Refusing nesting keeps the parser free of recursion, so depth cannot exhaust the stack.
        if (c == '{' || c == '[') {
            const std::string what = c == '{' ? "object" : "array";
            if (key == "bytes" || key == "thumbnail") {
                throw TypeError("\"" + key + "\" must be a string, not " + what);
            }
            throw FormatError("Still JSON: \"" + key + "\" holds a nested " + what + ", which no still has");
        }
        if (c == 'n' || c == 't' || c == 'f') {
            return literal();
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return number();
        }
        syntaxError(m_in.next(), "a value");
    }

    // Once the three numbers that fix the frame's size are read, nothing
    // may follow but the base64 of that frame and of a thumbnail.
    void boundBySize(const Json& object)
    {
        if (m_sized) {
            return;
        }
        const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
            const auto it = object.find(key);
            if (it == object.end() || !it->is_number()) {
                return std::nullopt;
            }
            const double v = it->get<double>();
            // Keeps the cast to int64_t within range; a larger number leaves the record without a
            // size, and the caller's bound stays.
            if (!std::isfinite(v) || std::fabs(v) > kMaxFrameDimension * 2.0) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(std::trunc(v));
        };
        const auto w = integer("width");
        const auto h = integer("height");
        const auto f = integer("format");
        if (!w || !h || !f) {
            return;
        }
        // Set before the checks below, so an impossible size counts as read with
        // m_expectedFrameBytes at 0, and frameBytesToKeep() then keeps nothing.
        m_sized = true;
        if (*w < 1 || *h < 1 || *w > kMaxFrameDimension || *h > kMaxFrameDimension || *f < 1
            || *f > qrw_rocl_pixfmt_uyvy_10bit_422) {
            return; // the record's checks refuse it
        }
        const auto bytes = frameByteSize(static_cast<qrw_rocl_pixfmt_e>(*f), *w, *h);
        if (!bytes) {
            return;
        }
        m_expectedFrameBytes = static_cast<std::size_t>(*bytes);
        // Counted from the bytes taken so far. A frame of 6,220,800 bytes allows 8,294,400 more
        // characters, plus 76,800 for the thumbnail, plus kSlack for everything else.
        m_in.tighten(m_in.consumed() + base64Size(static_cast<std::uint64_t>(*bytes))
                     + base64Size(ReferenceFrame::kThumbnailBytes) + StillReader::kSlack);
    }

    // What the bound lets "bytes" hold: one frame of the declared size, plus
    // what the rest of the bound's characters could decode to, so the buffer
    // never grows after its one allocation. A size that no frame has keeps
    // nothing: such a still is listed but never rendered. Bytes ahead of the
    // size (a file written in another key order) grow up to the largest
    // frame and are cut to the declared one once the size is read.
    std::size_t frameBytesToKeep() const
    {
        if (!m_sized) {
            return static_cast<std::size_t>(m_limits.maxFrameBytes);
        }
        if (m_expectedFrameBytes == 0) {
            return 0;
        }
        // Four characters decode to three bytes: the thumbnail's 76,800 add 57,600, the slack
        // three quarters of itself, and the 3 covers rounding.
        return m_expectedFrameBytes + (base64Size(ReferenceFrame::kThumbnailBytes) + StillReader::kSlack) / 4 * 3 + 3;
    }

    // Refused as soon as the text decodes to more than `refuseAbove` bytes,
    // kept or not.
    void base64String(std::vector<std::uint8_t>& out, std::size_t keepAtMost, std::uint64_t refuseAbove = UINT64_MAX)
    {
        expect('"');
        base64::StreamDecoder decoder(out, keepAtMost);
        for (;;) {
            const int c = m_in.next();
            if (c == '"') {
                break;
            }
            if (c == kEnd) {
                throw FormatError("Still JSON: unterminated string");
            }
            // Escapes are not undone here: each character reaches the decoder as it stands.
            decoder.put(static_cast<char>(c));
            if (decoder.decoded() > refuseAbove) {
                throw FormatError("Still \"bytes\" ahead of its size hold more than the largest frame ("
                                  + std::to_string(refuseAbove) + " bytes)");
            }
        }
        decoder.finish();
    }

    // Bytes read ahead of the size keep no more than a sized read would.
    void boundEarlyBytes(DecodedStillBase64& decoded) const
    {
        if (!m_bytesAheadOfSize || !m_sized || !decoded.bytes) {
            return;
        }
        const std::size_t keep = frameBytesToKeep();
        if (decoded.bytes->size() > keep) {
            decoded.bytes->resize(keep);
            decoded.bytes->shrink_to_fit();
        }
    }

    static bool isRecordKey(const std::string& key)
    {
        return key == "width" || key == "height" || key == "format" || key == "timestamp" || key == "bytes"
               || key == "thumbnail";
    }

    // A string's text between the quotes, escapes kept, for the JSON parser.
    std::string rawString()
    {
        expect('"');
        std::string raw;
        for (;;) {
            const int c = m_in.next();
            if (c == kEnd) {
                throw FormatError("Still JSON: unterminated string");
            }
            if (c == '"') {
                return raw;
            }
            raw += static_cast<char>(c);
            if (c == '\\') {
                // The character after a backslash is taken unseen, so an escaped quote does not
                // end the string.
                const int escaped = m_in.next();
                if (escaped == kEnd) {
                    throw FormatError("Still JSON: unterminated string");
                }
                raw += static_cast<char>(escaped);
            }
            if (raw.size() > kMaxToken) {
                throw FormatError("Still JSON: a string is too long");
            }
        }
    }

    std::string shortString()
    {
        if (m_in.peek() != '"') {
            syntaxError(m_in.next(), "a key");
        }
        return Json::parse("\"" + rawString() + "\"").get<std::string>();
    }

    Json number()
    {
        std::string token;
        // Collects loosely, so "1-2" is gathered whole; Json::parse then refuses what is not a
        // number.
        for (int c = m_in.peek();
             c != kEnd && (std::isdigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E');
             c = m_in.peek()) {
            token += static_cast<char>(m_in.next());
            if (token.size() > kMaxToken) {
                throw FormatError("Still JSON: a number is too long");
            }
        }
        return Json::parse(token);
    }

    Json literal()
    {
        std::string token;
        // Five letters fit the longest word, "false". "trueish" stops at "truei" and is refused;
        // in "falsey" the y is left over and fails where parse() wants a comma or brace.
        while (token.size() < 5 && std::isalpha(m_in.peek())) {
            token += static_cast<char>(m_in.next());
        }
        if (token == "null") {
            return Json(nullptr);
        }
        if (token == "true" || token == "false") {
            return Json(token == "true");
        }
        throw FormatError("Still JSON: unexpected '" + token + "'");
    }

    void skipWhitespace()
    {
        for (int c = m_in.peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = m_in.peek()) {
            m_in.next();
            // The count runs over the whole record, not one gap, so whitespace spread between keys
            // adds up.
            if (++m_whitespace > StillReader::kMaxWhitespace) {
                throw FormatError("Still JSON: more whitespace than a still holds");
            }
        }
    }

    void expect(char wanted)
    {
        const int c = m_in.next();
        if (c != wanted) {
            syntaxError(c, std::string("'") + wanted + "'");
        }
    }

    [[noreturn]] void syntaxError(int c, const std::string& wanted)
    {
        // next() has already counted the character found, so the first byte of the content is byte
        // 1.
        throw FormatError("Still JSON parse error: expected " + wanted + " at byte " + std::to_string(m_in.consumed())
                          + ", found " + (c == kEnd ? std::string("the end") : "character " + std::to_string(c)));
    }

    Inflater& m_in;
    const StillReader::Limits& m_limits;
    std::uint64_t m_whitespace = 0;
    bool m_sized = false;
    bool m_bytesAheadOfSize = false;
    // Stays 0 while the size is unknown or is one no frame can have.
    std::size_t m_expectedFrameBytes = 0;
};

} // namespace

StillReader::Result StillReader::read(const Source& source, std::uint64_t maxContentBytes)
{
    return read(source, Limits{maxContentBytes});
}

StillReader::Result StillReader::read(const Source& source, const Limits& limits)
{
    Result result;
    Json object;
    DecodedStillBase64 decoded;
    // Declared outside the try so that the error path can still report how much was inflated; it
    // is empty when starting zlib failed.
    std::optional<Inflater> in;
    try {
        in.emplace(source, limits.maxContentBytes);
        object = RecordParser(*in, limits).parse(decoded);
    } catch (const std::exception& e) {
        result.error = e.what();
        result.inflatedBytes = in ? in->inflated() : 0;
        return result;
    }
    result.inflatedBytes = in->inflated();
    // Separate from the parse, so recordError marks text that was read to its end but holds an
    // unacceptable record.
    try {
        result.frame = fromStillJson(object, std::move(decoded));
    } catch (const std::exception& e) {
        result.error = e.what();
        result.recordError = true;
        if (const auto* traced = dynamic_cast<const TracedError*>(&e)) {
            result.stackTrace = traced->stackTrace();
        }
    }
    return result;
}

} // namespace qrw
