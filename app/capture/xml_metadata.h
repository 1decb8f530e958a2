#pragma once

#include <chrono>
#include <string>

namespace qrw {

// The source's latest metadata text and when it was sent.
struct XMLMetadata {
    std::chrono::sys_time<std::chrono::microseconds> timecode{};
    std::string message = "No XML Metadata";

    bool operator==(const XMLMetadata&) const = default;
    // "XMLMetadata(timecode: <local date-time>, message: <message>)".
    std::string toString() const;
};

std::size_t hashValue(const XMLMetadata& metadata);

} // namespace qrw
