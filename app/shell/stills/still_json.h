#pragma once

#include "reference_frame.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace qrw {

// The JSON document a still file holds.
using StillJson = nlohmann::ordered_json;

// Keys width, height, format, timestamp (ms since the epoch), bytes and
// thumbnail (base64 or null), in this order.
StillJson toStillJson(const ReferenceFrame& frame);

// The base64 of "bytes" and "thumbnail", decoded already by a reader that
// never holds the text; used where those keys hold strings.
struct DecodedStillBase64 {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::vector<std::uint8_t>> thumbnail;
};

// Raises TypeError for a missing or mistyped key, ArgumentError for a format
// outside the enum ("Invalid value for qrw_rocl_pixfmt_e"), std::out_of_range
// for a timestamp no date can hold and FormatError for bad base64. Sizes are
// not checked here: such a still is listed, and renderProblem() refuses it
// where it would be rendered.
ReferenceFrame fromStillJson(const StillJson& object, DecodedStillBase64 decoded = {});

} // namespace qrw
