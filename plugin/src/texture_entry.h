#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host_client/pixel_buffer_texture.h"
#include "qrw_host_client/texture_registrar.h"

namespace qrw::pixel_surface {

// One registered slot: an external pixel-buffer texture of the host and the
// address and size of the pixels it shows now. The pixels belong to the
// application; the entry only lends their address to the raster thread.
//
// Threads: setFrame runs on the UI thread, copyPixelBuffer and the release
// callback on the raster thread. m_mutex is held from the copy callback to the
// release callback, so once setFrame has returned the raster thread no longer
// reads the previous buffer.
//
// An entry ends through Retire: it unregisters the texture, and the entry
// (texture, descriptor and lock) stays alive until the host reports that the
// raster thread has let go of it.
class TextureEntry {
public:
    struct Retire {
        void operator()(TextureEntry* entry) const;
    };
    using Owner = std::unique_ptr<TextureEntry, Retire>;

    static Owner create(host::TextureRegistrar& textureRegistrar);

    TextureEntry(const TextureEntry&) = delete;
    TextureEntry& operator=(const TextureEntry&) = delete;

    std::int64_t textureId() const { return m_textureId; }

    void setFrame(const std::uint8_t* buffer, std::int32_t width, std::int32_t height);

private:
    explicit TextureEntry(host::TextureRegistrar& textureRegistrar);
    ~TextureEntry() = default;

    const QrwPixelBuffer* copyPixelBuffer(std::size_t requestedWidth, std::size_t requestedHeight);
    static void releasePixelBuffer(void* entry);

    QrwPixelBuffer m_pixelBuffer{};
    host::TextureRegistrar* m_textureRegistrar;
    std::unique_ptr<host::PixelBufferTexture> m_texture;
    std::int64_t m_textureId = -1;
    std::mutex m_mutex;
};

} // namespace qrw::pixel_surface
