#pragma once

#include "overlay_state.h"
#include "still_overlay_cut.h"
#include "state_holder.h"
#include "waveform_texture.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace qrw {

// The still waveform over a waveform tile while the still overlay is on,
// cut as the still is cut over the picture. A 580 x 256 box painted by the
// tile's canvas: under a vertical split an opaque background hides the live
// waveform in the still's columns; otherwise the whole still lies over the
// live one on a 30 % black veil. Watches OverlayState and tells `changed`
// (the canvas) when the cut or the still's image changes. UI thread.
class StillWaveformOverlay {
public:
    static constexpr double veilOpacity = 0.3;

    StillWaveformOverlay(const StillWaveformOverlay&) = delete;
    StillWaveformOverlay& operator=(const StillWaveformOverlay&) = delete;
    virtual ~StillWaveformOverlay();

    // The part of the box the still covers, in box coordinates.
    const std::vector<ClipRect>& cut() const { return m_cut; }
    // The box pixels where the still's texture shows: the cut with each edge
    // on the nearest column. Empty when no column shows.
    const QRegion& visibleColumns() const { return m_visible; }
    // Null for an empty placeholder, before the texture slots are registered.
    const WaveformTexture* stillTexture() const { return m_texture.get(); }

    // The veil or background inside the cut, then the still's texture in its
    // columns, centred in the box whose top-left corner is at `origin`.
    void paint(QPainter& painter, QPointF origin) const;

protected:
    // `texture` may be null. The subclass calls apply() once it is built.
    StillWaveformOverlay(std::unique_ptr<WaveformTexture> texture, std::function<void()> changed);
    void apply();
    virtual std::vector<ClipRect> cutFor(const OverlayState& overlay) const = 0;

private:
    std::unique_ptr<WaveformTexture> m_texture;
    std::function<void()> m_changed;
    std::vector<ClipRect> m_cut;
    QRegion m_visible;
    bool m_opaque = true;
    StateWatch m_watch;
};

// Over the luminance, RGB and black-level tiles.
class WaveformStillOverlay : public StillWaveformOverlay {
public:
    explicit WaveformStillOverlay(
        std::unique_ptr<WaveformTexture> texture, std::function<void()> changed = [] {});

protected:
    std::vector<ClipRect> cutFor(const OverlayState& overlay) const override;
};

// Over the parade tiles: each third shows the still in its own columns.
class ParadeStillOverlay : public StillWaveformOverlay {
public:
    explicit ParadeStillOverlay(
        std::unique_ptr<WaveformTexture> texture, std::function<void()> changed = [] {});

protected:
    std::vector<ClipRect> cutFor(const OverlayState& overlay) const override;

private:
    mutable std::optional<ParadeSplitClipper> m_clipper;
    mutable std::vector<ClipRect> m_clip;
};

} // namespace qrw
