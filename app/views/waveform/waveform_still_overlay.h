#pragma once

#include "overlay_state.h"
#include "still_overlay_cut.h"
#include "state_holder.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace qrw {

// The still waveform over a waveform tile while the still overlay is on,
// cut as the still is cut over the picture. A 580 x 256 box: under a
// vertical split an opaque background hides the live waveform in the still's
// columns; otherwise the whole still lies over the live one on a 30 % black
// veil. Watches OverlayState. UI thread.
class StillWaveformOverlay : public QWidget {
public:
    static constexpr double veilOpacity = 0.3;

    // The part of the box the still covers, in box coordinates.
    const std::vector<ClipRect>& cut() const { return m_cut; }
    QWidget* stillTexture() const { return m_texture; }

protected:
    StillWaveformOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent);
    // Called on every change of the overlay state, and once at construction.
    void apply();
    virtual std::vector<ClipRect> cutFor(const OverlayState& overlay) const = 0;
    void paintEvent(QPaintEvent* event) override;
    // The texture takes the still's size when its first image arrives.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_texture;
    std::vector<ClipRect> m_cut;
    bool m_opaque = true;
    StateWatch m_watch;
};

// Over the luminance, RGB and black-level tiles.
class WaveformStillOverlay : public StillWaveformOverlay {
public:
    explicit WaveformStillOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent = nullptr);

protected:
    std::vector<ClipRect> cutFor(const OverlayState& overlay) const override;
};

// Over the parade tiles: each third shows the still in its own columns.
class ParadeStillOverlay : public StillWaveformOverlay {
public:
    explicit ParadeStillOverlay(std::unique_ptr<QWidget> stillTexture, QWidget* parent = nullptr);

protected:
    std::vector<ClipRect> cutFor(const OverlayState& overlay) const override;

private:
    mutable std::optional<ParadeSplitClipper> m_clipper;
    mutable std::vector<ClipRect> m_clip;
};

} // namespace qrw
