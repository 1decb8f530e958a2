#pragma once

#include <optional>

namespace qrw {

// The cube-file drop target's two flags, kept by the root view.
struct CubeDropFlags {
    // Files are dragged over the window, or were dropped less than 200 ms ago.
    bool hovering = false;
    // Of a drop in the last 200 ms: whether it held a cube file.
    std::optional<bool> dropResult;

    bool operator==(const CubeDropFlags&) const = default;
};

} // namespace qrw
