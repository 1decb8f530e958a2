#include "base64.h"

#include "app_errors.h"

#include <array>

namespace qrw::base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = makeDecodeTable();

} // namespace

std::string encode(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : kPad;
        text += kPad;
    }
    return text;
}

std::vector<std::uint8_t> decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        throw FormatError("Invalid base64: length " + std::to_string(text.size()) + " is not a multiple of four");
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == kPad) {
        padding = text.size() >= 2 && text[text.size() - 2] == kPad ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t dataChars = text.size() - padding;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int chars = 0;
        for (std::size_t j = i; j < i + 4; ++j) {
            if (j >= dataChars) {
                v <<= 6;
                continue;
            }
            const std::int8_t digit = kDecodeTable[static_cast<unsigned char>(text[j])];
            if (digit == kInvalid) {
                throw FormatError("Invalid base64: character " + std::to_string(static_cast<unsigned char>(text[j]))
                                  + " at offset " + std::to_string(j));
            }
            v = (v << 6) | static_cast<std::uint32_t>(digit);
            ++chars;
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (chars >= 3) {
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        if (chars == 4) {
            bytes.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return bytes;
}

} // namespace qrw::base64
