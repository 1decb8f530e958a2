#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrw::host {

// The raster side's own copy of a texture's pixels: width x height RGBA
// pixels, rows without padding. Published whole and never changed afterwards,
// so the UI thread may read it without a lock while it holds a reference.
struct TextureImage {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace qrw::host
