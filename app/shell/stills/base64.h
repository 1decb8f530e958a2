#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 of RFC 4648 with the standard alphabet, "=" padding and no line breaks.
namespace qrw::base64 {

std::string encode(std::span<const std::uint8_t> bytes);

// Raises FormatError for a character outside the alphabet, a length that is
// not a multiple of four, or padding anywhere but at the end.
std::vector<std::uint8_t> decode(std::string_view text);

// The same decoding a character at a time, appending to `out`, for text
// that is never held whole. Bytes past `keepAtMost` in `out` are checked
// but not kept, and `out` never grows past `keepAtMost`, so a reader can
// bound its memory.
class StreamDecoder {
public:
    explicit StreamDecoder(std::vector<std::uint8_t>& out, std::size_t keepAtMost = SIZE_MAX)
        : m_out(out), m_keepAtMost(keepAtMost)
    {}
    void put(char c);
    // Raises FormatError when the text ended inside a group of four.
    void finish() const;
    // Bytes the text decoded to, kept or not.
    std::uint64_t decoded() const { return m_decoded; }

private:
    void keep(std::uint8_t byte)
    {
        ++m_decoded;
        if (m_out.size() < m_keepAtMost) {
            if (m_out.size() == m_out.capacity()) {
                grow();
            }
            m_out.push_back(byte);
        }
    }
    void grow();

    std::vector<std::uint8_t>& m_out;
    std::size_t m_keepAtMost;
    std::uint32_t m_value = 0;
    int m_chars = 0;   // characters of the current group
    int m_padding = 0; // "=" in the current group
    bool m_ended = false;
    std::uint64_t m_offset = 0;
    std::uint64_t m_decoded = 0;
};

} // namespace qrw::base64
