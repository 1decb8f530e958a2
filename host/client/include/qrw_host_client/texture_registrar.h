#pragma once

#include <cstdint>
#include <functional>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host_client/pixel_buffer_texture.h"

namespace qrw::host {

// C++ side of the host's texture registrar handle. Not owned.
class TextureRegistrar {
public:
    explicit TextureRegistrar(QrwTextureRegistrarRef registrar) : m_registrar(registrar) {}

    // The texture must stay alive until its unregistration has completed.
    std::int64_t registerTexture(PixelBufferTexture& texture);
    // Queues a copy on the raster thread; safe from any thread.
    bool markTextureFrameAvailable(std::int64_t textureId);
    // `done` runs on the UI thread once the raster thread has let go of the
    // texture (also for an unknown id).
    bool unregisterTexture(std::int64_t textureId, std::function<void()> done = {});

private:
    QrwTextureRegistrarRef m_registrar;
};

} // namespace qrw::host
