#pragma once

#include "state_holder.h"
#include "waveform_texture.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace qrw {

class TextureRegistry;

// The 276 x 276 canvas of a square scope, drawn by one widget at the panel's
// scale. A subclass paints the layers under its graticule (frame, textures)
// on every repaint and the graticule layers into a kept image of the
// device pixels, drawn again only when the subclass drops it or the scale
// changes: a new texture image repaints only the textures. The texture
// layers follow the still overlay and the texture slots' registration.
// UI thread.
class SquareScopeCanvas : public QWidget {
public:
    static constexpr int logicalSize = 276;

    explicit SquareScopeCanvas(QWidget* parent = nullptr);
    ~SquareScopeCanvas() override;

    // The factor the canvas is drawn with; the panel sizes the widget to it.
    virtual void setScale(double scale);
    double scale() const { return m_scale; }

    // Null while a placeholder stands in: before the texture slots are
    // registered, or while the overlay is off for the still.
    const WaveformTexture* liveTexture() const { return m_live.get(); }
    const WaveformTexture* stillTexture() const { return m_still.get(); }

    // All layers in canvas coordinates, at the painter's transform.
    void paintLayers(QPainter& painter) const;
    // The canvas drawn at `scale` into an image of the scaled size.
    QImage render(double scale) const;

protected:
    // Starts following the overlay and the UI state for the textures of
    // `liveSlot` and the still slot above it.
    void watchTextures(int liveSlot);
    virtual void paintUnder(QPainter& painter) const = 0;
    virtual void paintOver(QPainter& painter) const = 0;
    // The graticule layers changed.
    void dropOverImage();

    void paintEvent(QPaintEvent* event) override;

private:
    struct TextureLayers {
        bool initialized = false;
        bool overlay = false;
        TextureRegistry* registry = nullptr;
        bool operator==(const TextureLayers&) const = default;
    };
    void rebuildTextures();
    std::unique_ptr<WaveformTexture> texture(const TextureLayers& layers, int slot, WaveformTexture::Layer layer);

    double m_scale = 1.0;
    int m_liveSlot = -1;
    std::optional<TextureLayers> m_built;
    std::unique_ptr<WaveformTexture> m_live;
    std::unique_ptr<WaveformTexture> m_still;
    QImage m_over;
    StateWatch m_overlayWatch;
    StateWatch m_uiWatch;
};

// The frame of the vectorscope and the diamond: a black box inset by 4 with
// a grey border drawn inside it.
inline constexpr double squareFrameInset = 4.0;
inline constexpr double kSquareFrameBorder = 0.5;
QRectF squareFrameRect();
// Inside the border, where the frame's stack is clipped.
QRectF squareFrameInner();
void paintSquareFrame(QPainter& painter);

} // namespace qrw
