/*
 * Turns Value trees into tagged bytes and back. A value is one tag byte followed by its content: a
 * fixed-size number, a length with raw data, or a count with nested values. Writing visits the
 * variant and appends to a caller's vector, so several values can share one buffer; reading
 * recurses through readValue over a shared ByteReader. Input is treated as untrusted claims:
 * counts, nesting and repeated keys are checked, and a violation throws CodecError with its
 * offset.
 */
#include "qrw_host_client/standard_message_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "qrw_host_client/byte_reader.h"

namespace qrw::host {
namespace {

// writeFixed and the array functions copy numbers with memcpy, so the byte order in memory is the
// one on the wire.
static_assert(std::endian::native == std::endian::little, "the codec writes host-order little-endian numbers");

// First byte of an encoded value. Null and the two booleans consist of the tag alone, so one byte
// is the smallest size a value can have.
enum Tag : std::uint8_t {
    kNull = 0x00,
    kFalse = 0x01,
    kTrue = 0x02,
    kInt32 = 0x03,
    kInt64 = 0x04,
    kDouble = 0x05,
    kString = 0x06,
    kBytes = 0x07,
    kInt32Array = 0x08,
    kInt64Array = 0x09,
    kDoubleArray = 0x0A,
    kList = 0x0B,
    kMap = 0x0C,
};

// Appends the bytes of the number as they are, with no padding; memcpy is used because the
// position in the buffer may be unaligned for T.
template <typename T>
void writeFixed(std::vector<std::uint8_t>& out, T value)
{
    const auto at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void writeLength(std::vector<std::uint8_t>& out, std::size_t length)
{
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw CodecError("length " + std::to_string(length) + " exceeds 2^32 - 1");
    }
    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02. The loop body runs at least once, so length 0 still takes one byte.
    // ByteReader::readLength is the counterpart.
    do {
        std::uint8_t byte = length & 0x7f;
        length >>= 7;
        if (length)
            byte |= 0x80;
        out.push_back(byte);
    } while (length);
}

void writeInteger(std::vector<std::uint8_t>& out, std::int64_t v)
{
    // The width follows the number, not the type it was stored with: a 64-bit 7 goes out as kInt32
    // in five bytes. Since Value compares integers across widths, the decoded value is still equal
    // to the original.
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        out.push_back(kInt32);
        writeFixed(out, static_cast<std::int32_t>(v));
    } else {
        out.push_back(kInt64);
        writeFixed(out, v);
    }
}

// Writes tag, item count and then the items as one block. The length counts items, not bytes:
// three doubles give length 3 and 24 bytes of data.
template <typename T>
void writeArray(std::vector<std::uint8_t>& out, Tag tag, const std::vector<T>& items)
{
    out.push_back(tag);
    writeLength(out, items.size());
    const auto at = out.size();
    out.resize(at + items.size() * sizeof(T));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!items.empty())
        std::memcpy(out.data() + at, items.data(), items.size() * sizeof(T));
}

// Reads what writeArray wrote after the tag, which readValue has already consumed.
template <typename T>
std::vector<T> readArray(ByteReader& reader)
{
    const std::uint32_t count = reader.readLength();
    // Checked by division before anything is allocated: with 20 bytes left, at most 20 / 8 = 2
    // 64-bit items can be claimed. It also keeps the multiplication below from overflowing.
    if (count > reader.remaining() / sizeof(T)) {
        throw CodecError("array of " + std::to_string(count) + " items of " + std::to_string(sizeof(T))
                         + " bytes at offset " + std::to_string(reader.offset()) + ", only "
                         + std::to_string(reader.remaining()) + " bytes left");
    }
    const auto bytes = reader.readBytes(count * sizeof(T));
    // Copied into a new vector because the input bytes need not be aligned for T.
    std::vector<T> items(count);
    if (count)
        std::memcpy(items.data(), bytes.data(), bytes.size());
    return items;
}

// Upper limit for what a list reserves up front; longer lists grow as their items are actually
// decoded.
constexpr std::uint32_t kReservedItems = 64;

// Every element takes at least one byte; this caps what a count may claim.
void checkCount(const ByteReader& reader, std::uint64_t count, std::uint64_t bytesPerItem)
{
    if (count > reader.remaining() / bytesPerItem) {
        throw CodecError("container of " + std::to_string(count) + " items at offset " + std::to_string(reader.offset())
                         + ", only " + std::to_string(reader.remaining()) + " bytes left");
    }
}

Value readValue(ByteReader& reader, int depth)
{
    // The outermost value has depth 0 and a container reads its items one level deeper, so a value
    // at depth kMaxDepth is still accepted. The limit bounds the recursion, which would otherwise
    // let a run of nested lists exhaust the stack.
    if (depth > StandardMessageCodec::kMaxDepth) {
        throw CodecError("nesting deeper than " + std::to_string(StandardMessageCodec::kMaxDepth) + " at offset "
                         + std::to_string(reader.offset()));
    }
    // Remembered before the tag is read, so the error for an unknown tag points at the tag itself.
    const std::size_t at = reader.offset();
    const std::uint8_t tag = reader.readByte();
    switch (tag) {
    case kNull:
        return Value();
    case kFalse:
        return Value(false);
    case kTrue:
        return Value(true);
    case kInt32:
        return Value(reader.readFixed<std::int32_t>());
    case kInt64:
        return Value(reader.readFixed<std::int64_t>());
    case kDouble:
        return Value(reader.readFixed<double>());
    case kString: {
        const auto bytes = reader.readBytes(reader.readLength());
        // The bytes are taken as they are; whether they form valid UTF-8 is not checked.
        return Value(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case kBytes: {
        const auto bytes = reader.readBytes(reader.readLength());
        return Value(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    case kInt32Array:
        return Value(readArray<std::int32_t>(reader));
    case kInt64Array:
        return Value(readArray<std::int64_t>(reader));
    case kDoubleArray:
        return Value(readArray<double>(reader));
    case kList: {
        const std::uint32_t count = reader.readLength();
        // Rejects an impossible count before the loop: a list claiming 1000 items with 10 bytes
        // left fails here.
        checkCount(reader, count, 1);
        ValueList items;
        // Grown as items arrive: a count is only a claim, and nested lists
        // that each reserved the whole rest would turn a few kilobytes of
        // input into many megabytes.
        items.reserve(std::min<std::uint32_t>(count, kReservedItems));
        for (std::uint32_t i = 0; i < count; ++i)
            items.push_back(readValue(reader, depth + 1));
        return Value(std::move(items));
    }
    case kMap: {
        const std::uint32_t count = reader.readLength();
        // An entry is two values and so at least two bytes: 5 bytes left allow at most 2 entries.
        checkCount(reader, count, 2);
        ValueMap items;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t keyAt = reader.offset();
            // Key and item are read in separate statements because the order of function arguments
            // is unspecified, and the key comes first in the input.
            Value key = readValue(reader, depth + 1);
            Value item = readValue(reader, depth + 1);
            // Keys are the same when ValueLess says so, which means a 32-bit 5 and a 64-bit 5 in
            // one map count as a repeat.
            if (!items.emplace(std::move(key), std::move(item)).second) {
                throw CodecError("map key at offset " + std::to_string(keyAt) + " occurs twice");
            }
        }
        return Value(std::move(items));
    }
    default:
        throw CodecError("unknown tag " + std::to_string(tag) + " at offset " + std::to_string(at));
    }
}

} // namespace

void StandardMessageCodec::write(std::vector<std::uint8_t>& out, const Value& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.push_back(kNull);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.push_back(v ? kTrue : kFalse);
            } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
                writeInteger(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.push_back(kDouble);
                writeFixed(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.push_back(kString);
                writeLength(out, v.size());
                out.insert(out.end(), v.begin(), v.end());
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                writeArray(out, kBytes, v);
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                writeArray(out, kInt32Array, v);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                writeArray(out, kInt64Array, v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                writeArray(out, kDoubleArray, v);
            } else if constexpr (std::is_same_v<T, ValueList>) {
                out.push_back(kList);
                writeLength(out, v.size());
                for (const auto& item : v)
                    write(out, item);
            } else if constexpr (std::is_same_v<T, ValueMap>) {
                out.push_back(kMap);
                writeLength(out, v.size());
                // Entries go out in ValueLess order, so equal maps give the same bytes no matter
                // in which order they were filled.
                for (const auto& [key, item] : v) {
                    write(out, key);
                    write(out, item);
                }
            }
        },
        value.storage());
}

Value StandardMessageCodec::read(ByteReader& reader)
{
    // Reads one value and leaves the reader right behind it, which lets the method codec read
    // several in a row.
    return readValue(reader, 0);
}

std::vector<std::uint8_t> StandardMessageCodec::encode(const Value& value)
{
    std::vector<std::uint8_t> out;
    write(out, value);
    return out;
}

Value StandardMessageCodec::decode(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    Value value = read(reader);
    // A lone value must use up the whole input; read alone would leave extra bytes unnoticed.
    if (!reader.atEnd()) {
        throw CodecError(std::to_string(reader.remaining()) + " bytes left after the value at offset "
                         + std::to_string(reader.offset()));
    }
    return value;
}

} // namespace qrw::host
