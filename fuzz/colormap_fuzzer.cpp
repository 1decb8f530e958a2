// The colormap file reader on any bytes: stops in ascending order, or a
// FormatError for bytes that are not UTF-8 text.

#include "app_errors.h"
#include "colormap_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qrw::ColormapRead read = qrw::readColormap(std::string_view(reinterpret_cast<const char*>(data), size));
        for (std::size_t i = 1; i < read.stops.size(); ++i) {
            if (read.stops[i].level < read.stops[i - 1].level) {
                __builtin_trap();
            }
        }
    } catch (const qrw::FormatError&) {}
    return 0;
}
