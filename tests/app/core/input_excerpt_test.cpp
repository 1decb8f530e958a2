#include "input_excerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace qrw {
namespace {

TEST(InputExcerpt, ShortInputIsWholeAndLongInputIsCutWithItsSize)
{
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    struct Case {
        const char* name;
        std::string input;
        std::size_t limit;
        std::string excerpt;
    };
    const Case cases[] = {
        {"empty", "", 4, ""},
        {"at the limit", "abcd", 4, "abcd"},
        {"one past", "abcde", 4, "abcd\u2026 (5 bytes)"},
        // A cut inside a character moves back to its first byte.
        {"inside a character", "ab" + euro + "x", 4, "ab\u2026 (6 bytes)"},
        {"after a character", "a" + euro + "xy", 4, "a" + euro + "\u2026 (6 bytes)"},
        // Bytes that are no UTF-8 are cut where they fall, never to nothing.
        {"no UTF-8", std::string(10, '\x80'), 4, std::string(1, '\x80') + "\u2026 (10 bytes)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inputExcerpt(c.input, c.limit), c.excerpt) << c.name;
    }
    const std::string tenMegabytes(10u << 20, 'x');
    const std::string excerpt = inputExcerpt(tenMegabytes);
    EXPECT_EQ(excerpt, std::string(kExcerptBytes, 'x') + "\u2026 (10485760 bytes)");
}

} // namespace
} // namespace qrw
