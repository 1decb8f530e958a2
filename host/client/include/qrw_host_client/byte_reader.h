#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace qrw::host {

// A bounds-checked cursor over bytes that are not ours; every overrun raises
// CodecError instead of reading on.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size() - m_offset; }
    std::size_t offset() const { return m_offset; }
    bool atEnd() const { return m_offset == m_bytes.size(); }

    std::uint8_t readByte();
    // Returns the next `count` bytes and moves past them.
    std::span<const std::uint8_t> readBytes(std::size_t count);
    std::uint32_t readLength();

    template <typename T>
    T readFixed()
    {
        const auto bytes = readBytes(sizeof(T));
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

} // namespace qrw::host
