#pragma once

#include "qrw_host/host_export.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "qrw_host/filter_quality.h"
#include "qrw_host/texture_image.h"

class QPainter;
class QRectF;

namespace qrw::host {

class Host;

// Shows one external texture, scaled to the widget, and repaints whenever the
// raster thread has copied a new image of it. While the texture has no image
// it paints nothing (an empty placeholder). UI thread only; the view may
// outlive the host and then shows nothing.
class QRW_HOST_EXPORT TextureView : public QWidget {
    Q_OBJECT

public:
    TextureView(Host& host, std::int64_t textureId, FilterQuality quality = FilterQuality::low,
                QWidget* parent = nullptr);

    std::int64_t textureId() const { return m_textureId; }
    void setTextureId(std::int64_t textureId);
    FilterQuality filterQuality() const { return m_quality; }
    void setFilterQuality(FilterQuality quality);

    // The image's size in pixels; empty before the first image.
    QSize sizeHint() const override;

    // Draws an image into `target` with the given quality; draws nothing for a
    // null or empty image. For painters of views that draw over a texture.
    static void paint(QPainter& painter, const QRectF& target, const TextureImage* image, FilterQuality quality);
    static void paint(QPainter& painter, const QRectF& target, const Host& host, std::int64_t textureId,
                      FilterQuality quality);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Host> m_host;
    std::int64_t m_textureId;
    FilterQuality m_quality;
};

} // namespace qrw::host
