#pragma once

#include "scope_set_sender.h"
#include "state_holder.h"
#include "waveform_canvas.h"
#include "waveform_kind.h"

#include <QMargins>
#include <QWidget>

#include <memory>
#include <optional>

namespace qrw {

class ScaledCanvas;
class TextureRegistry;
class WaveformSlotHeader;

// One waveform slot's tile: the header over a 600 x 276 canvas that stacks
// the black box, the live waveform texture, the still waveform while the
// overlay is on, the graticule and the marker layer. The 600 x 306 column is
// scaled uniformly to fit the tile and framed by ScopeFrame: the canvas paints
// itself at the scale, the header's widgets are sized and their text set to it.
// It rebuilds on changes of the settings, the overlay, the colour-picker
// markers and the UI state, never per frame: a new texture image repaints the
// canvas alone. UI thread.
class WaveformTile : public QWidget {
public:
    static constexpr int columnWidth = 600;
    static constexpr int columnHeight = 306;
    static constexpr int canvasWidth = WaveformCanvas::logicalWidth;
    static constexpr int canvasHeight = WaveformCanvas::logicalHeight;
    static constexpr int boxHeight = WaveformCanvas::boxHeight;

    // Raises ArgumentError for a slot outside 0 to 2.
    WaveformTile(const WaveformTextureSlots& textures, int slot, QWidget* parent = nullptr, ScopeSetSender send = {});
    ~WaveformTile() override;

    // The slot's kind changed: the texture layers follow.
    void setTextureSlots(const WaveformTextureSlots& textures);

    int slot() const { return m_slot; }
    const WaveformTextureSlots& textureSlots() const { return m_textures; }
    // The image's margins on the canvas: room for the labels on the left.
    QMargins canvasMargins() const { return m_margins; }
    int rebuildCount() const { return m_rebuilds; }

    WaveformCanvas& canvas() const { return *m_canvas; }
    ScaledCanvas& scaledCanvas() const { return *m_scaled; }
    WaveformSlotHeader& header() const { return *m_header; }
    // Null while the overlay is off.
    StillWaveformOverlay* stillOverlay() const { return m_canvas->stillOverlay(); }

    static QMargins marginsFor(bool labels);

private:
    struct TextureLayers {
        WaveformTextureSlots textures;
        bool initialized = false;
        bool overlay = false;
        TextureRegistry* registry = nullptr;
        bool operator==(const TextureLayers&) const = default;
    };

    void rebuild();
    void place(double scale, const QRect& area);
    std::unique_ptr<WaveformTexture> texture(const TextureLayers& layers, int textureSlot,
                                             WaveformTexture::Layer layer) const;

    int m_slot;
    WaveformTextureSlots m_textures;
    QMargins m_margins;
    int m_rebuilds = 0;
    std::optional<TextureLayers> m_built;

    ScaledCanvas* m_scaled;
    WaveformSlotHeader* m_header;
    WaveformCanvas* m_canvas;

    StateWatch m_settingsWatch;
    StateWatch m_overlayWatch;
    StateWatch m_pickerWatch;
    StateWatch m_uiWatch;
};

} // namespace qrw
