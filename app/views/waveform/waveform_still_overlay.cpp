#include "waveform_still_overlay.h"

#include "waveform_box.h"
#include "waveform_graticule.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace qrw {

namespace {

constexpr int boxWidth = geometry::waveformWidth;
constexpr int boxHeight = geometry::waveformHeight;

} // namespace

StillWaveformOverlay::StillWaveformOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent)
    : QWidget(parent), m_texture(stillTexture.release())
{
    setFixedSize(boxWidth, boxHeight);
    m_texture->setParent(this);
    m_texture->installEventFilter(this);
    OverlayState& overlay = OverlayState::instance();
    const HandlerId id = overlay.listen([this] { apply(); });
    m_watch = StateWatch([id] { OverlayState::instance().unlisten(id); });
}

void StillWaveformOverlay::apply()
{
    const OverlayState& overlay = OverlayState::instance();
    m_cut = cutFor(overlay);
    m_opaque = overlay.mode() == OverlayMode::splitVertical;

    // The texture is scaled only by the tile, so it sits centred in the box.
    const QSize size = m_texture->size();
    const QPoint origin((boxWidth - size.width()) / 2, (boxHeight - size.height()) / 2);
    m_texture->move(origin);
    // A mask is made of whole pixels: each edge goes to the nearest column.
    QRegion visible;
    for (const ClipRect& r : m_cut) {
        const int left = static_cast<int>(std::lround(r.left));
        const int right = static_cast<int>(std::lround(r.left + r.width));
        const int top = static_cast<int>(std::lround(r.top));
        const int bottom = static_cast<int>(std::lround(r.top + r.height));
        if (right > left && bottom > top) {
            visible += QRect(left, top, right - left, bottom - top).translated(-origin);
        }
    }
    // An empty mask would show everything, so a still without columns is hidden.
    m_texture->setVisible(!visible.isEmpty());
    if (!visible.isEmpty()) {
        m_texture->setMask(visible);
    }
    update();
}

bool StillWaveformOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_texture && event->type() == QEvent::Resize) {
        apply();
    }
    return QWidget::eventFilter(watched, event);
}

void StillWaveformOverlay::paintEvent(QPaintEvent*)
{
    QPainterPath clip;
    for (const ClipRect& r : m_cut) {
        clip.addRect(QRectF(r.left, r.top, r.width, r.height));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    WaveformBox box;
    box.fill = m_opaque ? QColor(Qt::black) : QColor(0, 0, 0, static_cast<int>(std::lround(veilOpacity * 255)));
    box.paint(painter, QRectF(0, 0, boxWidth, boxHeight));
}

WaveformStillOverlay::WaveformStillOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent)
    : StillWaveformOverlay(std::move(stillTexture), parent)
{
    apply();
}

std::vector<ClipRect> WaveformStillOverlay::cutFor(const OverlayState& overlay) const
{
    return {waveformStillCut(overlay.mode(), overlay.splitPosition(), overlay.sideFlipped(), boxWidth, boxHeight)};
}

ParadeStillOverlay::ParadeStillOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent)
    : StillWaveformOverlay(std::move(stillTexture), parent)
{
    apply();
}

std::vector<ClipRect> ParadeStillOverlay::cutFor(const OverlayState& overlay) const
{
    ParadeSplitClipper next({overlay.splitPosition(), overlay.sideFlipped(), boxWidth, boxHeight,
                             overlay.mode() == OverlayMode::splitVertical});
    if (!m_clipper || next.shouldReclip(*m_clipper)) {
        m_clip = next.clip();
    }
    m_clipper = next;
    return m_clip;
}

} // namespace qrw
