#pragma once

#include <string>

// Numbers as people read them, the same under every locale: "." before the
// decimals, no digit grouping and never an exponent. The C library's printf
// follows the locale that the widget application sets from the user's
// environment ("59,9400" under de_DE), so no number text goes through it.
namespace qrw {

// The value rounded to that many decimals: fixedText(59.94, 4) is "59.9400".
std::string fixedText(double value, int decimals);

// The shortest decimal text that reads back to the same double, with ".0" on
// whole numbers: 0.0001, 1.5, 100000.0. Infinities and NaN read inf and nan.
std::string shortestText(double value);

} // namespace qrw
