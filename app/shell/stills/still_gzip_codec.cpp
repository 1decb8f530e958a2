/*
 * Compresses and decompresses a still's text with zlib through a 64 KiB buffer, with the same gzip
 * window setting in both directions. compress() is a Compressor fed once; a Compressor gathers
 * output in m_out across put() calls until finish() moves it out, after which it must not be fed
 * again. decompress() works apart from it and accepts one complete stream within a byte bound.
 */
#include "still_gzip_codec.h"

#include "app_errors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace qrw::stillGzipCodec {

namespace {

// 15 selects zlib's largest window, 32 KiB; adding 16 selects the gzip wrapper rather than the
// zlib one.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunk = 1 << 16;

// zlib counts in uInt; larger inputs go in slices.
constexpr std::size_t kMaxSlice = std::numeric_limits<uInt>::max() / 2;

struct InflateEnd {
    void operator()(z_stream* s) const { inflateEnd(s); }
};

} // namespace

std::vector<std::uint8_t> compress(std::string_view data)
{
    Compressor compressor;
    compressor.put(data);
    return compressor.finish();
}

struct Compressor::Stream {
    z_stream z{};
};

Compressor::Compressor() : m_stream(std::make_unique<Stream>())
{
    if (deflateInit2(&m_stream->z, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        // The destructor does not run after this throw; a failed deflateInit2 leaves nothing for
        // deflateEnd to free.
        throw std::runtime_error("Could not start gzip compression");
    }
}

Compressor::~Compressor()
{
    deflateEnd(&m_stream->z);
}

void Compressor::put(std::string_view text)
{
    run(text, Z_NO_FLUSH);
}

std::vector<std::uint8_t> Compressor::finish()
{
    run({}, Z_FINISH);
    return std::move(m_out);
}

void Compressor::run(std::string_view text, int flush)
{
    z_stream& stream = m_stream->z;
    std::array<std::uint8_t, kChunk> buffer{};
    std::size_t offset = 0;
    for (;;) {
        const std::size_t slice = std::min(kMaxSlice, text.size() - offset);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + offset));
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        // The flush mode goes with the last slice; finishing earlier would end the stream
        // mid-text. finish() passes empty text, which still makes one pass with Z_FINISH.
        const int step = offset == text.size() ? flush : Z_NO_FLUSH;
        int status = Z_OK;
        // A full buffer may mean more output is waiting, so deflate runs again until it leaves
        // room. With nothing to do it returns Z_BUF_ERROR, which is harmless here.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, step);
            if (status == Z_STREAM_ERROR) {
                throw std::runtime_error("gzip compression failed");
            }
            m_out.insert(m_out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        if (offset == text.size()) {
            return;
        }
    }
}

std::string decompress(const std::vector<std::uint8_t>& data, std::uint64_t maxBytes)
{
    if (data.empty()) {
        throw FormatError("Not gzip data: the input is empty");
    }
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        throw std::runtime_error("Could not start gzip decompression");
    }
    const std::unique_ptr<z_stream, InflateEnd> guard(&stream);
    std::string out;
    std::array<char, kChunk> buffer{};
    std::size_t offset = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            // The gzip trailer follows the last output, so input that ends before Z_STREAM_END was
            // cut short.
            if (offset == data.size()) {
                throw FormatError("Not gzip data: the stream is truncated");
            }
            const std::size_t slice = std::min(kMaxSlice, data.size() - offset);
            stream.next_in = const_cast<Bytef*>(data.data() + offset);
            stream.avail_in = static_cast<uInt>(slice);
            offset += slice;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            throw FormatError(std::string("Not gzip data: ") + (stream.msg != nullptr ? stream.msg : "inflate failed"));
        }
        const std::size_t produced = buffer.size() - stream.avail_out;
        // Checked before appending, so out stays within maxBytes: with a bound of 100,000 a second
        // full chunk would make 131,072 and is refused.
        if (out.size() + produced > maxBytes) {
            throw FormatError("Still file content exceeds " + std::to_string(maxBytes) + " bytes");
        }
        out.append(buffer.data(), produced);
        if (status == Z_BUF_ERROR && stream.avail_in != 0 && produced == 0) {
            throw FormatError("Not gzip data: no progress");
        }
    }
    // Leftovers may sit in the current slice or in later ones; a second gzip member counts as
    // trailing data too.
    if (stream.avail_in != 0 || offset != data.size()) {
        throw FormatError("Not gzip data: data after the gzip stream");
    }
    return out;
}

} // namespace qrw::stillGzipCodec
