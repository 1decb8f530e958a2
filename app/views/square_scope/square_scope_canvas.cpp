/*
 * Draws a 276 x 276 canvas at any scale and keeps the textures under its graticule current.
 * watchTextures follows the overlay and the UI state, and their notices run rebuildTextures, which
 * remakes the texture objects only when its inputs differ. paintEvent paints the under layers
 * straight to the widget and lays the kept m_over image on top; dropOverImage empties that image,
 * so the next paint draws it afresh. paintLayers and render use the same two hooks without the
 * kept image.
 */
#include "square_scope_canvas.h"

#include "banded_fill.h"
#include "overlay_state.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"
#include "waveform_graticule_painter.h"

#include <QPainter>

#include <cmath>

namespace qrw {

QRectF squareFrameRect()
{
    // 276 less 4 on both sides leaves 268, so the box runs from 4 to 272.
    const double side = SquareScopeCanvas::logicalSize - 2 * squareFrameInset;
    return {squareFrameInset, squareFrameInset, side, side};
}

QRectF squareFrameInner()
{
    return squareFrameRect().adjusted(kSquareFrameBorder, kSquareFrameBorder, -kSquareFrameBorder, -kSquareFrameBorder);
}

void paintSquareFrame(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    fillRectInBands(painter, squareFrameRect(), Qt::black);
    // The border as four fills inside the box: a stroked outline costs more than the whole image.
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = graticuleLabelColor;
    border.setAlphaF(0.5F);
    const QRectF box = squareFrameRect();
    const double w = kSquareFrameBorder;
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), w), border);
    painter.fillRect(QRectF(box.left(), box.bottom() - w, box.width(), w), border);
    // The side strips stop short of the top and bottom ones: at half opacity a corner filled twice
    // would come out brighter.
    fillRectInBands(painter, QRectF(box.left(), box.top() + w, w, box.height() - 2 * w), border);
    fillRectInBands(painter, QRectF(box.right() - w, box.top() + w, w, box.height() - 2 * w), border);
    painter.restore();
}

SquareScopeCanvas::SquareScopeCanvas(QWidget* parent) : QWidget(parent)
{
    setFixedSize(logicalSize, logicalSize);
}

SquareScopeCanvas::~SquareScopeCanvas() = default;

void SquareScopeCanvas::setScale(double scale)
{
    m_scale = scale;
    // paintEvent tests the kept image for null and for its pixel ratio, not for its size, so a new
    // scale has to drop it here.
    dropOverImage();
    // Scale 0.5 gives a side of 138; a tiny scale still leaves one pixel.
    const int side = std::max(1, static_cast<int>(std::lround(logicalSize * scale)));
    setFixedSize(side, side);
}

void SquareScopeCanvas::watchTextures(int liveSlot)
{
    // Must be set before rebuildTextures runs, which takes this slot for the live image and the
    // next one up for the still.
    m_liveSlot = liveSlot;
    const HandlerId overlay = OverlayState::instance().listen([this] { rebuildTextures(); });
    m_overlayWatch = StateWatch([overlay] { OverlayState::instance().unlisten(overlay); });
    m_uiWatch = UIStateNotifier::instance().watch([this](const UIState&) { rebuildTextures(); });
    rebuildTextures();
}

std::unique_ptr<WaveformTexture> SquareScopeCanvas::texture(const TextureLayers& layers, int slot,
                                                            WaveformTexture::Layer layer)
{
    if (!layers.initialized || layers.registry == nullptr || layers.registry->host() == nullptr) {
        return nullptr;
    }
    TextureSlotNotifier* notifier = layers.registry->slot(slot);
    if (notifier == nullptr) {
        return nullptr;
    }
    return std::make_unique<WaveformTexture>(*layers.registry->host(), *notifier, layer, [this] { update(); });
}

void SquareScopeCanvas::rebuildTextures()
{
    const TextureLayers layers{UIStateNotifier::instance().state().texturesInitialized,
                               OverlayState::instance().active(), TextureRegistry::instance()};
    // Equal inputs keep the current textures. m_built is empty at first, so the first call gets
    // past this check.
    if (m_built && *m_built == layers) {
        return;
    }
    m_built = layers;
    m_live = texture(layers, m_liveSlot, WaveformTexture::Layer::live);
    m_still = layers.overlay ? texture(layers, m_liveSlot + 1, WaveformTexture::Layer::still) : nullptr;
    update();
}

void SquareScopeCanvas::dropOverImage()
{
    m_over = QImage();
    update();
}

void SquareScopeCanvas::paintLayers(QPainter& painter) const
{
    painter.save();
    // Intersecting keeps whatever clip the caller has already set.
    painter.setClipRect(QRectF(0, 0, logicalSize, logicalSize), Qt::IntersectClip);
    paintUnder(painter);
    paintOver(painter);
    painter.restore();
}

QImage SquareScopeCanvas::render(double scale) const
{
    const int side = static_cast<int>(std::lround(logicalSize * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintLayers(painter);
    return image;
}

void SquareScopeCanvas::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (m_over.isNull() || m_over.devicePixelRatio() != ratio) {
        // In device pixels: at scale 1.5 and ratio 2 the widget is 414 wide and the image 828.
        m_over = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_over.setDevicePixelRatio(ratio);
        m_over.fill(Qt::transparent);
        QPainter over(&m_over);
        over.scale(m_scale, m_scale);
        over.setClipRect(QRectF(0, 0, logicalSize, logicalSize));
        paintOver(over);
    }
    QPainter painter(this);
    painter.save();
    painter.scale(m_scale, m_scale);
    paintUnder(painter);
    painter.restore();
    // Drawn after the restore because the image already contains m_scale; under the scaled painter
    // it would be enlarged twice.
    painter.drawImage(QPointF(0, 0), m_over);
}

} // namespace qrw
