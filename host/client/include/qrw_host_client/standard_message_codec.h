#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "qrw_host_client/value.h"

namespace qrw::host {

class ByteReader;

// Raised for bytes that are not a well-formed encoding.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The standard message codec: one Value to bytes and back.
//
// Every value is one tag byte followed by its payload. Fixed-width numbers
// are little-endian. A length is an unsigned LEB128 number (7 bits a byte,
// low bits first, high bit set on every byte but the last) of at most five
// bytes and at most 2^32 - 1.
//
//   tag   kind           payload
//   0x00  null           -
//   0x01  false          -
//   0x02  true           -
//   0x03  int32          4 bytes, two's complement
//   0x04  int64          8 bytes, two's complement
//   0x05  double         8 bytes, IEEE 754 binary64
//   0x06  string         length, then that many UTF-8 bytes
//   0x07  byte array     length, then the bytes
//   0x08  int32 array    count, then count x 4 bytes
//   0x09  int64 array    count, then count x 8 bytes
//   0x0A  double array   count, then count x 8 bytes
//   0x0B  list           count, then count values
//   0x0C  map            count, then count pairs of key value, value
//
// An integer value is written as int32 when it fits and as int64 otherwise,
// whatever width it was held in. Decoding checks every length against the
// bytes that are left before it allocates, refuses unknown tags, map keys
// that occur twice and nesting deeper than kMaxDepth, and never reads past
// the input.
class StandardMessageCodec {
public:
    static constexpr int kMaxDepth = 64;

    static std::vector<std::uint8_t> encode(const Value& value);
    // The input must hold exactly one value.
    static Value decode(std::span<const std::uint8_t> bytes);

    static void write(std::vector<std::uint8_t>& out, const Value& value);
    static Value read(ByteReader& reader);
};

} // namespace qrw::host
