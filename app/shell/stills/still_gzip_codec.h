#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one gzip stream of a still file (RFC 1952, deflate at level 8): the
// same settings for writing, re-writing and reading.
namespace qrw::stillGzipCodec {

inline constexpr int kCompressionLevel = 8;

std::vector<std::uint8_t> compress(std::string_view data);

// The same compression fed a piece at a time, so a writer never holds the
// whole text: only the compressed output grows.
class Compressor {
public:
    Compressor();
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    void put(std::string_view text);
    // Ends the stream and gives all of it; the compressor is spent.
    std::vector<std::uint8_t> finish();

private:
    struct Stream;
    void run(std::string_view text, int flush);

    std::unique_ptr<Stream> m_stream;
    std::vector<std::uint8_t> m_out;
};

// Raises FormatError for data that is not one whole gzip stream, or whose
// content would exceed `maxBytes`; decompression stops at that bound.
std::string decompress(const std::vector<std::uint8_t>& data, std::uint64_t maxBytes);

} // namespace qrw::stillGzipCodec
