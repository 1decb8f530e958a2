#pragma once

#include <QString>

#include <optional>

// The rules of the colour-filter menu's 20 matrix fields, apart from the
// widgets: what an edit turns into, how a text reads as a value, how a value
// is shown, where the focus goes. Four rows of five; the fifth column of each
// row is its offset, the others are factors.
namespace qrw::colorFilterFields {

inline constexpr int kCount = 20;
inline constexpr int kColumns = 5;
inline constexpr int kMaxOffset = 255;

inline bool isOffset(int index)
{
    return index % kColumns == kColumns - 1;
}

// The outcome of one edit: rejected (the previous text stays), or the text to
// show with its selection (start and length; a length of 0 is a cursor).
struct Edit {
    bool accepted = false;
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};

// "" -> "0" selected; a whole number clamped to 0..255; anything else rejected.
Edit offsetEdit(const QString& text);
// "" -> "0" selected; "." -> "0."; "-" as typed; a finite decimal number as typed.
// The decimal separator of the user's locale (a comma under de_DE) is taken
// as the point and shown as one, so "0,5" reads 0.5 and never 5.
Edit factorEdit(const QString& text);

// The decimal separator of the numbers of the user's locale, as the
// application set it from the environment.
QString userDecimalSeparator();

// A whole number: optional sign, decimal digits, inside 64 bits.
std::optional<long long> parseWhole(const QString& text);
// A finite decimal number with a decimal point, never a comma, whatever the locale.
std::optional<double> parseDecimal(const QString& text);

// What Enter commits in that field: a whole number in an offset field, a decimal in a factor field.
std::optional<double> enterValue(int index, const QString& text);
// What Tab and Shift+Tab commit: the trimmed text as a whole number, else as a decimal.
std::optional<double> tabValue(const QString& text);

// A factor with exactly 3 decimals; an offset as a whole number, its fraction cut off.
QString shownText(int index, double value);

// The field a step moves to, wrapping from the last to the first and back.
int stepTarget(int index, int step);

} // namespace qrw::colorFilterFields
