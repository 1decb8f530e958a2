#include "qrw_host/texture_registry.h"

#include <algorithm>
#include <limits>

#include "handles.h"

#include <qrw_native/thread_name.h>

namespace qrw::host {

struct TextureRegistry::Texture {
    QrwPixelBufferCopyCallback callback;
    void* userData;
    // Images return here when their last reader drops them.
    std::shared_ptr<TextureImagePool> pool = std::make_shared<TextureImagePool>();
    // Where the views draw it reduced; the copy makes those pixels too.
    std::shared_ptr<ReducedPlace> place = std::make_shared<ReducedPlace>();
    bool queued = false;                       // guarded by m_mutex
    bool drawn = true;                         // guarded by m_mutex
    bool stale = false;                        // guarded by m_mutex: marked while not drawn
    std::shared_ptr<const TextureImage> image; // guarded by m_mutex
    std::size_t lastWidth = 0, lastHeight = 0; // raster thread only
};

TextureRegistry::TextureRegistry(UiDispatcher& dispatcher, FrameCallback onFrame)
    : m_dispatcher(dispatcher),
      m_onFrame(std::move(onFrame)),
      m_handle(std::make_unique<QrwTextureRegistrar>(QrwTextureRegistrar{this})),
      m_raster([this] {
          setThreadName("qrw-raster");
          rasterLoop();
      })
{}

TextureRegistry::~TextureRegistry()
{
    stop();
    // Images a view still holds may outlive the registry.
    std::vector<std::shared_ptr<ReducedPlace>> places;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, texture] : m_textures)
            places.push_back(texture->place);
    }
    for (const auto& place : places)
        place->setRecopy({});
}

QrwTextureRegistrarRef TextureRegistry::handle()
{
    return m_handle.get();
}

std::int64_t TextureRegistry::registerTexture(QrwPixelBufferCopyCallback callback, void* userData)
{
    if (!callback)
        return -1;
    auto texture = std::make_shared<Texture>();
    texture->callback = callback;
    texture->userData = userData;
    std::lock_guard lock(m_mutex);
    const std::int64_t id = m_nextId++;
    texture->place->setRecopy([this, id] { copyAgain(id); });
    m_textures.emplace(id, std::move(texture));
    return id;
}

bool TextureRegistry::markFrameAvailable(std::int64_t textureId)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_textures.find(textureId);
        if (it == m_textures.end() || m_stopping)
            return false;
        if (!it->second->drawn) {
            it->second->stale = true;
            return true;
        }
        queueCopy(textureId, *it->second);
    }
    m_wake.notify_one();
    return true;
}

void TextureRegistry::queueCopy(std::int64_t textureId, Texture& texture)
{
    // One pending copy per texture is enough: it reads the newest frame.
    if (texture.queued)
        return;
    texture.queued = true;
    m_jobs.push_back(Job{textureId, false, nullptr, nullptr});
}

void TextureRegistry::setDrawn(std::int64_t textureId, bool drawn)
{
    std::shared_ptr<const TextureImage> staleImage;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_textures.find(textureId);
        if (it == m_textures.end())
            return;
        Texture& texture = *it->second;
        texture.drawn = drawn;
        if (!drawn || !texture.stale)
            return;
        texture.stale = false;
        staleImage.swap(texture.image);
        if (m_stopping || texture.queued)
            return;
        // A view that starts drawing shows nothing until this copy: it goes
        // before the frames queued meanwhile, which are already on screen.
        texture.queued = true;
        m_jobs.push_front(Job{textureId, false, nullptr, nullptr});
    }
    m_wake.notify_one();
}

void TextureRegistry::copyAgain(std::int64_t textureId)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_textures.find(textureId);
        if (it == m_textures.end() || m_stopping || it->second->queued || !it->second->drawn)
            return;
        // A view waits for it, as for the first copy of a texture drawn again.
        it->second->queued = true;
        m_jobs.push_front(Job{textureId, false, nullptr, nullptr});
    }
    m_wake.notify_one();
}

bool TextureRegistry::drawn(std::int64_t textureId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_textures.find(textureId);
    return it != m_textures.end() && it->second->drawn;
}

bool TextureRegistry::unregisterTexture(std::int64_t textureId, QrwTextureUnregisteredCallback done, void* userData)
{
    bool known = false;
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        known = m_textures.erase(textureId) > 0;
        if (!m_stopping) {
            m_jobs.push_back(Job{textureId, true, done, userData});
            queued = true;
        }
    }
    if (queued) {
        m_wake.notify_one();
    } else if (done) {
        m_dispatcher.post([done, userData] { done(userData); });
    }
    return known;
}

std::shared_ptr<const TextureImage> TextureRegistry::image(std::int64_t textureId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_textures.find(textureId);
    return it == m_textures.end() ? nullptr : it->second->image;
}

std::vector<std::size_t> TextureRegistry::spareCounts(std::int64_t textureId) const
{
    std::shared_ptr<TextureImagePool> pool;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_textures.find(textureId);
        if (it == m_textures.end())
            return {};
        pool = it->second->pool;
    }
    return pool->spareCounts();
}

bool TextureRegistry::contains(std::int64_t textureId) const
{
    std::lock_guard lock(m_mutex);
    return m_textures.count(textureId) > 0;
}

void TextureRegistry::setProbe(Probe probe)
{
    std::lock_guard lock(m_mutex);
    m_probe = probe ? std::make_shared<const Probe>(std::move(probe)) : nullptr;
}

void TextureRegistry::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_raster.joinable())
        m_raster.join();
}

void TextureRegistry::rasterLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and every job is done
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        if (job.unregister) {
            announceCopies();
            if (job.done)
                m_dispatcher.post([done = job.done, userData = job.userData] { done(userData); });
            continue;
        }
        const auto it = m_textures.find(job.textureId);
        if (it == m_textures.end()) {
            if (m_jobs.empty())
                announceCopies();
            continue; // unregistered since it was marked
        }
        const std::shared_ptr<Texture> texture = it->second;
        texture->queued = false;
        const std::shared_ptr<const Probe> probe = m_probe;
        // A newer frame of a texture not yet announced: the older one first.
        if (std::find(m_copied.begin(), m_copied.end(), job.textureId) != m_copied.end())
            announceCopies();
        lock.unlock();
        if (copy(job.textureId, texture, probe ? *probe : Probe()))
            m_copied.push_back(job.textureId);
        lock.lock();
        if (m_jobs.empty())
            announceCopies();
    }
}

void TextureRegistry::announceCopies()
{
    if (m_copied.empty())
        return;
    // One task for the copies of a frame's textures: the views repaint for
    // them together, once, instead of once a texture.
    m_dispatcher.post([this, copied = std::move(m_copied)] {
        if (m_onFrame) {
            for (const std::int64_t textureId : copied)
                m_onFrame(textureId);
        }
    });
    m_copied.clear();
}

bool TextureRegistry::copy(std::int64_t textureId, const std::shared_ptr<Texture>& texture, const Probe& probe)
{
    const QrwPixelBuffer* descriptor = texture->callback(texture->lastWidth, texture->lastHeight, texture->userData);
    if (!descriptor)
        return false; // the texture keeps its last image
    // Read everything while the descriptor is still lent to us.
    const QrwPixelBuffer lent = *descriptor;
    if (probe)
        probe(textureId);

    std::unique_ptr<TextureImage> target;
    bool publish = false;
    if (lent.buffer && lent.width <= kMaxSide && lent.height <= kMaxSide) {
        publish = true;
        const std::size_t count = lent.width * lent.height;
        if (count > 0) {
            target = texture->pool->take(count);
            target->place = texture->place;
            target->assignRgba(lent.buffer, lent.width, lent.height);
        }
    }
    if (lent.release_callback)
        lent.release_callback(lent.release_context);
    if (!publish)
        return false;

    texture->lastWidth = lent.width;
    texture->lastHeight = lent.height;
    std::shared_ptr<const TextureImage> image;
    if (target) {
        image = std::shared_ptr<const TextureImage>(
            target.release(), [weakPool = std::weak_ptr<TextureImagePool>(texture->pool)](const TextureImage* done) {
                std::unique_ptr<TextureImage> owned(const_cast<TextureImage*>(done));
                if (const auto pool = weakPool.lock())
                    pool->give(std::move(owned));
            });
    }
    {
        std::lock_guard lock(m_mutex);
        texture->image.swap(image);
    }
    image.reset(); // the previous image goes back to the pool outside the lock
    return true;
}

} // namespace qrw::host
