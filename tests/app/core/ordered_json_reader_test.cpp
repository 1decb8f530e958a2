/*
 * Compares parseOrderedJson with the JSON library's own parser, then tests what it adds, a bound
 * on nesting. Both helpers turn a value or an error into one string, so a single comparison covers
 * good and bad input, error text included. The last test checks member order on a large object.
 */
#include "ordered_json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace qrw {
namespace {

using Json = nlohmann::ordered_json;

// What the library's own parser gives: the value, or the error's type and text.
std::string libraryResult(const std::string& text)
{
    try {
        return Json::parse(text).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::string("error ") + e.what();
    }
}

// The error text has the same form as in libraryResult; a difference there would make the
// comparison fail for bad input.
std::string readerResult(const std::string& text, std::size_t maxDepth = kMaxJsonDepth)
{
    try {
        return parseOrderedJson(text, maxDepth).dump();
    } catch (const nlohmann::json::exception& e) {
        return std::string("error ") + e.what();
    }
}

TEST(OrderedJsonReader, GivesWhatTheLibrarysParserGives)
{
    const char* cases[] = {
        R"({"b": 1, "a": [true, null, -2, 18446744073709551615, 0.5, "x"], "c": {"z": {}, "y": []}})",
        // A repeated key keeps its first place and takes its last value.
        R"({"k": 1, "j": 2, "k": {"n": 3}, "j": [4]})",
        R"([{"a": 1, "a": 2}, {"a": 3}])",
        R"("text \u00fc")",
        "12",
        "",
        "{\"a\": }",
        "[1, 2] 3",
        "[1e400]",
        "{\"a\": 1,}",
        "[NaN]",
        "// no comments\n{}",
    };
    for (const char* text : cases) {
        EXPECT_EQ(readerResult(text), libraryResult(text)) << text;
    }
}

TEST(OrderedJsonReader, RefusesNestingDeeperThanItsBoundAndSaysWhere)
{
    const std::size_t bound = 4;
    EXPECT_EQ(readerResult(R"({"a": [[[1]]]})", bound), R"({"a":[[[1]]]})");
    // The object is level 1, so with a bound of 4 the fourth bracket after "b" is one level too
    // deep, and it is byte 23 counted from 1. The brackets inside the string must not count.
    const std::string deep = R"({"a": "[[[[", "b": [[[[1]]]]})";
    const std::string error = readerResult(deep, bound);
    EXPECT_EQ(error.rfind("error [json.exception.parse_error.101] parse error at byte 23: ", 0), 0u) << error;

    // The update answer's worst case: 64 KiB of "[", then its closing brackets.
    const std::string body = std::string(32768, '[') + std::string(32768, ']');
    EXPECT_THROW((void)parseOrderedJson(body, kMaxJsonDepth), nlohmann::json::parse_error);
    // Nesting of exactly the bound is still accepted.
    const std::string limit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_EQ(parseOrderedJson(limit, kMaxJsonDepth).dump(), limit);
}

TEST(OrderedJsonReader, KeepsTheOrderOfManyMembers)
{
    // The keys run downwards, so sorting them would be noticed. With 80,000 members, searching all
    // earlier keys on each insert would cost about 3.2 billion comparisons.
    std::string text = "{";
    for (int i = 79'999; i >= 0; --i) {
        text += "\"" + std::to_string(i) + "\":" + std::to_string(i) + (i > 0 ? "," : "}");
    }
    const Json value = parseOrderedJson(text, kMaxJsonDepth);
    ASSERT_EQ(value.size(), 80'000u);
    int expected = 79'999;
    for (const auto& [key, member] : value.items()) {
        ASSERT_EQ(key, std::to_string(expected));
        ASSERT_EQ(member.get<int>(), expected);
        --expected;
    }
}

} // namespace
} // namespace qrw
