#include "waveform_canvas.h"

#include "waveform_box.h"
#include "waveform_graticule.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace qrw {

QRectF WaveformBackgroundPainter::box() const
{
    return {m_left, geometry::kWaveformImageTop, geometry::kWaveformWidth, WaveformCanvas::boxHeight};
}

void WaveformBackgroundPainter::paint(QPainter& painter, const QSizeF&) const
{
    WaveformBox{Qt::black}.paint(painter, box());
}

WaveformCanvas::WaveformCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(logicalWidth, logicalHeight);
}

WaveformCanvas::~WaveformCanvas() = default;

void WaveformCanvas::setScale(double scale)
{
    m_scale = scale;
    dropLayerImages();
    setFixedSize(static_cast<int>(std::lround(logicalWidth * scale)),
                 static_cast<int>(std::lround(logicalHeight * scale)));
    update();
}

template <typename Painter>
bool WaveformCanvas::replace(std::optional<Painter>& layer, Painter next)
{
    const bool repaint = !layer || next.shouldRepaint(*layer);
    layer = std::move(next);
    if (repaint) {
        dropLayerImages();
        update();
    }
    return repaint;
}

bool WaveformCanvas::setBackground(WaveformBackgroundPainter painter)
{
    return replace(m_background, std::move(painter));
}

bool WaveformCanvas::setGraticule(WaveformGraticulePainter painter)
{
    return replace(m_graticule, std::move(painter));
}

bool WaveformCanvas::setMarkers(WaveformMarkerPainter painter)
{
    return replace(m_markers, std::move(painter));
}

void WaveformCanvas::setImageOrigin(QPoint origin)
{
    if (origin != m_origin) {
        m_origin = origin;
        update();
    }
}

void WaveformCanvas::setLiveTexture(std::unique_ptr<WaveformTexture> texture)
{
    m_live = std::move(texture);
    update();
}

void WaveformCanvas::setStillOverlay(std::unique_ptr<StillWaveformOverlay> overlay)
{
    m_still = std::move(overlay);
    update();
}

void WaveformCanvas::dropLayerImages()
{
    m_under = QImage();
    m_over = QImage();
}

bool WaveformCanvas::hidesBox() const
{
    return m_background && m_live && m_live->hides(m_background->box(), m_origin);
}

void WaveformCanvas::paintBox(QPainter& painter) const
{
    if (m_background) {
        m_background->paint(painter, QSizeF(logicalWidth, logicalHeight));
    }
}

void WaveformCanvas::paintUnder(QPainter& painter) const
{
    if (!hidesBox()) {
        paintBox(painter);
    }
}

void WaveformCanvas::paintTextures(QPainter& painter) const
{
    if (m_live) {
        m_live->paint(painter, m_origin);
    }
    if (m_still) {
        m_still->paint(painter, m_origin);
    }
}

void WaveformCanvas::paintOver(QPainter& painter) const
{
    const QSizeF size(logicalWidth, logicalHeight);
    if (m_graticule) {
        m_graticule->paint(painter, size);
    }
    if (m_markers) {
        m_markers->paint(painter, size);
    }
}

void WaveformCanvas::paintLayers(QPainter& painter) const
{
    painter.save();
    painter.setClipRect(QRectF(0, 0, logicalWidth, logicalHeight), Qt::IntersectClip);
    paintUnder(painter);
    paintTextures(painter);
    paintOver(painter);
    painter.restore();
}

QImage WaveformCanvas::render(double scale) const
{
    QImage image(static_cast<int>(std::lround(logicalWidth * scale)),
                 static_cast<int>(std::lround(logicalHeight * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintLayers(painter);
    return image;
}

QImage WaveformCanvas::layerImage(void (WaveformCanvas::*paint)(QPainter&) const, LayerClip clip) const
{
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(m_scale, m_scale);
    if (clip == LayerClip::canvas) {
        painter.setClipRect(QRectF(0, 0, logicalWidth, logicalHeight));
    }
    (this->*paint)(painter);
    return image;
}

void WaveformCanvas::paintEvent(QPaintEvent*)
{
    if (m_over.isNull() || m_over.devicePixelRatio() != devicePixelRatioF()) {
        // The box, as painted directly, is clipped by the widget's bounds only.
        m_under = layerImage(&WaveformCanvas::paintBox, LayerClip::widget);
        m_over = layerImage(&WaveformCanvas::paintOver, LayerClip::canvas);
    }
    // The widget's own bounds clip: a clip set here under the scale would
    // push every fill off the painter's fast path.
    QPainter painter(this);
    if (!hidesBox()) {
        painter.drawImage(QPointF(0, 0), m_under);
    }
    painter.save();
    painter.scale(m_scale, m_scale);
    paintTextures(painter);
    painter.restore();
    painter.drawImage(QPointF(0, 0), m_over);
}

} // namespace qrw
