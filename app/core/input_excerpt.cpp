#include "input_excerpt.h"

namespace qrw {

std::string inputExcerpt(std::string_view input, std::size_t limit)
{
    if (input.size() <= limit) {
        return std::string(input);
    }
    constexpr std::size_t kLongestSequenceTail = 3;
    std::size_t end = limit;
    // Back to the first byte of a UTF-8 sequence, so the cut splits none;
    // bytes that are no UTF-8 are cut where they fall.
    for (std::size_t back = 0;
         back < kLongestSequenceTail && end > 0 && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80; ++back) {
        --end;
    }
    return std::string(input.substr(0, end)) + "\u2026 (" + std::to_string(input.size()) + " bytes)";
}

} // namespace qrw
