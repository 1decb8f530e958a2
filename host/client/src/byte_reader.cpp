/*
 * Steps through a byte buffer for the codecs, with m_offset as the only state that moves. The
 * reads here go through readBytes, whose bounds check turns truncated input into a CodecError.
 */
#include "qrw_host_client/byte_reader.h"

#include <string>

#include "qrw_host_client/standard_message_codec.h"

namespace qrw::host {

std::uint8_t ByteReader::readByte()
{
    return readBytes(1)[0];
}

std::span<const std::uint8_t> ByteReader::readBytes(std::size_t count)
{
    // Compared with what is left, not as offset plus count, so a huge count can't wrap around. A
    // failed read leaves the offset where it was.
    if (count > remaining()) {
        throw CodecError("truncated input: needed " + std::to_string(count) + " bytes at offset "
                         + std::to_string(m_offset) + ", " + std::to_string(remaining()) + " left");
    }
    // A view into the input, not a copy; it is valid only as long as the underlying bytes.
    const auto out = m_bytes.subspan(m_offset, count);
    m_offset += count;
    return out;
}

std::uint32_t ByteReader::readLength()
{
    const std::size_t start = m_offset;
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t byte = readByte();
        // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        value |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0) {
            // Five bytes can carry 35 bits, so the sum is kept in 64 bits and checked before it is
            // narrowed.
            if (value > 0xffffffffull) {
                throw CodecError("length at offset " + std::to_string(start) + " exceeds 2^32 - 1");
            }
            return static_cast<std::uint32_t>(value);
        }
    }
    throw CodecError("length at offset " + std::to_string(start) + " is longer than 5 bytes");
}

} // namespace qrw::host
