/*
 * Pins down how JSON text becomes a color table and how a single stop is written as text. The test
 * tables feed raw text to readColormap and check the outcome, the sorted stops and the collected
 * error lines together, because a bad member costs only itself while a bad document leaves no
 * stops at all. Input that is not valid UTF-8 takes a different path and is thrown as FormatError
 * instead of being returned as an outcome.
 */
#include "app_errors.h"
#include "colormap_reader.h"
#include "false_color_presets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrw {
namespace {

using Outcome = ColormapRead::Outcome;

// These texts are compared whole, so any change to the reader's wording must be repeated here.
const std::string kNotAList = "Could not parse JSON (Color value is not a List)";
const std::string kNotNumbers = "Could not parse JSON (Color values are not numbers)";
const std::string kMismatch = "Could not parse JSON (JSON structure mismatch)";

// Channels are on the 0 to 1 scale the reader produces, so an alpha of 1.0 here matches 255 in the
// JSON.
ColormapStop opaque(double level, double red, double green, double blue)
{
    return {level, {red, green, blue, 1.0}};
}

// Channel numbers are cut toward zero, clamped to the signed 64-bit range, reduced to their low 8
// bits and divided by 255. So 256 gives 0, -1 and 511 give 255 and thus 1, and 1e19 clamps to the
// maximum, whose low byte is 255. A wrong list length or an unusable key drops the member
// silently, while a wrong value type adds one error line per member; in both cases the outcome
// stays parsed.
TEST(ColormapReader, MembersBecomeSortedStopsAndBadOnesAreDroppedOneByOne)
{
    const struct {
        const char* name;
        std::string text;
        Outcome outcome;
        // Expected stops stand in ascending level order, whatever the order of the keys in the
        // text.
        Colormap stops;
        std::vector<std::string> errors;
    } cases[] = {
        {"two stops",
         R"({"0": [255, 0, 0, 255], "50": [0, 255, 0, 255]})",
         Outcome::parsed,
         {opaque(0, 1, 0, 0), opaque(50, 0, 1, 0)},
         {}},
        {"wrong length and a key that is no number, silently",
         R"({"100": [1, 2, 3], "high": [1, 2, 3, 4]})",
         Outcome::parsed,
         {},
         {}},
        {"a text value",
         R"({"10": "red", "20": [0, 0, 255, 255]})",
         Outcome::parsed,
         {opaque(20, 0, 0, 1)},
         {kNotAList}},
        {"a text in the list",
         R"({"10": [1, "x", 3, 4], "20": [0, 0, 255, 255]})",
         Outcome::parsed,
         {opaque(20, 0, 0, 1)},
         {kNotNumbers}},
        {"low 8 bits", R"({"5": [256, -1, 511, 255]})", Outcome::parsed, {opaque(5, 0, 1, 1)}, {}},
        {"truncated toward zero",
         R"({"5": [255.9, -0.5, 1.5, 255]})",
         Outcome::parsed,
         {opaque(5, 1, 0, 1.0 / 255)},
         {}},
        {"descending keys",
         R"({"90": [0, 0, 0, 255], "10": [255, 255, 255, 255]})",
         Outcome::parsed,
         {opaque(10, 1, 1, 1), opaque(90, 0, 0, 0)},
         {}},
        {"decimal, signed and spaced keys",
         R"({" 99.5 ": [0, 0, 0, 0], "-9": [0, 0, 0, 0], "+1e1": [0, 0, 0, 0]})",
         Outcome::parsed,
         {{-9, {}}, {10, {}}, {99.5, {}}},
         {}},
        {"keys that are no finite level",
         R"({"NaN": [1, 1, 1, 1], "inf": [1, 1, 1, 1], "-Infinity": [1, 1, 1, 1],
           "1e300": [1, 1, 1, 1], "1e400": [1, 1, 1, 1], "0x10": [1, 1, 1, 1], "": [1, 1, 1, 1]})",
         Outcome::parsed,
         {},
         {}},
        {"channels outside the 64-bit range saturate, then keep their low 8 bits",
         R"({"1": [1e19, -1e19, 9223372036854775808, 1e300], "2": [18446744073709551615, -9.3e18, 0, 255],
           "3": [9223372036854775807, -9223372036854775808, 0, 255]})",
         Outcome::parsed,
         {{1, {1, 0, 1, 1}}, {2, {1, 0, 0, 1}}, {3, {1, 0, 0, 1}}},
         {}},
        {"channels that are no numbers",
         R"({"4": ["inf", 0, 0, 0], "5": [true, 0, 0, 0], "6": [null, 0, 0, 0]})",
         Outcome::parsed,
         {},
         {kNotNumbers, kNotNumbers, kNotNumbers}},
        {"an empty object", "{}", Outcome::parsed, {}, {}},
        {"a top-level list", "[1, 2]", Outcome::structureMismatch, {}, {kMismatch}},
        {"a top-level number", "12", Outcome::structureMismatch, {}, {kMismatch}},
    };
    for (const auto& c : cases) {
        const ColormapRead read = readColormap(c.text);
        EXPECT_EQ(read.outcome, c.outcome) << c.name;
        EXPECT_EQ(read.errors, c.errors) << c.name;
        // The sizes must agree before the loop below indexes both lists, hence ASSERT and not
        // EXPECT.
        ASSERT_EQ(read.stops.size(), c.stops.size()) << c.name;
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_EQ(read.stops[i].level, c.stops[i].level) << c.name << " stop " << i;
            // Channels come from a division by 255, so they are compared with a tolerance; levels
            // must match exactly.
            EXPECT_NEAR(read.stops[i].color.red, c.stops[i].color.red, 1e-12) << c.name << " stop " << i;
            EXPECT_NEAR(read.stops[i].color.green, c.stops[i].color.green, 1e-12) << c.name << " stop " << i;
            EXPECT_NEAR(read.stops[i].color.blue, c.stops[i].color.blue, 1e-12) << c.name << " stop " << i;
            EXPECT_NEAR(read.stops[i].color.alpha, c.stops[i].color.alpha, 1e-12) << c.name << " stop " << i;
        }
    }
}

// The error line quotes the whole input and the character where reading failed.
TEST(ColormapReader, TextThatIsNoJsonSaysWhereItFailed)
{
    const struct {
        std::string text;
        // The position counts from zero: in {"a": } the closing brace is character 6. Empty input
        // reports 0.
        std::string causedBy;
    } cases[] = {
        {R"({"a": })", "\ncaused by input '{\"a\": }' at character '6'"},
        {"", "\ncaused by input '' at character '0'"},
        // Characters, not bytes: "ü" is two bytes.
        {"{\"\xc3\xbc\": x}", "\ncaused by input '{\"\xc3\xbc\": x}' at character '6'"},
        {R"({"1": [NaN, 0, 0, 0]})", "\ncaused by input '{\"1\": [NaN, 0, 0, 0]}' at character '7'"},
        // Past a double: the number that overflowed.
        {R"({"1": [1e400, 0, 0, 0]})", "\ncaused by input '{\"1\": [1e400, 0, 0, 0]}' at character '7'"},
    };
    for (const auto& c : cases) {
        const ColormapRead read = readColormap(c.text);
        EXPECT_EQ(read.outcome, Outcome::invalidJson) << c.text;
        EXPECT_TRUE(read.stops.empty()) << c.text;
        ASSERT_EQ(read.errors.size(), 1u) << c.text;
        const std::string& line = read.errors.front();
        // A search backwards from position 0 can match only at the start, so this is a prefix
        // check. The parser's own wording between this prefix and the ending is left open.
        EXPECT_EQ(line.rfind("Could not parse JSON (JSON invalid format):\n", 0), 0u) << line;
        EXPECT_THAT(line, ::testing::EndsWith(c.causedBy)) << c.text;
        // The JSON library starts its exception texts with this tag, which must not reach the
        // error line.
        EXPECT_EQ(line.find("[json.exception"), std::string::npos) << line;
    }
}

TEST(ColormapReader, BytesThatAreNoUtf8AreRefused)
{
    // Three kinds of bad bytes: 0xff, which occurs nowhere in UTF-8, an overlong two-byte form,
    // and an encoded surrogate. The first sits in a key whose document is otherwise well formed,
    // so the bytes alone cause the refusal.
    for (const std::string& bytes : {std::string("{\"1\": [1, 2, 3, 4], \"\xff\": [1, 2, 3, 4]}"),
                                     std::string("\xc0\xaf{}"), std::string("{\"\xed\xa0\x80\": 1}")}) {
        EXPECT_THROW((void)readColormap(bytes), FormatError) << bytes;
    }
}

TEST(ColormapStop, TextFormHasTheShortestNumbers)
{
    // Whole numbers keep one decimal, as in 100.0, and others get only the digits needed to read
    // the same double back: 43 / 255 prints as 0.16862745098039217.
    EXPECT_EQ(colormapStopText({100, {1, 0, 0, 1}}), "IRE >= 100.0: R1.0 G0.0 B0.0 A1.0");
    EXPECT_EQ(colormapStopText({99.5, {0.5, 0.25, 0, 0}}), "IRE >= 99.5: R0.5 G0.25 B0.0 A0.0");
    EXPECT_EQ(colormapStopText(defaultColormap().front()),
              "IRE >= -9.0: R0.16862745098039217 G0.054901960784313725 B0.16862745098039217 A1.0");
}

} // namespace
} // namespace qrw
