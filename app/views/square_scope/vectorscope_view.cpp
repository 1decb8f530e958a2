/*
 * Draws the vectorscope in two passes: paintUnder() lays the frame and the magnified textures,
 * paintOver() the markers and graticule. A changed stored scale goes through followScale() into
 * the animation, whose steps set the drawn zoom and request a repaint. The graticule and the
 * picker watcher instead replace a stored painter and call dropOverImage().
 */
#include "vectorscope_view.h"

#include "app_settings_notifier.h"
#include "color_space_label.h"
#include "texture_registry.h"

#include <QPainter>

#include <cmath>

namespace qrw {

QEasingCurve VectorscopeView::scaleCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point must be (1, 1), where an easing curve has to end.
    curve.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

VectorscopeView::VectorscopeView(QWidget* parent) : SquareScopeCanvas(parent), m_label(new ColorSpaceLabel(this))
{
    setObjectName(QStringLiteral("vectorscopeView"));
    // Drawn and target zoom start equal, so the view opens at the stored scale without a move.
    m_imageZoom = m_targetZoom = geometry::boundedVectorscopeZoom(AppSettingsNotifier::instance().state().vScopeScale);
    m_animation.setDuration(scaleAnimationMs);
    m_animation.setEasingCurve(scaleCurve());
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_imageZoom = value.toDouble();
        update();
    });

    m_graticule.emplace([this](const VectorscopeGraticulePainter& painter) {
        m_painter = painter;
        dropOverImage();
    });
    m_settingsWatch =
        AppSettingsNotifier::instance().watch([this](const AppSettings& s) { followScale(s.vScopeScale); });
    // While the new painter sees no reason to repaint, the old one stays and the over image is
    // kept.
    m_pickerWatch = ColorPickerState::instance().watch([this](const ColorPickerData& data) {
        VectorscopeMarkerPainter next(data, false);
        if (!m_markers || next.shouldRepaint(*m_markers)) {
            m_markers = std::move(next);
            dropOverImage();
        }
    });
    m_markers.emplace(ColorPickerState::instance().read(), false);
    watchTextures(TextureRegistry::kVectorscopeSlot);
    setScale(1.0);
}

VectorscopeView::~VectorscopeView() = default;

void VectorscopeView::setScale(double scale)
{
    SquareScopeCanvas::setScale(scale);
    // Rounded to whole pixels: at scale 1.25 the inset of 8 becomes 10.
    const int inset = static_cast<int>(std::lround(labelInset * scale));
    m_label->setScale(scale);
    m_label->move(inset, inset);
}

geometry::SquareRect VectorscopeView::imageRect() const
{
    return geometry::vectorscopeImageRect(m_imageZoom);
}

void VectorscopeView::followScale(double stored)
{
    const double target = geometry::boundedVectorscopeZoom(stored);
    // Compares with the target, not the drawn zoom, so a notice about another setting does not
    // restart a move under way.
    if (target == m_targetZoom) {
        return;
    }
    m_targetZoom = target;
    // From wherever the image is, even halfway through the previous move.
    m_animation.stop();
    // A move from 1.0 to 2.0 caught at 1.4 by a new target of 3.0 runs from 1.4 to 3.0 in a full
    // 250 ms.
    m_animation.setStartValue(m_imageZoom);
    m_animation.setEndValue(target);
    m_animation.start();
}

void VectorscopeView::paintUnder(QPainter& painter) const
{
    paintSquareFrame(painter);
    const geometry::SquareRect r = imageRect();
    // The frame is already painted, so it shows even without a texture.
    if (r.side <= 0.0 || (!liveTexture() && !stillTexture())) {
        return;
    }
    painter.save();
    // A clip takes the image off the painter's fast path: only where it reaches past the frame.
    const QRectF image(r.left, r.top, r.side, r.side);
    if (!squareFrameInner().contains(image)) {
        painter.setClipRect(squareFrameInner(), Qt::IntersectClip);
    }
    painter.translate(r.left, r.top);
    // The textures paint in a square of kSquareScopeSize units; this stretches that square to the
    // image's side.
    painter.scale(r.side / geometry::kSquareScopeSize, r.side / geometry::kSquareScopeSize);
    // The order matters: the still has to land on top of the live texture. Either may be null.
    for (const WaveformTexture* texture : {liveTexture(), stillTexture()}) {
        if (texture != nullptr) {
            texture->paint(painter, QPointF(0, 0));
        }
    }
    painter.restore();
}

void VectorscopeView::paintOver(QPainter& painter) const
{
    painter.save();
    painter.setClipRect(squareFrameInner(), Qt::IntersectClip);
    const QSizeF size(logicalSize, logicalSize);
    // Markers come first, so the graticule is drawn over them.
    if (m_markers) {
        m_markers->paint(painter, size);
    }
    if (m_painter) {
        m_painter->paint(painter, size);
    }
    painter.restore();
}

} // namespace qrw
