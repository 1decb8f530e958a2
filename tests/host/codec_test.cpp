/*
 * Checks that the message codec and the method codec turn values, calls and replies into bytes and
 * back, and that they refuse broken input in a defined way. The message tests compare both
 * directions: value to bytes to value, and then to bytes again. The refusal tests feed
 * hand-written or cut byte strings and expect a CodecError, while a broken reply must arrive
 * through the error callback instead. A replaced global allocator adds up requests while a flag is
 * set, so that one test can put a ceiling on what a failing decode allocates.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "qrw_host_client/standard_message_codec.h"
#include "qrw_host_client/standard_method_codec.h"

// Bytes allocated while a test counts them, to see what a decode costs.
std::atomic<bool> countingAllocations{false};
// A running total of requested bytes: deletes don't lower it, so it shows neither peak nor live
// memory. The test that uses it sets it to zero first.
std::atomic<std::size_t> allocatedBytes{0};

// Replaces the allocator for the whole test program, gtest included, so the flag should be on only
// around the call being measured.
void* operator new(std::size_t bytes)
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocatedBytes += bytes;
    // malloc(0) may return null, which would look like running out of memory here, so an empty
    // request asks for one byte.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}
// The replacements pair malloc with free; the compiler sees only the names.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace qrw::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The keys are an integer, a NaN, a list and a string. The NaN key makes comparing two such maps
// depend on Value treating NaN as equal to itself, which plain double comparison does not.
ValueMap nestedMap()
{
    ValueMap inner{{Value("k"), Value(ValueList{Value(), Value(true)})}};
    return ValueMap{
        {Value(1), Value("one")},
        {Value(std::numeric_limits<double>::quiet_NaN()), Value(2.5)},
        {Value(ValueList{Value(1), Value(2)}), Value(inner)},
        {Value("empty map"), Value(ValueMap{})},
    };
}

struct RoundTripCase {
    const char* name;
    Value value;
    std::size_t encodedSize; // 0: not checked
    // The tag the encoder must pick, so a value that survives the round trip in the wrong form
    // still fails.
    std::uint8_t firstByte;
};

TEST(StandardMessageCodec, RoundTripsEveryKindAtItsBoundaries)
{
    constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
    // With 7 bits a byte, 200 becomes 0xC8 0x01, so the encoding is 1 tag + 2 length + 200 text =
    // 203 bytes.
    const std::string long200(200, 'x'); // a length of two bytes
    const RoundTripCase cases[] = {
        {"null", Value(), 1, 0x00},
        {"false", Value(false), 1, 0x01},
        {"true", Value(true), 1, 0x02},
        {"zero", Value(0), 5, 0x03},
        {"INT32_MAX", Value(kInt32Max), 5, 0x03},
        {"INT32_MAX + 1", Value(std::int64_t{kInt32Max} + 1), 9, 0x04},
        {"INT32_MIN", Value(kInt32Min), 5, 0x03},
        {"INT32_MIN - 1", Value(std::int64_t{kInt32Min} - 1), 9, 0x04},
        {"small int64 is written as int32", Value(std::int64_t{-7}), 5, 0x03},
        {"INT64_MIN", Value(std::numeric_limits<std::int64_t>::min()), 9, 0x04},
        {"negative double", Value(-1.5), 9, 0x05},
        {"NaN", Value(std::numeric_limits<double>::quiet_NaN()), 9, 0x05},
        {"infinity", Value(-std::numeric_limits<double>::infinity()), 9, 0x05},
        {"negative zero", Value(-0.0), 9, 0x05},
        {"empty string", Value(""), 2, 0x06},
        {"string of 200", Value(long200), 203, 0x06},
        {"utf-8 string", Value("Grüße"), 0, 0x06},
        {"empty bytes", Value(Bytes{}), 2, 0x07},
        {"bytes", Value(Bytes{0, 255, 128}), 5, 0x07},
        {"int32 array", Value(std::vector<std::int32_t>{kInt32Min, -1, kInt32Max}), 14, 0x08},
        {"int64 array", Value(std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()}), 10, 0x09},
        {"double array with NaN", Value(std::vector<double>{0.1, std::nan("")}), 18, 0x0A},
        {"empty list", Value(ValueList{}), 2, 0x0B},
        {"nested list", Value(ValueList{Value(ValueList{Value(ValueList{})}), Value("a")}), 0, 0x0B},
        {"empty map", Value(ValueMap{}), 2, 0x0C},
        {"map with any keys", Value(nestedMap()), 0, 0x0C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes encoded = StandardMessageCodec::encode(c.value);
        if (c.encodedSize) {
            EXPECT_EQ(encoded.size(), c.encodedSize);
        }
        // Stops before encoded[0] would read an empty vector; as an ASSERT it also ends the whole
        // test, not just this case.
        ASSERT_FALSE(encoded.empty());
        EXPECT_EQ(encoded[0], c.firstByte);
        const Value decoded = StandardMessageCodec::decode(encoded);
        EXPECT_EQ(decoded, c.value) << describe(decoded) << " vs " << describe(c.value);
        // Compares bits where == may be too lenient: -0.0 equals 0.0 as a double, but a lost sign
        // changes the encoded bytes.
        EXPECT_EQ(StandardMessageCodec::encode(decoded), encoded);
    }
}

TEST(StandardMessageCodec, ReadsBothIntegerWidthsAsIntegers)
{
    // Payloads are low byte first: in the last case the 0x80 is the fourth byte, so it stands for
    // 0x80 << 24 = 2^31, which no longer fits an int32.
    const struct {
        Bytes bytes;
        std::int64_t expected;
    } cases[] = {
        {{0x03, 0xff, 0xff, 0xff, 0x7f}, std::numeric_limits<std::int32_t>::max()},
        {{0x03, 0xff, 0xff, 0xff, 0xff}, -1},
        {{0x04, 0x05, 0, 0, 0, 0, 0, 0, 0}, 5}, // a small value in 64 bits, as another writer may send it
        {{0x04, 0, 0, 0, 0x80, 0, 0, 0, 0}, std::int64_t{1} << 31},
    };
    for (const auto& c : cases) {
        const Value v = StandardMessageCodec::decode(c.bytes);
        // The optional is dereferenced next, so an empty one must end the test here.
        ASSERT_TRUE(v.integer().has_value()) << describe(v);
        EXPECT_EQ(*v.integer(), c.expected);
    }
    // Width is not part of a value's identity, but an integral double still isn't an integer.
    EXPECT_EQ(Value(std::int32_t{5}), Value(std::int64_t{5}));
    EXPECT_FALSE(Value(5.0).integer().has_value());
}

TEST(StandardMessageCodec, EveryTruncationOfAValidEncodingIsADecodeError)
{
    // The string of 130 has a two-byte length, so some cuts fall inside a length, others inside a
    // payload or between items. Even a cut between items must fail, because the list's count still
    // promises four.
    const Bytes full = StandardMessageCodec::encode(Value(
        ValueList{Value(nestedMap()), Value(std::vector<double>{1.0, 2.0}), Value(std::string(130, 'y')), Value(1)}));
    // Starts at 0, so empty input must be an error too, and stops short of the full encoding,
    // which is valid.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(StandardMessageCodec::decode(cut), CodecError) << "prefix of " << size << " bytes";
    }
}

TEST(StandardMessageCodec, RefusesMalformedInputWithoutReadingPastIt)
{
    Bytes deep;
    // Each pair opens a list of one item. The loop runs kMaxDepth + 2 times, and the null after it
    // completes the innermost list, so depth is the only thing wrong with this input.
    for (int i = 0; i <= StandardMessageCodec::kMaxDepth + 1; ++i)
        deep.insert(deep.end(), {0x0B, 0x01});
    deep.push_back(0x00);
    // Some cases sit just past a limit. Four 0xff bytes give 28 set bits and 0x1f adds five more,
    // making 2^33 - 1, where 0x0f would have given 2^32 - 1. The repeated map key is 1 written
    // once as int32 and once as int64, so duplicates must be found by value, not by bytes.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"unknown tag", {0x0D}},
        {"trailing bytes", {0x00, 0x00}},
        {"length longer than five bytes", {0x06, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"length above 2^32 - 1", {0x06, 0xff, 0xff, 0xff, 0xff, 0x1f}},
        {"string longer than the input", {0x06, 0x05, 'a', 'b'}},
        {"huge int64 array count", {0x09, 0xff, 0xff, 0xff, 0xff, 0x0f, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"huge list count", {0x0B, 0xff, 0xff, 0xff, 0xff, 0x0f, 0x00}},
        {"map key twice", {0x0C, 0x02, 0x03, 1, 0, 0, 0, 0x00, 0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0x00}},
        {"map with a key and no value", {0x0C, 0x01, 0x00}},
        {"nesting too deep", deep},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(StandardMessageCodec::decode(c.bytes), CodecError) << c.name;
    }
}

// Lists nested 60 deep, each claiming as many items as bytes are left, over
// 3 KB of input: the claims are checked, but what a decode allocates before
// the bad tag at the bottom stays near the input's size, not 60 times it.
TEST(StandardMessageCodec, AllocatesForWhatArrivesNotForWhatACountClaims)
{
    constexpr int kLevels = 60;
    constexpr std::size_t kPadding = 3000;
    Bytes bytes;
    for (int i = 0; i < kLevels; ++i) {
        // 3000 as a length: 7 bits a byte, low first.
        bytes.insert(bytes.end(), {0x0B, 0xB8, 0x17});
    }
    // The innermost list meets this unknown tag as its first item. The padding after it is never
    // decoded; it only keeps 3001 bytes left there, enough to make the claim of 3000 items
    // plausible at every level.
    bytes.push_back(0x0D);
    bytes.resize(bytes.size() + kPadding, 0x00);
    allocatedBytes = 0;
    countingAllocations = true;
    EXPECT_THROW(StandardMessageCodec::decode(bytes), CodecError);
    countingAllocations = false;
    // The limit is 1 MiB for 3181 bytes of input. Reserving 3000 items at each of 60 levels would
    // pass it even at 8 bytes an item: 1,440,000 bytes.
    EXPECT_LT(allocatedBytes.load(), std::size_t{1} << 20) << "for " << bytes.size() << " bytes of input";
}

TEST(StandardMethodCodec, RoundTripsCallsAndEnvelopes)
{
    const MethodCall call{"UpdateFrame",
                          Value(ValueMap{{Value("id"), Value(4)}, {Value("buffer"), Value(std::int64_t{1} << 40)}})};
    const MethodCall decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);

    struct Seen {
        std::string kind;
        Value value;
        std::string code, message;
    };
    // Records which callback ran and with what. If none runs, kind stays empty and matches no
    // case. The callbacks write to a local by reference, so decodeEnvelope has to call them before
    // it returns.
    const auto decodeReply = [](const Bytes& bytes) {
        Seen seen;
        MethodResultFunctions result(
            [&](const Value& v) {
                seen = {"success", v, {}, {}};
            },
            [&](const std::string& code, const std::string& message, const Value& details) {
                seen = {"error", details, code, message};
            },
            [&] {
                seen = {"notImplemented", {}, {}, {}};
            });
        StandardMethodCodec::decodeEnvelope(bytes, result);
        return seen;
    };
    // Replies start with 0x00 for success or 0x01 for an error, and an empty reply means not
    // implemented. The truncated case announces an int32 but carries one of its four bytes; the
    // last one has a null where the code string belongs.
    const struct {
        const char* name;
        Bytes bytes;
        std::string kind;
        Value value;
        std::string code, message;
    } cases[] = {
        {"success", StandardMethodCodec::encodeSuccessEnvelope(Value(std::int64_t{9})), "success", Value(9), {}, {}},
        {"success without value", StandardMethodCodec::encodeSuccessEnvelope(Value()), "success", Value(), {}, {}},
        {"error", StandardMethodCodec::encodeErrorEnvelope("-2", "Texture was not found.", Value()), "error", Value(),
         "-2", "Texture was not found."},
        {"error with details", StandardMethodCodec::encodeErrorEnvelope("e", "", Value(ValueList{Value(1)})), "error",
         Value(ValueList{Value(1)}), "e", ""},
        {"not implemented", {}, "notImplemented", Value(), {}, {}},
        {"unknown envelope", {0x07, 0x00}, "error", Value(), StandardMethodCodec::kMalformedReply, ""},
        {"truncated success", {0x00, 0x03, 0x01}, "error", Value(), StandardMethodCodec::kMalformedReply, ""},
        {"error code not a string",
         {0x01, 0x00, 0x00, 0x00},
         "error",
         Value(),
         StandardMethodCodec::kMalformedReply,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = decodeReply(c.bytes);
        EXPECT_EQ(seen.kind, c.kind);
        EXPECT_EQ(seen.value, c.value) << describe(seen.value);
        EXPECT_EQ(seen.code, c.code);
        // For malformed replies the message text is left open, so the empty strings in those cases
        // are not expectations.
        if (c.code != StandardMethodCodec::kMalformedReply) {
            EXPECT_EQ(seen.message, c.message);
        }
    }
}

TEST(StandardMethodCodec, RefusesMalformedCalls)
{
    // A call is a name followed by its arguments. The name alone must fail rather than count as
    // null arguments, which are written out as a value of their own.
    const Bytes name = StandardMessageCodec::encode(Value("m"));
    Bytes noArguments = name;
    Bytes extra = StandardMethodCodec::encodeMethodCall(MethodCall{"m", Value()});
    // The call was complete before this byte, so only the leftover makes it invalid.
    extra.push_back(0x00);
    const Bytes cases[] = {{}, noArguments, extra, StandardMessageCodec::encode(Value(3))};
    for (const auto& bytes : cases)
        EXPECT_THROW(StandardMethodCodec::decodeMethodCall(bytes), CodecError);
}

} // namespace
} // namespace qrw::host
