#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

// What the running source sends: size, declared rate, FourCC and aspect ratio.
struct SourceStats {
    double width = 0;
    double height = 0;
    double frameRate = 0;
    std::optional<std::int64_t> fourCC;
    std::optional<double> aspectRatio;

    bool operator==(const SourceStats&) const = default;
    std::string toString() const;
};

std::size_t hashValue(const SourceStats& stats);

} // namespace qrw
