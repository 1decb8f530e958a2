/*
 * Keeps spare images of one pixel count for reuse, behind one mutex. Taking an image of another
 * count adopts that count and discards the spares. An image given back is kept only if it still
 * matches and there is room.
 */
#include "qrw_host/texture_image_pool.h"

namespace qrw::host {

std::unique_ptr<TextureImage> TextureImagePool::take(std::size_t count)
{
    // Declared outside the locked block, so discarded spares are freed after the mutex is
    // released.
    std::vector<std::unique_ptr<TextureImage>> dropped;
    std::unique_ptr<TextureImage> image;
    {
        std::lock_guard lock(m_mutex);
        if (count != m_count) {
            m_count = count;
            dropped.swap(m_spare);
        } else if (!m_spare.empty()) {
            image = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    return image ? std::move(image) : std::make_unique<TextureImage>();
}

void TextureImagePool::give(std::unique_ptr<TextureImage> image)
{
    if (!image)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (image->pixels.size() == m_count && m_spare.size() < kMaxSpare) {
            m_spare.push_back(std::move(image));
            return;
        }
    }
    image.reset(); // freed outside the lock
}

std::vector<std::size_t> TextureImagePool::spareCounts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::size_t> counts;
    for (const auto& image : m_spare)
        counts.push_back(image->pixels.size());
    return counts;
}

} // namespace qrw::host
