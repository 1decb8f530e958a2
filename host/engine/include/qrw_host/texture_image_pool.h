#pragma once

#include "qrw_host/host_export.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "qrw_host/texture_image.h"

namespace qrw::host {

// Spare pixel stores of one texture, so that steady frames of one size reuse
// memory instead of mapping and faulting in a new frame-sized store each
// time. Only the size in use is kept: taking a store of a new size frees the
// spares of the old one, and a store of another size that comes back later
// (a reader held it across the change) is freed, not kept. At most kMaxSpare
// stores are kept: one for the copy after next while a reader still holds the
// image before.
//
// Threads: the raster thread takes; whichever thread drops an image's last
// reference gives it back. One mutex orders the two; stores are freed outside
// it.
class QRW_HOST_EXPORT TextureImagePool {
public:
    static constexpr std::size_t kMaxSpare = 2;

    // A store for `count` pixels, a spare one if the pool holds one (its pixels
    // are then stale, to be overwritten whole). Makes `count` the size in use.
    std::unique_ptr<TextureImage> take(std::size_t count);
    // Keeps the store if it is of the size in use and the pool has room.
    void give(std::unique_ptr<TextureImage> image);

    // The pixel counts of the spares held now, for tests and measurements.
    std::vector<std::size_t> spareCounts() const;

private:
    mutable std::mutex m_mutex;
    std::size_t m_count = 0;
    std::vector<std::unique_ptr<TextureImage>> m_spare;
};

} // namespace qrw::host
