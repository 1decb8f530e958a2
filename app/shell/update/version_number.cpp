#include "version_number.h"

namespace qrw {

namespace {

// More digits than this could overflow the combined number.
constexpr std::size_t maxGroupDigits = 9;
constexpr std::int64_t kMajorScale = 1'000'000;
constexpr std::int64_t kMinorScale = 1'000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The line terminators that end a "." match: LF, CR and, in UTF-8, U+2028 and U+2029.
bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\n\r") != std::string_view::npos || text.find("\xE2\x80\xA8") != std::string_view::npos
           || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// The run of digits at `at`; empty when there is none.
std::string_view digitsAt(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}

std::int64_t groupValue(std::string_view digits)
{
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The text's meaning is that of the expression ^(\D*)(\d+)\.(\d+)(?:\.(\d+)|)(.*)$
// with ASCII digits and "." not crossing a line break; written as a scan so
// that a long hostile text costs one pass and no backtracking.
std::int64_t parseVersionNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && !isDigit(text[at])) {
        ++at;
    }
    const std::string_view major = digitsAt(text, at);
    at += major.size();
    if (major.empty() || at >= text.size() || text[at] != '.') {
        return -1;
    }
    ++at;
    const std::string_view minor = digitsAt(text, at);
    at += minor.size();
    if (minor.empty()) {
        return -1;
    }
    std::string_view patch;
    if (at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) {
        patch = digitsAt(text, at + 1);
        at += 1 + patch.size();
    }
    if (holdsLineBreak(text.substr(at))) {
        return -1;
    }
    if (major.size() > maxGroupDigits || minor.size() > maxGroupDigits || patch.size() > maxGroupDigits) {
        return -1;
    }
    return groupValue(major) * kMajorScale + groupValue(minor) * kMinorScale + groupValue(patch);
}

} // namespace qrw
