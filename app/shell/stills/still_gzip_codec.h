#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one gzip stream of a still file (RFC 1952, deflate at level 8): the
// same settings for writing, re-writing and reading.
namespace qrw::stillGzipCodec {

inline constexpr int kCompressionLevel = 8;

std::vector<std::uint8_t> compress(std::string_view data);

// Raises FormatError for data that is not one whole gzip stream, or whose
// content would exceed `maxBytes`; decompression stops at that bound.
std::string decompress(const std::vector<std::uint8_t>& data, std::uint64_t maxBytes);

} // namespace qrw::stillGzipCodec
