/*
 * Shows the live picture, the still and their false-colour versions as one scaled stack, with the
 * mask editor and split handle as child widgets on top. attach connects a host; from then on slot
 * changes lead to layOut, and new frames of a drawn texture lead to a repaint. layOut derives the
 * frame size, stack size, display rectangle and scale that painting and the child widgets share.
 * paintEvent reads the slots afresh and paints the grid, then the group, through an off-screen
 * image if a colour matrix applies, and last the stale mark.
 */
#include "picture_stack.h"

#include "app_settings_notifier.h"
#include "live_road_state.h"
#include "mask_painter.h"
#include "picture_geometry.h"
#include "split_handle.h"
#include "stale_mark.h"
#include "still_overlay_clip.h"
#include "texture_registry.h"
#include "transparency_grid.h"

#include <qrw_host/texture_view.h>

#include <QPainter>

#include <algorithm>
#include <utility>

namespace qrw {

namespace {

// The order must match SlotIndex, because the records read from these slots are indexed by it.
constexpr std::array<int, 4> kSlotNumbers = {TextureRegistry::kPictureSlot, TextureRegistry::kPictureSlot + 1,
                                             TextureRegistry::kFalseColorSlot, TextureRegistry::kFalseColorSlot + 1};
enum SlotIndex { live = 0, still = 1, falseColor = 2, stillFalseColor = 3 };

QSizeF sizeOf(const TextureSlot& slot)
{
    return {static_cast<double>(slot.width), static_cast<double>(slot.height)};
}

QSizeF grow(QSizeF size, QSizeF layer)
{
    // Each side grows separately: 1920 x 800 and 1440 x 1080 together give 1920 x 1080.
    return {std::max(size.width(), layer.width()), std::max(size.height(), layer.height())};
}

} // namespace

PictureStack::PictureStack(OverlayState& overlay, MaskState& mask, MaskEditor::MaskBroadcast broadcast, QWidget* parent)
    : QWidget(parent),
      m_overlay(overlay),
      m_mask(mask),
      m_layers(new QWidget(this)),
      m_maskEditor(new MaskEditor(mask, std::move(broadcast), m_layers)),
      m_splitHandle(new SplitHandle(overlay, m_layers))
{
    setObjectName(QStringLiteral("pictureStack"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_overlayListener = m_overlay.listen([this] { relayout(); });
    m_maskListener = m_mask.listen([this] { relayout(); });
    m_settingsWatch = appSettingsHolder().watch([this](const AppSettings&) { update(); });
    m_signalWatch = signalStateProvider().watch([this](const SignalState&) { update(); });
    relayout();
}

PictureStack::~PictureStack()
{
    // Otherwise the host would keep the texture marked as undrawn after this widget is gone.
    releaseFalseColorTexture();
    m_overlay.unlisten(m_overlayListener);
    m_mask.unlisten(m_maskListener);
}

void PictureStack::attach(host::Host* host)
{
    disconnect(m_frames);
    for (StateWatch& watch : m_slotWatches) {
        watch.cancel();
    }
    // This has to run before m_host is replaced, since the mark was set on the old host.
    releaseFalseColorTexture();
    m_host = host;
    TextureRegistry* registry = TextureRegistry::instance();
    if (host != nullptr && registry != nullptr) {
        for (std::size_t i = 0; i < kSlotNumbers.size(); ++i) {
            if (TextureSlotNotifier* slot = registry->slot(kSlotNumbers[i])) {
                // A slot changes twice a frame (its size, then its buffer); what
                // is drawn changes only with the layout or the copied image.
                m_slotWatches[i] = slot->watch([this](const TextureSlot&) {
                    if (layOut()) {
                        update();
                    }
                });
            }
        }
        m_frames = connect(host, &host::Host::textureFrameUpdated, this, [this](qint64 textureId) {
            const SlotRecords records = readSlots();
            // Only the live texture sets this flag; paintEvent uses it to tell a new frame from a
            // repaint for other reasons.
            if (textureId == records[live].textureId) {
                m_unpaintedLiveFrame = true;
            }
            if (drawsTexture(records, textureId)) {
                update();
            }
        });
    }
    relayout();
}

PictureStack::SlotRecords PictureStack::readSlots() const
{
    // Slots that cannot be read keep their default record, so callers need no separate check.
    SlotRecords records{};
    TextureRegistry* registry = m_host ? TextureRegistry::instance() : nullptr;
    if (registry == nullptr) {
        return records;
    }
    for (std::size_t i = 0; i < kSlotNumbers.size(); ++i) {
        if (TextureSlotNotifier* slot = registry->slot(kSlotNumbers[i])) {
            records[i] = slot->read();
        }
    }
    return records;
}

// These conditions mirror the layers that paintGroup draws and must change along with them. If
// they differ, a visible layer misses its repaints, or its texture is reported to the host as
// undrawn.
bool PictureStack::drawsTexture(const SlotRecords& records, std::int64_t textureId) const
{
    const bool stillOn = m_overlay.active();
    const bool falseColorOn = m_overlay.falseColor();
    return textureId == records[live].textureId || (stillOn && textureId == records[still].textureId)
           || (falseColorOn && textureId == records[falseColor].textureId)
           || (falseColorOn && stillOn && textureId == records[stillFalseColor].textureId);
}

void PictureStack::markFalseColorDrawn(const SlotRecords& records)
{
    // The local name hides the enumerator: here it is the id of the live false-colour texture, not
    // a slot index.
    const std::int64_t live = records[falseColor].textureId;
    // -1 stands for no texture to mark. Turning false colour on gives -1, which differs from the
    // marked id, so the release below reports that texture as drawn again.
    const std::int64_t texture = drawsTexture(records, live) ? -1 : live;
    // The host hears only of changes, although this runs on every layout.
    if (texture == m_undrawnFalseColor) {
        return;
    }
    releaseFalseColorTexture();
    if (m_host && texture > 0) {
        m_host->setTextureDrawn(texture, false);
        m_undrawnFalseColor = texture;
    }
}

void PictureStack::releaseFalseColorTexture()
{
    if (m_host && m_undrawnFalseColor > 0) {
        m_host->setTextureDrawn(m_undrawnFalseColor, true);
    }
    // With the id back at -1, a second call does nothing.
    m_undrawnFalseColor = -1;
}

void PictureStack::relayout()
{
    layOut();
    // The repaint is unconditional because an overlay change, such as a moved divider, can alter
    // the image while layOut reports the same geometry.
    update();
}

// Recomputes the geometry and places the child widgets, but leaves the repaint to the caller. The
// result tells whether the frame, stack or display rectangle changed, which lets the slot watch
// skip needless repaints.
bool PictureStack::layOut()
{
    const QSizeF lastFrame = m_frame;
    const QSizeF lastStack = m_stack;
    const QRectF lastDisplay = m_display;
    const SlotRecords records = readSlots();
    markFalseColorDrawn(records);
    const bool shown = m_host != nullptr;
    const bool active = m_overlay.active();
    const bool falseColorOn = m_overlay.falseColor();
    m_frame = shown ? stackFrameSize(sizeOf(records[live]), sizeOf(records[still])) : QSizeF();

    // The stack is as large as its largest unpositioned layer.
    QSizeF stack;
    if (shown) {
        if (m_overlay.alphaGrid() || m_mask.active()) {
            stack = grow(stack, m_frame);
        }
        stack = grow(stack, sizeOf(records[live]));
        // With neither picture usable this is the fallback size, so an active still overlay gives
        // the stack an extent even then.
        const QSizeF clip = stillClipSize(sizeOf(records[live]), sizeOf(records[still]));
        if (active) {
            stack = grow(stack, clip);
        }
        if (falseColorOn) {
            stack = grow(stack, sizeOf(records[falseColor]));
        }
    }
    m_stack = stack;
    m_display = containRect(m_stack, pictureBoxRect(QRectF(rect())));
    // containRect scales both sides alike, so the width is enough: 960 shown for a stack of 1920
    // is 0.5. An empty display gives 0, at which the mask editor neither paints nor converts
    // positions.
    m_scale = m_display.isEmpty() ? 0.0 : m_display.width() / m_stack.width();

    const QRect layers = m_display.toAlignedRect();
    m_layers->setGeometry(layers);
    // Widgets sit on whole pixels, while the picture may not. A display starting at 10.4 puts the
    // layer widget at 10 and leaves 0.4 here for the children to add.
    const QPointF origin = m_display.topLeft() - QPointF(layers.topLeft());

    m_maskEditor->setVisible(shown && m_mask.active());
    const QRect editor = QRectF(origin, m_frame * m_scale).toAlignedRect();
    m_maskEditor->setGeometry(editor);
    // The editor's rectangle is rounded outwards as well, so it gets its own remaining fraction,
    // measured from its own corner.
    m_maskEditor->setFrame(m_frame, m_scale, origin - QPointF(editor.topLeft()));

    const auto handle = splitHandleRect(m_frame, m_overlay.mode(), m_overlay.splitPosition());
    m_splitHandle->setVisible(shown && active && handle.has_value());
    if (handle) {
        const QRectF shownHandle(origin + handle->topLeft() * m_scale, handle->size() * m_scale);
        m_splitHandle->setGeometry(shownHandle.toAlignedRect());
        m_splitHandle->setFrame(m_frame, m_scale);
        // The handle must lie above the mask editor, which could otherwise cover it and take its
        // mouse events.
        m_splitHandle->raise();
    }
    return m_frame != lastFrame || m_stack != lastStack || m_display != lastDisplay;
}

void PictureStack::resizeEvent(QResizeEvent*)
{
    relayout();
}

void PictureStack::paintGroup(QPainter& painter, const SlotRecords& records) const
{
    if (!m_host) {
        return;
    }
    const host::Host& host = *m_host;
    const auto textureRect = [](const TextureSlot& slot) { return QRectF(QPointF(0, 0), sizeOf(slot)); };
    const auto clipLayout = [&](const TextureSlot& texture) {
        // The box and cut depend on the live and still sizes, not on the texture passed in. The
        // still and its false-colour version are therefore cut at the same divider.
        return stillClipLayout(sizeOf(records[live]), sizeOf(records[still]), sizeOf(texture), m_overlay.mode(),
                               m_overlay.splitPosition(), m_overlay.sideFlipped());
    };
    // The dimming lies on the live layers only: the still over them stays as it is.
    const bool stale = signalStateProvider().read() != SignalState::live;
    host::TextureView::paint(painter, textureRect(records[live]), host, records[live].textureId,
                             host::FilterQuality::low);
    if (stale) {
        dimStaleImage(painter, textureRect(records[live]));
    }
    if (m_overlay.active()) {
        StillOverlayClip(clipLayout(records[still])).paint(painter, host.textureImage(records[still].textureId).get());
    }
    if (m_overlay.falseColor()) {
        // False colour is painted over the plain layers, with its own still on top, so the order
        // of these calls sets what is visible.
        host::TextureView::paint(painter, textureRect(records[falseColor]), host, records[falseColor].textureId,
                                 host::FilterQuality::low);
        if (stale) {
            dimStaleImage(painter, textureRect(records[falseColor]));
        }
        if (m_overlay.active()) {
            StillOverlayClip(clipLayout(records[stillFalseColor]))
                .paint(painter, host.textureImage(records[stillFalseColor].textureId).get());
        }
    }
}

void PictureStack::paintEvent(QPaintEvent*)
{
    if (m_display.isEmpty() || !m_host) {
        return;
    }
    const SlotRecords records = readSlots();
    // The title's rate: live frames that reach the screen. The empty image of
    // a switch and frames of a stale source are not the source's frames.
    if (std::exchange(m_unpaintedLiveFrame, false) && signalStateProvider().read() == SignalState::live) {
        shownFrameRateProvider().framePainted();
    }
    QPainter painter(this);
    painter.setClipRect(m_display);

    const auto toFrame = [this](QPainter& target, QPointF offset) {
        // The offset is where the target's own origin lies in this widget: zero for the widget
        // itself, the image's corner for the off-screen image. Translating before scaling keeps it
        // in widget pixels.
        target.translate(m_display.topLeft() - offset);
        target.scale(m_scale, m_scale);
    };

    // The grid goes straight to the widget, so the colour matrix does not change it and it shows
    // through transparent parts of the filtered group.
    if (m_overlay.alphaGrid()) {
        painter.save();
        toFrame(painter, QPointF());
        painter.fillRect(QRectF(QPointF(0, 0), m_frame), QBrush(transparencyGrid()));
        painter.restore();
    }

    const ColorMatrix matrix = pictureColorMatrix(appSettingsHolder().state(), m_overlay.falseColor());
    // Without a colour change the group is painted directly, which saves the off-screen image and
    // the pass over its pixels.
    if (isIdentity(matrix)) {
        painter.save();
        toFrame(painter, QPointF());
        paintGroup(painter, records);
        painter.restore();
        paintStaleMark(painter, records);
        return;
    }
    // The filter works on the group as displayed: device pixels of the stack's area.
    const QRect target = m_display.toAlignedRect();
    const qreal ratio = devicePixelRatioF();
    // An area of 800 x 450 at a ratio of 1.5 needs 1200 x 675 pixels.
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (m_filtered.size() != pixels || m_filtered.devicePixelRatio() != ratio) {
        m_filtered = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_filtered.setDevicePixelRatio(ratio);
    }
    // The image is reused between paints and still holds the previous picture.
    m_filtered.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the matrix works on the image's pixels.
        QPainter group(&m_filtered);
        group.setClipRect(m_display.translated(-QPointF(target.topLeft())));
        toFrame(group, QPointF(target.topLeft()));
        paintGroup(group, records);
    }
    applyColorMatrix(m_filtered, matrix);
    painter.drawImage(target.topLeft(), m_filtered);
    // Painted after the filter, so the mark keeps its own colours.
    paintStaleMark(painter, records);
}

void PictureStack::paintStaleMark(QPainter& painter, const SlotRecords& records) const
{
    const QString text = staleLabelText(signalStateProvider().read());
    // An empty live size means there is no picture to label.
    const QSizeF frame = sizeOf(records[live]);
    if (text.isEmpty() || frame.isEmpty()) {
        return;
    }
    std::optional<QRectF> cut;
    if (m_overlay.active()) {
        // Only the cut and box are used below, and neither depends on the texture size, so the
        // still's size serves for that argument too.
        const StillClipLayout layout =
            stillClipLayout(frame, sizeOf(records[still]), sizeOf(records[still]), m_overlay.mode(),
                            m_overlay.splitPosition(), m_overlay.sideFlipped());
        cut = layout.cut.intersected(QRectF(QPointF(0, 0), layout.box));
    }
    const QRectF area = staleLabelArea(QRectF(QPointF(0, 0), frame), cut);
    // The label keeps its size whatever the picture's scale.
    const QRectF shown(m_display.topLeft() + area.topLeft() * m_scale, area.size() * m_scale);
    paintStaleLabel(painter, shown, text);
}

} // namespace qrw
