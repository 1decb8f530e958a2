/*
 * Checks two ways of writing a double as text: fixedText with a given number of decimals, and
 * shortestText with the fewest digits that read back as the same value. Both write out the digits
 * instead of an exponent, so a text can pass 300 characters, and the extreme values test that
 * room.
 */
#include "number_text.h"
#include "text_form.h"

#include <gtest/gtest.h>

#include <limits>

namespace qrw {
namespace {

TEST(NumberText, FixedDecimalsRoundAndNeverUseAnExponent)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // A negative count of decimals acts as 0, so 1.5 at -1 gives "2".
    const Case cases[] = {
        {59.94, 4, "59.9400"}, {1.77777, 4, "1.7778"}, {0.0, 4, "0.0000"},  {24.98, 1, "25.0"},
        {12.35, 2, "12.35"},   {150.0, 2, "150.00"},   {6503.5, 0, "6504"}, {1e21, 1, "1000000000000000000000.0"},
        {1e-7, 2, "0.00"},     {-2.5, 1, "-2.5"},      {1.5, -1, "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value << " to " << c.decimals;
    }
    // The longest texts a double has fit.
    EXPECT_EQ(fixedText(std::numeric_limits<double>::max(), 2).size(), 309u + 3u);
    // The largest double has 309 digits before the point; the sign makes 310.
    EXPECT_EQ(fixedText(-std::numeric_limits<double>::max(), 0).size(), 310u);
}

TEST(NumberText, ShortestDecimalsReadBackAndNeverUseAnExponent)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {0.35, "0.35"},
        {0.0001, "0.0001"},
        {100000.0, "100000.0"},
        {1e21, "1000000000000000000000.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortestText(c.value), c.text) << c.text;
        EXPECT_EQ(textForm::real(c.value), c.text) << "records use the same form";
    }
    // The smallest positive double is about 4.9e-324, and 5e-324 already reads back as it, so the
    // text is "0." with 323 zeros and a 5.
    const std::string tiny = shortestText(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(tiny.size(), 2u + 324u);
    EXPECT_EQ(tiny.back(), '5');
    EXPECT_EQ(shortestText(-std::numeric_limits<double>::max()).size(), 1u + 309u + 2u);
}

} // namespace
} // namespace qrw
