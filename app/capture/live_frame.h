#pragma once

#include <chrono>
#include <cstdint>

namespace qrw {

// What the frame road tells the statistics about one frame on the UI thread.
struct LiveFrame {
    double frameRate = 0;
    std::chrono::microseconds latency{0};
    double width = 0;
    double height = 0;
    std::int64_t timecode = 0;
    std::int64_t timestamp = 0;
    std::int64_t fourCC = 0;
    double aspectRatio = 0;
};

} // namespace qrw
