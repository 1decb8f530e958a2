#pragma once

#include "qrw_host/host_export.h"

#include <QImage>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace qrw::host {

// An allocator whose vectors grow without zero-filling: a frame-sized store
// that is overwritten whole right after it grows would otherwise be written
// twice.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    template <typename U>
    void construct(U* at)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Where a texture was last drawn smoothly reduced, written by the UI thread
// at each drawing and read by the raster thread's copy of the next frame.
// While the last drawing used the reduction that the copy made, the next
// copy makes only that: nothing else reads the whole frame then. A drawing
// that needs the whole frame and finds only the reduction asks for a copy
// again through the recopy hook that the texture's owner sets.
class QRW_HOST_EXPORT ReducedPlace {
public:
    struct Wanted {
        QRectF device;
        bool whole = true;
    };
    using Recopy = std::function<void()>;

    // `fromCopy`: the drawing used the reduction the copy made for `device`.
    void set(const QRectF& device, bool fromCopy = false)
    {
        std::lock_guard lock(m_mutex);
        m_wanted = Wanted{device, !fromCopy};
    }
    QRectF get() const
    {
        std::lock_guard lock(m_mutex);
        return m_wanted.device;
    }
    Wanted wanted() const
    {
        std::lock_guard lock(m_mutex);
        return m_wanted;
    }
    void setRecopy(Recopy recopy)
    {
        std::lock_guard lock(m_mutex);
        m_recopy = std::move(recopy);
    }
    void requestRecopy() const
    {
        Recopy recopy;
        {
            std::lock_guard lock(m_mutex);
            recopy = m_recopy;
        }
        if (recopy)
            recopy();
    }

private:
    mutable std::mutex m_mutex;
    Wanted m_wanted;
    Recopy m_recopy;
};

// The raster side's own copy of a texture's pixels, held in the format the
// painter draws fastest: width x height premultiplied 32-bit ARGB words
// (QImage::Format_ARGB32_Premultiplied), rows without padding. The copy
// converts the lent RGBA bytes in the same pass that moves them, so no
// repaint converts them again. Published whole and never changed afterwards,
// so the UI thread may read it without a lock while it holds a reference.
struct QRW_HOST_EXPORT TextureImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>> pixels;
    // Whether `pixels` holds the frame: false after a copy that made only
    // the reduced pixels (see ReducedPlace); the storage is kept all the same.
    bool whole = false;
    // Every alpha of the pixels copied is 255: the image draws as RGB32,
    // copied rather than blended.
    bool opaque = false;
    // The pixels as last drawn smoothly at a reduced size, and the device
    // rectangle they were drawn into: repaints of the same frame reuse them.
    // Touched only by the UI thread while it holds the image; a new copy into
    // the image marks them stale and keeps their storage for the next frame.
    struct Reduced {
        QRectF device;
        QImage pixels;
        bool made = false;
        // Made by the copy rather than by a drawing.
        bool byCopy = false;
    };
    mutable Reduced reduced;
    // Where the texture's views last drew it smoothly reduced, shared by the
    // images of one texture: the copy makes the reduced pixels for that place
    // while the frame's rows are still in the cache. Null: no reduction.
    std::shared_ptr<ReducedPlace> place;

    // Replaces the pixels with width x height RGBA bytes, rows without padding;
    // keeps the storage when the size does not change. Makes the reduced
    // pixels too where `place` names a reduction, and then only those unless
    // the place wants the whole frame.
    void assignRgba(const std::uint8_t* rgba, std::size_t newWidth, std::size_t newHeight);
    static TextureImage fromRgba(const std::uint8_t* rgba, std::size_t width, std::size_t height);

    // The pixels for a painter, without a copy, valid while this image lives;
    // null for an image of no pixels or without the whole frame.
    QImage image() const;

    // Two converted frame rows, for a copy that makes only the reduction.
    std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>> scratchRows;
};

} // namespace qrw::host
