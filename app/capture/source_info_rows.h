#pragma once

#include "capture_sources.h"
#include "source_stats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qrw {

struct SourceInfoFraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
    bool operator==(const SourceInfoFraction&) const = default;
};

struct SourceInfoSize {
    double width = 0;
    double height = 0;
    bool operator==(const SourceInfoSize&) const = default;
};

// The value of one row: none, a text, a real number, a fraction or a size.
using SourceInfoValue = std::variant<std::monostate, std::string, double, SourceInfoFraction, SourceInfoSize>;

struct SourceInfoRow {
    std::string label;
    SourceInfoValue value;
    bool operator==(const SourceInfoRow&) const = default;
};

// What the source information table lists for the current source and the
// statistics of its frames: nothing without a source; kind, name, for an
// NDI source its addresses, then resolution, rate, aspect, the reduced
// fraction of the frame size and, once a frame told it, the pixel encoding.
std::vector<SourceInfoRow> sourceInfoRows(const std::optional<CaptureSource>& source, const SourceStats& stats);

// "null"; the text; 4 decimals; "n:d" after reduceFraction; "w: W h: H" truncated.
std::string sourceInfoValueText(const SourceInfoValue& value);

// Both 0 when either is 0; the denominator's sign moves to the numerator
// only when the numerator is negative; divided by their greatest common divisor.
std::pair<std::int64_t, std::int64_t> reduceFraction(std::int64_t numerator, std::int64_t denominator);

// The four bytes of an NDI FourCC as characters, lowest byte first, so the
// code of UYVY reads "UYVY"; each byte is one Latin-1 character (UTF-8 out).
std::string formatFourCC(std::int64_t code);

} // namespace qrw
