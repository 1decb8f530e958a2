// Writes the benchmark's moving colour bars as raw UYVY frames to standard
// output, for comparison runs with other tools:
//   bench_renderer_frames <width> <height> <frames> > frames.uyvy

#include "moving_bars.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <width> <height> <frames>\n", argv[0]);
        return 2;
    }
    const unsigned long w = std::strtoul(argv[1], nullptr, 10);
    const unsigned long h = std::strtoul(argv[2], nullptr, 10);
    const unsigned long n = std::strtoul(argv[3], nullptr, 10);
    if (w == 0 || h == 0 || w % 2 != 0 || w > 16384 || h > 16384 || n == 0 || n > 10000) {
        std::fprintf(stderr, "width (even), height up to 16384 and 1 to 10000 frames\n");
        return 2;
    }
    for (unsigned long f = 0; f < n; ++f) {
        const auto frame = qrw::bench::movingBarsUyvy(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                                         static_cast<std::uint32_t>(f % 8));
        if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size()) {
            return 1;
        }
    }
    return 0;
}
