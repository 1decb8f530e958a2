#pragma once

#include "qrw_host/host_export.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host/texture_image.h"
#include "qrw_host/texture_image_pool.h"
#include "qrw_host/ui_dispatcher.h"

struct QrwTextureRegistrar;

namespace qrw::host {

// The external textures and the raster thread that fills them.
//
// Marking a frame available only queues a job. The raster thread takes jobs
// in order: for a copy it calls the texture's copy callback, copies
// width x height x 4 bytes into an image from the texture's pool (see
// TextureImagePool), converted to the painter's format on the way (see
// TextureImage), calls the descriptor's release callback and then publishes
// the image. It asks the UI thread to repaint for the copies it has made
// once its queue is empty, or before it copies a newer frame of a texture it
// has not announced yet, in one task, so that the views repaint for a frame's
// textures once. For an unregistration it posts the completion to the UI
// thread after those requests, which therefore runs after every copy of that
// texture has ended.
//
// A texture that no view draws now is not copied: marking its frame only
// notes that its image is stale, and the copy is queued when a view draws it
// again (as the toolkit's compositor copies only the textures of the frame it
// composes). Until that copy the texture shows no image, never a stale one;
// the copy goes ahead of the copies already queued.
//
// Threads: the texture table, the job queue and the published images are
// guarded by m_mutex, which is never held while a plug-in callback runs.
// Registration and unregistration belong to the UI thread; marking a frame
// available and reading images are safe from any thread.
class QRW_HOST_EXPORT TextureRegistry {
public:
    // The largest width or height a descriptor may have; bigger ones are
    // refused and the texture keeps its last image.
    static constexpr std::size_t kMaxSide = 16384;

    using FrameCallback = std::function<void(std::int64_t textureId)>;
    using Probe = std::function<void(std::int64_t textureId)>;

    TextureRegistry(UiDispatcher& dispatcher, FrameCallback onFrame);
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;
    ~TextureRegistry();

    QrwTextureRegistrarRef handle();

    std::int64_t registerTexture(QrwPixelBufferCopyCallback callback, void* userData);
    bool markFrameAvailable(std::int64_t textureId);
    bool unregisterTexture(std::int64_t textureId, QrwTextureUnregisteredCallback done, void* userData);

    // Whether a view draws the texture now; true from registration. UI thread.
    void setDrawn(std::int64_t textureId, bool drawn);
    bool drawn(std::int64_t textureId) const;
    // Copies the texture's newest frame again, ahead of the queued copies,
    // unless a copy is queued: for a view that needs more of the frame than
    // the last copy kept (see ReducedPlace). Safe from any thread.
    void copyAgain(std::int64_t textureId);

    // The texture's last copied image; null before the first copy, for an
    // image of no pixels and for an unknown id.
    std::shared_ptr<const TextureImage> image(std::int64_t textureId) const;
    bool contains(std::int64_t textureId) const;
    // The pixel counts of the texture's spare stores (see TextureImagePool);
    // empty for an unknown id.
    std::vector<std::size_t> spareCounts(std::int64_t textureId) const;

    // Runs on the raster thread while a descriptor is held, before its pixels
    // are copied: a seam for measuring and for tests.
    void setProbe(Probe probe);

    // Finishes every queued job and stops the raster thread; later
    // unregistrations complete at once.
    void stop();

private:
    struct Texture;
    struct Job {
        std::int64_t textureId;
        bool unregister;
        QrwTextureUnregisteredCallback done;
        void* userData;
    };

    // Queues a copy of the texture unless one is queued; m_mutex is held.
    void queueCopy(std::int64_t textureId, Texture& texture);
    void rasterLoop();
    // False where the texture keeps its last image.
    bool copy(std::int64_t textureId, const std::shared_ptr<Texture>& texture, const Probe& probe);
    // Posts the frame callbacks of the copies made since the last post.
    void announceCopies();

    UiDispatcher& m_dispatcher;
    FrameCallback m_onFrame;
    std::unique_ptr<QrwTextureRegistrar> m_handle;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::int64_t, std::shared_ptr<Texture>> m_textures;
    std::deque<Job> m_jobs;
    std::int64_t m_nextId = 1;
    std::shared_ptr<const Probe> m_probe;
    // Copies made and not yet announced to the UI thread; raster thread only.
    std::vector<std::int64_t> m_copied;
    bool m_stopping = false;
    std::thread m_raster;
};

} // namespace qrw::host
