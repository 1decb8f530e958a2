/*
 * Draws a waveform tile in layers: box, live texture, still overlay, graticule, markers. A
 * placement holds the scale plus a left shift and a right gutter that make room for graticule
 * labels; a new scale, graticule or image origin computes it again. The box, and the graticule
 * with its markers, are cached as two images that are dropped when a layer or the placement
 * changes and rebuilt by the next paint, while the textures are drawn on each paint. render draws
 * the same layers through paintLayers, without the cache.
 */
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

QTransform WaveformCanvasPlacement::toScreen() const
{
    // Only x is shifted, and after scaling: at scale 0.5 with shift 6, logical x = 10 lands on 11.
    return QTransform(scale, 0.0, 0.0, scale, shift, 0.0);
}

QSize WaveformCanvasPlacement::size() const
{
    // Shift and gutter are already screen pixels, so they are added unscaled.
    return {static_cast<int>(std::lround(shift + WaveformCanvas::logicalWidth * scale + rightGutter)),
            static_cast<int>(std::lround(WaveformCanvas::logicalHeight * scale))};
}

int WaveformCanvasPlacement::canvasRight() const
{
    return static_cast<int>(std::lround(shift + WaveformCanvas::logicalWidth * scale));
}

WaveformCanvas::WaveformCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(logicalWidth, logicalHeight);
}

WaveformCanvas::~WaveformCanvas() = default;

void WaveformCanvas::setScale(double scale)
{
    m_placement = placementAt(scale);
    // The cached layers were drawn with the old placement and would appear at the wrong scale.
    dropLayerImages();
    setFixedSize(m_placement.size());
    update();
}

WaveformCanvasPlacement WaveformCanvas::placementAt(double scale) const
{
    WaveformCanvasPlacement placement{scale};
    if (m_graticule) {
        // The margin left of the image origin already holds part of the labels: with 30 px needed,
        // an origin at x = 40 and scale 0.5, 20 px are there and the shift is 10.
        const LabelGutters room = WaveformGraticulePainter::gutters(m_graticule->graticule(logicalWidth), scale);
        // Whole pixels, so that at 1:1 and above the image stays on pixel edges.
        placement.shift = std::max(0.0, std::ceil(room.left - m_origin.x() * scale));
        placement.rightGutter = room.right;
    }
    return placement;
}

// Lowering the scale narrows the canvas but can widen the shift as the margin left of the origin
// shrinks, so only the width right of the origin counts as gain. If that is 500 and the canvas is
// 49 px too wide, the scale drops by 50 / 500 = 0.1.
double WaveformCanvas::scaleToFit(double scale, int width) const
{
    const WaveformCanvasPlacement at = placementAt(scale);
    const double over = at.shift + logicalWidth * scale + at.rightGutter - width;
    if (over <= 0.0) {
        return scale;
    }
    // The gutters never widen as the canvas shrinks (the labels' size only
    // falls with it) and the whole-pixel shift gains less than a pixel, so
    // one step leaves room enough for the image.
    return std::max(0.0, scale - (over + 1.0) / (logicalWidth - m_origin.x()));
}

void WaveformCanvas::updatePlacement()
{
    const WaveformCanvasPlacement next = placementAt(m_placement.scale);
    if (!(next == m_placement)) {
        m_placement = next;
        dropLayerImages();
        setFixedSize(m_placement.size());
        update();
    }
}

template <typename Painter>
bool WaveformCanvas::replace(std::optional<Painter>& layer, Painter next)
{
    // Compared before the old painter is overwritten. The new one is stored even when no repaint
    // is needed, so the next comparison is with the latest.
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
    const bool repaint = replace(m_graticule, std::move(painter));
    // Must follow the replacement, since the gutters are measured from the stored graticule. The
    // returned flag speaks of the layer only, not of a changed placement.
    updatePlacement();
    return repaint;
}

bool WaveformCanvas::setMarkers(WaveformMarkerPainter painter)
{
    return replace(m_markers, std::move(painter));
}

void WaveformCanvas::setImageOrigin(QPoint origin)
{
    if (origin != m_origin) {
        m_origin = origin;
        // The box and graticule are not given the origin, so their images are dropped only if the
        // placement changes.
        updatePlacement();
        update();
    }
}

void WaveformCanvas::setLiveTexture(std::unique_ptr<WaveformTexture> texture)
{
    // The canvas owns the texture; null removes the layer. The cached images hold no texture and
    // stay.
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

void WaveformCanvas::paintLayers(QPainter& painter, const WaveformCanvasPlacement& placement) const
{
    painter.save();
    // Set before the scaling, so this clip is in the caller's coordinates and also bounds the
    // labels in the gutters.
    painter.setClipRect(QRect(QPoint(0, 0), placement.size()), Qt::IntersectClip);
    painter.save();
    // The box and the image end at the canvas's right edge, short of a gutter there.
    painter.setClipRect(QRect(0, 0, placement.canvasRight(), placement.size().height()), Qt::IntersectClip);
    painter.setWorldTransform(placement.toScreen(), true);
    painter.setClipRect(QRectF(0, 0, logicalWidth, logicalHeight), Qt::IntersectClip);
    paintUnder(painter);
    paintTextures(painter);
    // Lifts the tighter clip so that labels can reach the right gutter; it also undoes the
    // transform, which is therefore set again.
    painter.restore();
    painter.setWorldTransform(placement.toScreen(), true);
    paintOver(painter);
    painter.restore();
}

QImage WaveformCanvas::render(double scale) const
{
    // Works from a placement of its own, so the widget's scale, size and cached images stay as
    // they are.
    const WaveformCanvasPlacement placement = placementAt(scale);
    QImage image(placement.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLayers(painter, placement);
    return image;
}

QImage WaveformCanvas::layerImage(void (WaveformCanvas::*paint)(QPainter&) const) const
{
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels; with the ratio set on the image, painting still uses widget
    // coordinates.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setWorldTransform(m_placement.toScreen());
    (this->*paint)(painter);
    return image;
}

void WaveformCanvas::paintEvent(QPaintEvent*)
{
    // Testing one image is enough, as both are built and dropped together. The box is cached even
    // while the live texture hides it, so a later texture that does not hide it needs no rebuild.
    if (m_over.isNull() || m_over.devicePixelRatio() != devicePixelRatioF()) {
        // The box, as painted directly, is clipped by the widget's bounds only.
        m_under = layerImage(&WaveformCanvas::paintBox);
        m_over = layerImage(&WaveformCanvas::paintOver);
    }
    // The widget's own bounds clip: a clip set here under the scale would
    // push every fill off the painter's fast path. A gutter on the right is
    // kept clear of the box and the image by a clip of whole pixels.
    QPainter painter(this);
    if (m_placement.rightGutter > 0.0) {
        painter.setClipRect(QRect(0, 0, m_placement.canvasRight(), height()));
    }
    if (!hidesBox()) {
        painter.drawImage(QPointF(0, 0), m_under);
    }
    painter.save();
    painter.setWorldTransform(m_placement.toScreen(), true);
    paintTextures(painter);
    painter.restore();
    // The labels in the right gutter belong to the upper layer and would be cut off by the clip.
    painter.setClipping(false);
    painter.drawImage(QPointF(0, 0), m_over);
}

} // namespace qrw
