#pragma once

#include "painter_layer.h"
#include "scope_set_sender.h"
#include "state_holder.h"
#include "waveform_graticule_painter.h"
#include "waveform_kind.h"
#include "waveform_marker_painter.h"

#include <QMargins>
#include <QWidget>

#include <memory>

namespace qrw {

class ScaledCanvas;
class StillWaveformOverlay;
class TextureRegistry;
class WaveformSlotHeader;

// The black box behind the waveform image, placed at the image's margin.
class WaveformBackgroundPainter {
public:
    explicit WaveformBackgroundPainter(double left) : m_left(left) {}
    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const WaveformBackgroundPainter& previous) const { return m_left != previous.m_left; }

private:
    double m_left;
};

// One waveform slot's tile: the header over a 600 x 276 canvas that stacks
// the black box, the live waveform texture, the still waveform while the
// overlay is on, the graticule and the marker layer. The 600 x 306 column is
// scaled uniformly to fit the tile and framed by ScopeFrame.
// It rebuilds on changes of the settings, the overlay, the colour-picker
// markers and the UI state, never per frame: the textures repaint on their
// own. UI thread.
class WaveformTile : public QWidget {
public:
    static constexpr int columnWidth = 600;
    static constexpr int columnHeight = 306;
    static constexpr int canvasWidth = 600;
    static constexpr int canvasHeight = 276;
    // The black box is one row shorter than the image it lies under.
    static constexpr int boxHeight = 255;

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

    // The unscaled 600 x 306 column.
    QWidget& column() const { return *m_column; }
    QWidget& canvas() const { return *m_canvas; }
    ScaledCanvas& scaledCanvas() const { return *m_scaled; }
    WaveformSlotHeader& header() const { return *m_header; }
    // The live texture, or an empty placeholder before the slots are registered.
    QWidget* liveTexture() const { return m_live; }
    // Null while the overlay is off.
    StillWaveformOverlay* stillOverlay() const { return m_still; }
    const PainterLayer<WaveformGraticulePainter>& graticule() const { return *m_graticule; }
    const PainterLayer<WaveformMarkerPainter>& markers() const { return *m_markers; }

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
    std::unique_ptr<QWidget> textureView(const TextureLayers& layers, int textureSlot) const;

    int m_slot;
    WaveformTextureSlots m_textures;
    QMargins m_margins;
    int m_rebuilds = 0;
    std::optional<TextureLayers> m_built;

    QWidget* m_column;
    WaveformSlotHeader* m_header;
    QWidget* m_canvas;
    PainterLayer<WaveformBackgroundPainter>* m_background;
    QWidget* m_live = nullptr;
    StillWaveformOverlay* m_still = nullptr;
    PainterLayer<WaveformGraticulePainter>* m_graticule;
    PainterLayer<WaveformMarkerPainter>* m_markers;
    ScaledCanvas* m_scaled;

    StateWatch m_settingsWatch;
    StateWatch m_overlayWatch;
    StateWatch m_pickerWatch;
    StateWatch m_uiWatch;
};

} // namespace qrw
