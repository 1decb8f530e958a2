#pragma once

namespace qrw::host {

// How a texture is sampled when drawn at another size: "none" is the nearest
// pixel, "low" is bilinear smoothing.
enum class FilterQuality { none, low };

} // namespace qrw::host
