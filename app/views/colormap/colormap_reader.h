#pragma once

#include "colormap_stop.h"

#include <string>
#include <string_view>
#include <vector>

namespace qrw {

// What a colormap file's bytes gave.
struct ColormapRead {
    enum class Outcome {
        parsed,            // a top-level object; `stops` holds what its members gave
        invalidJson,       // not JSON at all; the first error line says where
        structureMismatch, // JSON whose top level is not an object
    };
    Outcome outcome = Outcome::parsed;
    // Ascending by level; empty unless parsed.
    Colormap stops;
    // The error lines for the log, in the order they arose.
    std::vector<std::string> errors;
};

// Reads a colormap file: a JSON object whose keys are IRE levels and whose
// values are [R, G, B, A] lists of numbers, each cut to its low 8 bits. A
// member that breaks a rule is dropped, with an error line or silently, and
// the rest still count. A key must be a finite level that the renderer's
// single-precision table can hold; anything else is dropped like other bad
// members. A channel outside the 64-bit integer range saturates to its
// nearer end before it is cut.
// Pure: touches no file, log or state. Raises FormatError when the bytes are
// not UTF-8 text.
ColormapRead readColormap(std::string_view bytes);

} // namespace qrw
