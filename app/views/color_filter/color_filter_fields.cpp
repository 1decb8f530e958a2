/*
 * Decides, without touching a widget, what the text of a matrix field may become and which number
 * it stands for. The edit functions answer each change of the text with the text and selection to
 * show, while the value functions answer a commit and give nothing for a text that is no number.
 * Both rest on one strict parser over std::from_chars, so trailing characters are refused
 * everywhere. No state is kept here, but the decimal separator follows the process's C locale.
 */
#include "color_filter_fields.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string>
#include <string_view>

namespace qrw::colorFilterFields {

namespace {

// Selecting the zero lets the next typed digit replace it: clearing a field and typing 7 gives
// "7", not "07".
Edit zeroSelected()
{
    return {true, QStringLiteral("0"), 0, 1};
}

Edit cursorAtEnd(const QString& text)
{
    return {true, text, static_cast<int>(text.size()), 0};
}

// The digits of a number text without one optional leading "+"; none for an
// empty text or a sign that from_chars would not read alone.
std::optional<std::string_view> unsignedPlusStripped(std::string_view bytes)
{
    // from_chars reads a leading minus but refuses a plus, so one plus is dropped here. Without
    // the inner check "+-5" would read as -5.
    if (!bytes.empty() && bytes.front() == '+') {
        bytes.remove_prefix(1);
        if (!bytes.empty() && bytes.front() == '-') {
            return std::nullopt;
        }
    }
    if (bytes.empty() || bytes.front() == '+') {
        return std::nullopt;
    }
    return bytes;
}

// The whole text as one number, with one optional leading "+".
template <typename T, typename... Format>
std::optional<T> parseAll(const QString& text, Format... format)
{
    // The stripped view points into this string, so it has to live until from_chars is done.
    const std::string bytes = text.toStdString();
    const std::optional<std::string_view> digits = unsignedPlusStripped(bytes);
    if (!digits) {
        return std::nullopt;
    }
    const char* last = digits->data() + digits->size();
    T value{};
    const auto [end, error] = std::from_chars(digits->data(), last, value, format...);
    // from_chars stops at the first character it cannot use without reporting an error, so the end
    // is compared too: "12x" fails, and so does "1.5" as a whole number.
    if (error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<long long> parseWhole(const QString& text)
{
    return parseAll<long long>(text);
}

std::optional<double> parseDecimal(const QString& text)
{
    // from_chars reads the C locale's form only.
    const std::optional<double> value = parseAll<double>(text, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which must not get into the matrix.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

Edit offsetEdit(const QString& text)
{
    if (text.isEmpty()) {
        return zeroSelected();
    }
    // A lone "-" is no whole number and is rejected, while a pasted "-5" becomes "0" and "300"
    // becomes "255".
    const std::optional<long long> whole = parseWhole(text);
    if (!whole) {
        return {};
    }
    return cursorAtEnd(QString::number(std::clamp<long long>(*whole, 0, kMaxOffset)));
}

QString userDecimalSeparator()
{
    const char* point = std::localeconv()->decimal_point;
    return point != nullptr && *point != '\0' ? QString::fromUtf8(point) : QStringLiteral(".");
}

Edit factorEdit(const QString& typed)
{
    QString text = typed;
    if (const QString separator = userDecimalSeparator(); separator != QStringLiteral(".")) {
        text.replace(separator, QStringLiteral("."));
    }
    if (text.isEmpty()) {
        return zeroSelected();
    }
    if (text == QStringLiteral(".")) {
        return cursorAtEnd(QStringLiteral("0."));
    }
    // A lone minus has to pass so that a negative factor can be typed; parseDecimal still refuses
    // it on commit.
    if (text == QStringLiteral("-") || parseDecimal(text)) {
        return cursorAtEnd(text);
    }
    return {};
}

std::optional<double> enterValue(int index, const QString& text)
{
    if (isOffset(index)) {
        const std::optional<long long> whole = parseWhole(text);
        return whole ? std::optional<double>(static_cast<double>(*whole)) : std::nullopt;
    }
    return parseDecimal(text);
}

std::optional<double> tabValue(const QString& text)
{
    // from_chars skips no blanks, so " 5" would fail without the trim.
    const QString trimmed = text.trimmed();
    if (const std::optional<long long> whole = parseWhole(trimmed)) {
        return static_cast<double>(*whole);
    }
    return parseDecimal(trimmed);
}

QString shownText(int index, double value)
{
    if (isOffset(index)) {
        // Stored offsets come from the settings file: keep a far-off value printable.
        const double whole = std::trunc(std::clamp(value, -1e15, 1e15));
        // The clamp above keeps large values within long long, where the cast is defined; 12.9
        // shows as "12".
        return QString::number(static_cast<long long>(whole));
    }
    return QString::number(value, 'f', 3);
}

// An overshoot lands on the opposite end, not on the remainder: 19 + 1 gives 0, 0 - 1 gives 19,
// and 18 + 3 would give 0 as well.
int stepTarget(int index, int step)
{
    const int target = index + step;
    if (target >= kCount) {
        return 0;
    }
    if (target < 0) {
        return kCount - 1;
    }
    return target;
}

} // namespace qrw::colorFilterFields
