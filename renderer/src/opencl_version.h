#pragma once

// The OpenCL version a platform or device names in its version text
// ("OpenCL 1.2 Oclgrind", "OpenCL 3.0 PoCL 3.1 ..."): the text starts with
// "OpenCL ", then major.minor, then the end or a blank and the driver's own
// words.

#include <optional>
#include <string_view>

namespace qrw::renderer {

struct OpenClVersion {
    int major = 0;
    int minor = 0;

    friend constexpr bool operator==(const OpenClVersion&, const OpenClVersion&) = default;
};

// Nullopt when the text does not have that form.
std::optional<OpenClVersion> parseOpenClVersion(std::string_view text);

} // namespace qrw::renderer
