#pragma once

#include "color_matrix.h"
#include "mask_editor.h"
#include "mask_state.h"
#include "overlay_state.h"
#include "state_holder.h"
#include "texture_slot.h"

#include <qrw_host/host.h>

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>

namespace qrw {

class SplitHandle;

// The picture's layers, laid out in frame pixels and scaled uniformly into
// the 16:9 box of the widget: checkerboard, the picture group (live picture,
// still cut at the divider, false colour of both) drawn through the colour
// matrix, the mask editor and the divider handle. The textures are drawn
// from the host's latest images; with a colour filter the group is painted
// at device resolution into a buffer that the matrix then filters, so the
// cost follows the window, not the source. The records are looked up on every
// use: the registry may unregister them. UI thread only.
class PictureStack : public QWidget {
public:
    PictureStack(OverlayState& overlay, MaskState& mask, MaskEditor::MaskBroadcast broadcast, QWidget* parent);
    ~PictureStack() override;

    // Shows the records of the current texture registry drawn by `host`, or
    // nothing when `host` is null (textures not initialised).
    void attach(host::Host* host);

    QSizeF frameSize() const { return m_frame; }
    // Where the stack lies in the widget, in widget pixels.
    QRectF displayRect() const { return m_display; }
    // Widget pixels per frame pixel.
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Slot records in the order live picture, still, false colour, still false colour.
    using SlotRecords = std::array<TextureSlot, 4>;

    SlotRecords readSlots() const;
    // Lays the layers out and repaints.
    void relayout();
    // Lays the layers out; true when the frame, the stack or the display moved.
    bool layOut();
    // Whether the texture is one of the layers drawn now.
    bool drawsTexture(const SlotRecords& records, std::int64_t textureId) const;
    // Tells the host whether the live false colour is drawn, so that its
    // texture is not copied every frame while false colour is off.
    void markFalseColorDrawn(const SlotRecords& records);
    void releaseFalseColorTexture();
    void paintGroup(QPainter& painter, const SlotRecords& records) const;
    // The label of a live picture whose frame is no longer current, in widget pixels.
    void paintStaleMark(QPainter& painter, const SlotRecords& records) const;

    OverlayState& m_overlay;
    MaskState& m_mask;
    HandlerId m_overlayListener = 0;
    HandlerId m_maskListener = 0;
    StateWatch m_settingsWatch;
    StateWatch m_signalWatch;
    std::array<StateWatch, 4> m_slotWatches;
    QPointer<host::Host> m_host;
    QMetaObject::Connection m_frames;
    // A live frame has come that no paint has shown yet.
    bool m_unpaintedLiveFrame = false;
    // The live false-colour texture this stack told the host it does not draw.
    std::int64_t m_undrawnFalseColor = -1;

    QWidget* m_layers;
    MaskEditor* m_maskEditor;
    SplitHandle* m_splitHandle;

    QSizeF m_frame;
    QSizeF m_stack;
    QRectF m_display;
    double m_scale = 0;
    // Reused between frames while the filtered area keeps its size.
    QImage m_filtered;
};

} // namespace qrw
