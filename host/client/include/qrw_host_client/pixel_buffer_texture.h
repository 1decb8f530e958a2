#pragma once

#include <cstddef>
#include <functional>

#include "qrw_host_api/plugin_api.h"

namespace qrw::host {

// An external texture whose pixels a callback lends to the raster thread.
// The callback runs on the raster thread; the descriptor it returns must stay
// valid until its release callback has run.
class PixelBufferTexture {
public:
    using CopyCallback = std::function<const QrwPixelBuffer*(std::size_t width, std::size_t height)>;

    explicit PixelBufferTexture(CopyCallback copy) : m_copy(std::move(copy)) {}

    const QrwPixelBuffer* copyPixelBuffer(std::size_t width, std::size_t height) const { return m_copy(width, height); }

private:
    CopyCallback m_copy;
};

} // namespace qrw::host
