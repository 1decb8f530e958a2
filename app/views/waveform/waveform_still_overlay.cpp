/*
 * Works out which part of the waveform box the still covers and paints the still there. Each
 * overlay change runs apply(), which gets the cut from the subclass through cutFor(), derives a
 * whole-pixel region from it and then reports the change. paint() only reads this stored result:
 * the background follows the exact cut, the still's texture the rounded one.
 */
#include "waveform_still_overlay.h"

#include "waveform_box.h"
#include "waveform_graticule.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qrw {

namespace {

constexpr int boxWidth = geometry::kWaveformWidth;
constexpr int boxHeight = geometry::kWaveformHeight;

} // namespace

StillWaveformOverlay::StillWaveformOverlay(std::unique_ptr<WaveformTexture> texture, std::function<void()> changed)
    : m_texture(std::move(texture)), m_changed(std::move(changed))
{
    // apply() can't run in this constructor: cutFor() is pure virtual until the subclass exists,
    // so each subclass constructor makes the first call.
    OverlayState& overlay = OverlayState::instance();
    const HandlerId id = overlay.listen([this] { apply(); });
    m_watch = StateWatch([id] { OverlayState::instance().unlisten(id); });
}

StillWaveformOverlay::~StillWaveformOverlay() = default;

void StillWaveformOverlay::apply()
{
    const OverlayState& overlay = OverlayState::instance();
    m_cut = cutFor(overlay);
    m_opaque = overlay.mode() == OverlayMode::splitVertical;
    // The still's pixels show in whole columns: each edge goes to the nearest one.
    m_visible = QRegion();
    for (const ClipRect& r : m_cut) {
        // Both edges are rounded, not the width, so neighbouring cuts still meet. A left of 100.4
        // and a width of 50.2 give the edges 100 and 151.
        const int left = static_cast<int>(std::lround(r.left));
        const int right = static_cast<int>(std::lround(r.left + r.width));
        const int top = static_cast<int>(std::lround(r.top));
        const int bottom = static_cast<int>(std::lround(r.top + r.height));
        // A sliver can round to nothing: 10.1 and 10.4 both become 10, and no rectangle is added.
        if (right > left && bottom > top) {
            m_visible += QRect(left, top, right - left, bottom - top);
        }
    }
    m_changed();
}

void StillWaveformOverlay::paint(QPainter& painter, QPointF origin) const
{
    painter.save();
    painter.translate(origin);
    QPainterPath clip;
    for (const ClipRect& r : m_cut) {
        clip.addRect(QRectF(r.left, r.top, r.width, r.height));
    }
    // The inner save confines the antialiased, fractional clip to the background; the texture
    // below is clipped to whole pixels instead.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip, Qt::IntersectClip);
    WaveformBox box;
    box.fill = m_opaque ? QColor(Qt::black) : QColor(0, 0, 0, static_cast<int>(std::lround(veilOpacity * 255)));
    box.paint(painter, QRectF(0, 0, boxWidth, boxHeight));
    painter.restore();
    if (m_texture && !m_visible.isEmpty()) {
        painter.setClipRegion(m_visible, Qt::IntersectClip);
        // Scaled only by the tile, the still sits centred in the box.
        const QSize size = m_texture->size();
        // Integer division keeps the offset whole: in a box 580 wide, a still 511 wide starts at
        // 34, not 34.5.
        m_texture->paint(painter, QPointF((boxWidth - size.width()) / 2, (boxHeight - size.height()) / 2));
    }
    painter.restore();
}

WaveformStillOverlay::WaveformStillOverlay(std::unique_ptr<WaveformTexture> texture, std::function<void()> changed)
    : StillWaveformOverlay(std::move(texture), std::move(changed))
{
    apply();
}

std::vector<ClipRect> WaveformStillOverlay::cutFor(const OverlayState& overlay) const
{
    return {waveformStillCut(overlay.mode(), overlay.splitPosition(), overlay.sideFlipped(), boxWidth, boxHeight)};
}

ParadeStillOverlay::ParadeStillOverlay(std::unique_ptr<WaveformTexture> texture, std::function<void()> changed)
    : StillWaveformOverlay(std::move(texture), std::move(changed))
{
    apply();
}

std::vector<ClipRect> ParadeStillOverlay::cutFor(const OverlayState& overlay) const
{
    ParadeSplitClipper next({overlay.splitPosition(), overlay.sideFlipped(), boxWidth, boxHeight,
                             overlay.mode() == OverlayMode::splitVertical});
    // The previous clipper decides whether the cached cut still holds. It is replaced even when
    // the cut is kept, so the next comparison is with the latest overlay state.
    if (!m_clipper || next.shouldReclip(*m_clipper)) {
        m_clip = next.clip();
    }
    m_clipper = next;
    return m_clip;
}

} // namespace qrw
