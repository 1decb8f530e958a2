/*
 * Pins the text rules behind the colour filter fields and the order of the presets. The edit rules
 * run on each text while it is being typed and give back what to show and select. The enter and
 * tab functions turn a finished text into a number, and shownText() turns a stored number back
 * into text. Both directions are also run under a locale with a decimal comma, because number
 * parsing and printing in C depend on it.
 */
#include "color_filter_fields.h"
#include "color_filter_presets.h"

#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qrw {
namespace {

namespace fields = colorFilterFields;

// For a refused text only accepted is compared; the remaining members are placeholders.
struct EditCase {
    const char* typed;
    bool accepted;
    const char* shown;
    int selectionStart;
    int selectionLength;
};

// Runs one rule over a table. which names the rule in failure messages, since several tables share
// this function.
void expectEdits(fields::Edit (*rule)(const QString&), const char* which, std::initializer_list<EditCase> cases)
{
    for (const EditCase& c : cases) {
        const fields::Edit edit = rule(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.accepted, c.accepted) << which << " \"" << c.typed << "\"";
        if (c.accepted) {
            EXPECT_EQ(edit.text.toStdString(), c.shown) << which << " \"" << c.typed << "\"";
            EXPECT_EQ(edit.selectionStart, c.selectionStart) << which << " \"" << c.typed << "\"";
            EXPECT_EQ(edit.selectionLength, c.selectionLength) << which << " \"" << c.typed << "\"";
        }
    }
}

TEST(ColorFilterFields, OffsetsAreWholeNumbersClampedToAByte)
{
    // Out of range is clamped, so 300 becomes 255 with the cursor after the third digit, but a
    // number too long to be read is refused. An empty field turns into a selected "0" (start 0,
    // length 1), so the next key replaces it.
    expectEdits(&fields::offsetEdit, "offset",
                {{"300", true, "255", 3, 0},
                 {"-5", true, "0", 1, 0},
                 {"007", true, "7", 1, 0},
                 {"128", true, "128", 3, 0},
                 {"", true, "0", 0, 1},
                 {"99999999999999999999", false, "", 0, 0},
                 {"1.5", false, "", 0, 0},
                 {"-", false, "", 0, 0},
                 {"abc", false, "", 0, 0},
                 {" 7", false, "", 0, 0},
                 {"+-3", false, "", 0, 0}});
}

TEST(ColorFilterFields, FactorsAreFiniteDecimalsKeptAsTyped)
{
    // Unfinished input has to be accepted, or "-1.5" could not be typed one key at a time: "-" and
    // "-1." both pass. 1e999 is refused because it is beyond the range of a double.
    expectEdits(&fields::factorEdit, "factor",
                {{"", true, "0", 0, 1},
                 {".", true, "0.", 2, 0},
                 {"-", true, "-", 1, 0},
                 {"-1.", true, "-1.", 3, 0},
                 {"0.2126", true, "0.2126", 6, 0},
                 {"1e2", true, "1e2", 3, 0},
                 {"abc", false, "", 0, 0},
                 {"1,5", false, "", 0, 0},
                 {"inf", false, "", 0, 0},
                 {"nan", false, "", 0, 0},
                 {"1e999", false, "", 0, 0},
                 {"--1", false, "", 0, 0}});
}

TEST(ColorFilterFields, UnderADecimalCommaLocaleTheCommaIsThePoint)
{
    const test::DecimalCommaNumbers comma;
    ASSERT_TRUE(comma.active()) << test::kDecimalCommaLocale << " is missing (LOCPATH)";
    EXPECT_EQ(fields::userDecimalSeparator(), ",");
    // Typed key by key, "0,5" is "0", then "0," and then "0.5"; never "05".
    expectEdits(&fields::factorEdit, "factor under de_DE",
                {{"0,", true, "0.", 2, 0},
                 {"0.,", false, "", 0, 0},
                 {"0,5", true, "0.5", 3, 0},
                 {",", true, "0.", 2, 0},
                 {"-1,25", true, "-1.25", 5, 0},
                 {"0.5", true, "0.5", 3, 0},
                 {"1,5,", false, "", 0, 0}});
    // The rule's output already has a point, so the comma typed as "0,5" is stored as 0.5.
    EXPECT_EQ(fields::enterValue(0, fields::factorEdit("0,5").text), 0.5);
    // Offsets are whole numbers under every locale.
    expectEdits(&fields::offsetEdit, "offset under de_DE", {{"1,5", false, "", 0, 0}});
}

TEST(ColorFilterFields, CommittedValuesAndShownTexts)
{
    // A locale with a decimal comma changes nothing.
    const std::string found = std::setlocale(LC_NUMERIC, nullptr);
    {
        const test::DecimalCommaNumbers comma;
        ASSERT_TRUE(comma.active()) << test::kDecimalCommaLocale << " is missing (LOCPATH)";
        EXPECT_EQ(fields::parseDecimal("0.25"), 0.25);
        // Only the edit rule translates the comma; the parser itself accepts a point alone,
        // whatever the locale.
        EXPECT_EQ(fields::parseDecimal("0,25"), std::nullopt);
        EXPECT_EQ(fields::shownText(0, 0.2126), "0.213");
    }
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), found) << "the locale found is back";

    EXPECT_EQ(fields::enterValue(4, "255"), 255.0);
    // The first argument is the field index: index 4 is an offset and index 0 a factor, so the
    // same text can be valid for one and refused for the other.
    EXPECT_EQ(fields::enterValue(4, "1.5"), std::nullopt) << "an offset takes whole numbers";
    EXPECT_EQ(fields::enterValue(0, "-"), std::nullopt);
    EXPECT_EQ(fields::enterValue(0, "0.213"), 0.213);
    EXPECT_EQ(fields::tabValue(" 3 "), 3.0);
    EXPECT_EQ(fields::tabValue("0.213"), 0.213);
    EXPECT_EQ(fields::tabValue("x"), std::nullopt);

    EXPECT_EQ(fields::shownText(0, 0.2126), "0.213");
    EXPECT_EQ(fields::shownText(0, 1), "1.000");
    EXPECT_EQ(fields::shownText(0, -1), "-1.000");
    EXPECT_EQ(fields::shownText(4, 255.0), "255");
    // Offsets are cut, not rounded: 254.9 shows as 254.
    EXPECT_EQ(fields::shownText(9, 254.9), "254");

    // The 20 fields form a ring: one step past 19 gives 0, and one step back from 0 gives 19.
    EXPECT_EQ(fields::stepTarget(19, 1), 0);
    EXPECT_EQ(fields::stepTarget(0, -1), 19);
    EXPECT_EQ(fields::stepTarget(7, 1), 8);
}

TEST(ColorFilterPresets, SixteenFromNoneToTenTimes)
{
    const auto& presets = colorFilterPresets();
    ASSERT_EQ(presets.size(), 16u);
    EXPECT_EQ(presets.front().name, "None");
    EXPECT_EQ(presets.front().matrix, AppSettings{}.colorFilter);
    // Presets are chosen by position, so moving an entry would change what an index selects.
    EXPECT_EQ(presets[10].name, "Alpha to Green");
    EXPECT_EQ(presets[10].matrix[8], -1.0);
    EXPECT_EQ(presets[10].matrix[9], 255.0);
    EXPECT_EQ(presets[11].name, "Monochrome/GrayScale");
    EXPECT_EQ(presets[12].matrix[0], 0.393);
    EXPECT_EQ(presets.back().name, "10x");
}

} // namespace
} // namespace qrw
