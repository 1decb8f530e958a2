/*
 * Lends the application's pixels to the host's raster thread. setFrame stores an address and size
 * and announces a frame; the host then pulls it through copyPixelBuffer and ends the loan through
 * releasePixelBuffer.
 */
#include "texture_entry.h"

namespace qrw::pixel_surface {

TextureEntry::Owner TextureEntry::create(host::TextureRegistrar& textureRegistrar)
{
    return Owner(new TextureEntry(textureRegistrar));
}

TextureEntry::TextureEntry(host::TextureRegistrar& textureRegistrar) : m_textureRegistrar(&textureRegistrar)
{
    m_pixelBuffer.release_callback = releasePixelBuffer;
    m_pixelBuffer.release_context = this;
    m_texture = std::make_unique<host::PixelBufferTexture>(
        [this](std::size_t width, std::size_t height) { return copyPixelBuffer(width, height); });
    m_textureId = m_textureRegistrar->registerTexture(*m_texture);
}

void TextureEntry::Retire::operator()(TextureEntry* entry) const
{
    // A negative id means there is no registered texture to wait for, so the entry can go at once.
    if (entry->m_textureId < 0) {
        delete entry;
        return;
    }
    entry->m_textureRegistrar->unregisterTexture(entry->m_textureId, [entry] { delete entry; });
}

void TextureEntry::setFrame(const std::uint8_t* buffer, std::int32_t width, std::int32_t height)
{
    std::lock_guard lock(m_mutex);
    m_pixelBuffer.buffer = buffer;
    m_pixelBuffer.width = static_cast<std::size_t>(width);
    m_pixelBuffer.height = static_cast<std::size_t>(height);
    m_textureRegistrar->markTextureFrameAvailable(m_textureId);
}

const QrwPixelBuffer* TextureEntry::copyPixelBuffer(std::size_t, std::size_t)
{
    // The buffer is read under the lock: setFrame may be writing it right now.
    m_mutex.lock();
    if (!m_pixelBuffer.buffer) {
        // A null answer carries no release callback, so the lock is given back here; otherwise the
        // next setFrame would block.
        m_mutex.unlock();
        return nullptr;
    }
    return &m_pixelBuffer; // the release callback unlocks
}

void TextureEntry::releasePixelBuffer(void* entry)
{
    // A std::mutex must be unlocked by the thread that locked it, so this has to run on the thread
    // that called copyPixelBuffer.
    static_cast<TextureEntry*>(entry)->m_mutex.unlock();
}

} // namespace qrw::pixel_surface
