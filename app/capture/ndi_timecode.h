#pragma once

#include <cstdint>
#include <string>

namespace qrw {

// One NDI timecode in 100 ns units since the Unix epoch.
struct NdiTimecode {
    std::int64_t value = 0;

    bool operator==(const NdiTimecode&) const = default;
    // HH:mm:ss.SSS in local time.
    std::string toString() const;
};

} // namespace qrw
