#pragma once

#include "waveform_graticule_painter.h"
#include "waveform_marker_painter.h"
#include "waveform_still_overlay.h"
#include "waveform_texture.h"

#include <QPoint>
#include <QTransform>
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

// Where a waveform canvas lands in its widget at one scale: drawn at `scale`,
// moved right by `shift` where the left labels need more room than the
// scaled margin, with `rightGutter` screen pixels past its right edge for
// labels there.
struct WaveformCanvasPlacement {
    double scale = 1.0;
    double shift = 0.0;
    double rightGutter = 0.0;

    // Canvas coordinates to the widget's.
    QTransform toScreen() const;
    // The widget's size: the canvas scaled and its gutters.
    QSize size() const;
    // The widget's x of the canvas's right edge, where the image is cut.
    int canvasRight() const;
    bool operator==(const WaveformCanvasPlacement&) const = default;
};

// A waveform tile's 600 x 276 canvas, drawn by one widget at the tile's
// scale: from bottom to top the black box, the live texture, the still
// overlay, the graticule and the marker layer, clipped to the canvas. One
// widget instead of a stack keeps a repaint to a single paint under one
// scale transform; a new image of a texture repaints only this widget. The
// layers under and over the textures change only with a rebuild or a new
// scale, so each is kept as an image of the device pixels and drawn again
// only then; a frame copies them around the new texture images. The widget
// is wider than the scaled canvas by the labels' gutters (placementAt), so no
// label stands over a trace. UI thread.
class WaveformCanvas : public QWidget {
public:
    static constexpr int logicalWidth = 600;
    static constexpr int logicalHeight = 276;
    // The black box is one row shorter than the image it lies under.
    static constexpr int boxHeight = 255;

    explicit WaveformCanvas(QWidget* parent = nullptr);
    ~WaveformCanvas() override;

    // The factor the canvas is drawn with; the widget takes the size of its
    // placement at that scale.
    void setScale(double scale);
    double scale() const { return m_placement.scale; }
    // The placement at `scale` for the current graticule and image origin.
    WaveformCanvasPlacement placementAt(double scale) const;
    // The largest scale up to `scale` whose placement is at most `width` wide.
    double scaleToFit(double scale, int width) const;
    const WaveformCanvasPlacement& placement() const { return m_placement; }
    QTransform toScreen() const { return m_placement.toScreen(); }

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

    // All layers as placed by `placement`, on a painter in widget coordinates.
    void paintLayers(QPainter& painter, const WaveformCanvasPlacement& placement) const;
    // The canvas drawn at `scale` into an image of its placement's size.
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
    // clipped to the widget's bounds.
    QImage layerImage(void (WaveformCanvas::*paint)(QPainter&) const) const;
    void dropLayerImages();
    // A new graticule or origin may change the gutters.
    void updatePlacement();

    WaveformCanvasPlacement m_placement;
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
