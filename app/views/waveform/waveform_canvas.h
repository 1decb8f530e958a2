#pragma once

#include "waveform_graticule_painter.h"
#include "waveform_marker_painter.h"
#include "waveform_still_overlay.h"
#include "waveform_texture.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

namespace qrw {

// The black box behind the waveform image, placed at the image's margin.
class WaveformBackgroundPainter {
public:
    explicit WaveformBackgroundPainter(double left) : m_left(left) {}
    void paint(QPainter& painter, const QSizeF& size) const;
    QRectF box() const;
    bool shouldRepaint(const WaveformBackgroundPainter& previous) const { return m_left != previous.m_left; }

private:
    double m_left;
};

// A waveform tile's 600 x 276 canvas, drawn by one widget at the tile's
// scale: from bottom to top the black box, the live texture, the still
// overlay, the graticule and the marker layer, clipped to the canvas. One
// widget instead of a stack keeps a repaint to a single paint under one
// scale transform; a new image of a texture repaints only this widget. The
// layers under and over the textures change only with a rebuild or a new
// scale, so each is kept as an image of the device pixels and drawn again
// only then; a frame copies them around the new texture images. UI thread.
class WaveformCanvas : public QWidget {
public:
    static constexpr int logicalWidth = 600;
    static constexpr int logicalHeight = 276;
    // The black box is one row shorter than the image it lies under.
    static constexpr int boxHeight = 255;

    explicit WaveformCanvas(QWidget* parent = nullptr);
    ~WaveformCanvas() override;

    // The factor the canvas is drawn with; the tile sizes the widget to it.
    void setScale(double scale);
    double scale() const { return m_scale; }

    // Each returns whether the layer asked for a repaint.
    bool setBackground(WaveformBackgroundPainter painter);
    bool setGraticule(WaveformGraticulePainter painter);
    bool setMarkers(WaveformMarkerPainter painter);
    // The textures' top-left corner, the image's margin on the canvas.
    void setImageOrigin(QPoint origin);
    // Null for an empty placeholder.
    void setLiveTexture(std::unique_ptr<WaveformTexture> texture);
    // Null while the overlay is off.
    void setStillOverlay(std::unique_ptr<StillWaveformOverlay> overlay);

    QPoint imageOrigin() const { return m_origin; }
    const WaveformTexture* liveTexture() const { return m_live.get(); }
    StillWaveformOverlay* stillOverlay() const { return m_still.get(); }
    const std::optional<WaveformGraticulePainter>& graticule() const { return m_graticule; }
    const std::optional<WaveformMarkerPainter>& markers() const { return m_markers; }

    // All layers in canvas coordinates, whatever the painter's transform.
    void paintLayers(QPainter& painter) const;
    // The canvas drawn at `scale` into an image of the scaled size.
    QImage render(double scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename Painter>
    bool replace(std::optional<Painter>& layer, Painter next);
    // Whether an opaque live image hides the whole box.
    bool hidesBox() const;
    void paintBox(QPainter& painter) const;
    // The box unless the live image hides it.
    void paintUnder(QPainter& painter) const;
    void paintTextures(QPainter& painter) const;
    void paintOver(QPainter& painter) const;
    // The layers under or over the textures at the widget's device pixels,
    // clipped to the canvas or only to the widget's bounds.
    enum class LayerClip { canvas, widget };
    QImage layerImage(void (WaveformCanvas::*paint)(QPainter&) const, LayerClip clip) const;
    void dropLayerImages();

    double m_scale = 1.0;
    QPoint m_origin;
    std::optional<WaveformBackgroundPainter> m_background;
    std::unique_ptr<WaveformTexture> m_live;
    std::unique_ptr<StillWaveformOverlay> m_still;
    std::optional<WaveformGraticulePainter> m_graticule;
    std::optional<WaveformMarkerPainter> m_markers;
    QImage m_under;
    QImage m_over;
};

} // namespace qrw
