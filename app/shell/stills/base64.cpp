/*
 * Converts between bytes and base64 text. encode and decode hand a whole text to Qt, while
 * StreamDecoder gathers four characters at a time into 24 bits and then emits up to three bytes.
 * When Qt refuses a text, decode runs it through a StreamDecoder to get an error that names the
 * place. Whoever calls put must call finish after the last character, as only that notices an
 * incomplete group.
 */
#include "base64.h"

#include "app_errors.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace qrw::base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::int8_t kInvalid = -1;

// Maps a byte value to its 6-bit digit, or to kInvalid outside the alphabet: 'A' gives 0 and '/'
// gives 63.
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

std::string encode(std::span<const std::uint8_t> bytes)
{
    // fromRawData does not copy, so the bytes only have to stay valid until toBase64 has built its
    // own text.
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toBase64();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

std::vector<std::uint8_t> decode(std::string_view text)
{
    // Qt also takes text without its padding; a still's never lacks it.
    if (text.size() % 4 != 0) {
        throw FormatError("Invalid base64: length " + std::to_string(text.size()) + " is not a multiple of four");
    }
    const auto result =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        // The streaming decoder names the character and its offset.
        std::vector<std::uint8_t> ignored;
        // A limit of 0 keeps no bytes, so this pass only checks.
        StreamDecoder decoder(ignored, 0);
        for (const char c : text) {
            decoder.put(c);
        }
        // Reached only if the stream decoder accepts what Qt refused; the refusal still has to
        // raise.
        throw FormatError("Invalid base64");
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.decoded.constData());
    return std::vector<std::uint8_t>(bytes, bytes + result.decoded.size());
}

void StreamDecoder::put(char c)
{
    const std::uint64_t at = m_offset++;
    if (m_ended) {
        throw FormatError("Invalid base64: data after the padding at offset " + std::to_string(at));
    }
    if (c == kPad) {
        // Only the last one or two characters of a group may be padding.
        if (m_chars < 2) {
            throw FormatError("Invalid base64: padding at offset " + std::to_string(at));
        }
        ++m_padding;
        // Padding shifts in six zero bits, so the real digits end up where a full group has them.
        m_value <<= 6;
    } else {
        const std::int8_t digit = kDecodeTable[static_cast<unsigned char>(c)];
        // A digit after padding in the same group, as in "QQ=A", is refused too.
        if (digit == kInvalid || m_padding > 0) {
            throw FormatError("Invalid base64: character " + std::to_string(static_cast<unsigned char>(c))
                              + " at offset " + std::to_string(at));
        }
        m_value = (m_value << 6) | static_cast<std::uint32_t>(digit);
    }
    if (++m_chars < 4) {
        return;
    }
    // The highest byte comes first: "TWFu" gives 0x4D616E, so 0x4D, 0x61 and 0x6E are kept. One
    // "=" drops the last byte, two drop the last two.
    keep(static_cast<std::uint8_t>(m_value >> 16));
    if (m_padding < 2) {
        keep(static_cast<std::uint8_t>(m_value >> 8));
    }
    if (m_padding < 1) {
        keep(static_cast<std::uint8_t>(m_value));
    }
    m_ended = m_padding > 0;
    m_value = 0;
    m_chars = 0;
    m_padding = 0;
}

void StreamDecoder::grow()
{
    constexpr std::size_t kFirstCapacity = 4096;
    // With a limit of 10000 the requested capacities are 4096, 8192 and then 10000.
    const std::size_t doubled = std::max(kFirstCapacity, m_out.capacity() * 2);
    m_out.reserve(std::min(m_keepAtMost, doubled));
}

void StreamDecoder::finish() const
{
    if (m_chars != 0) {
        throw FormatError("Invalid base64: length " + std::to_string(m_offset) + " is not a multiple of four");
    }
}

} // namespace qrw::base64
