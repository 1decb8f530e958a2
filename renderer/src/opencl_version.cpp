/*
 * Parses a version text strictly from left to right, cutting off each part once it is read.
 * "OpenCL 3.0 PoCL 3.1" leaves "3.0 PoCL 3.1", then ".0 PoCL 3.1", then " PoCL 3.1", and gives 3
 * and 0.
 */
#include "opencl_version.h"

#include <charconv>

namespace qrw::renderer {

namespace {

// Reads the decimal number at the front of `text` and drops it from there.
std::optional<int> takeNumber(std::string_view& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for int is an error here too, so it is refused and not cut short.
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

} // namespace

std::optional<OpenClVersion> parseOpenClVersion(std::string_view text)
{
    constexpr std::string_view prefix = "OpenCL ";
    if (!text.starts_with(prefix)) {
        return std::nullopt;
    }
    text.remove_prefix(prefix.size());
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt; // from_chars would take a sign
    }
    const std::optional<int> major = takeNumber(text);
    if (!major || !text.starts_with('.')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    const std::optional<int> minor = takeNumber(text);
    // Refuses text glued to the number, such as "1.2x" or "1.2.3".
    if (!minor || (!text.empty() && text.front() != ' ')) {
        return std::nullopt;
    }
    return OpenClVersion{*major, *minor};
}

} // namespace qrw::renderer
