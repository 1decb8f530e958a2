/*
 * Places a slot's header and canvas and hands the canvas its layers. The watches on the settings,
 * the overlay, the colour picker and the UI state all end in rebuild(), as does a change of
 * texture slots. rebuild() reads the shared state afresh, replaces the texture layers only if
 * their inputs changed, and sets new painters every time. It ends in place(), which is also the
 * callback of the scaled canvas, so resizes and label changes share one layout path.
 */
#include "waveform_tile.h"

#include "app_settings_notifier.h"
#include "color_picker_state.h"
#include "overlay_state.h"
#include "scaled_canvas.h"
#include "scope_frame.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"
#include "waveform_slot_header.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

constexpr int kImageTop = static_cast<int>(geometry::kWaveformImageTop);
// The header and the canvas must fill the column exactly at scale 1: 306 - 276 = 30.
static_assert(WaveformSlotHeader::height == WaveformTile::columnHeight - WaveformTile::canvasHeight);

} // namespace

// With labels the left margin widens and the right one drops to 0; without them all four sides are
// equal.
QMargins WaveformTile::marginsFor(bool labels)
{
    const int left = static_cast<int>(waveformLeftMargin(labels));
    const int side = static_cast<int>(geometry::kUnlabelledLeftMargin);
    return labels ? QMargins(left, kImageTop, 0, kImageTop) : QMargins(side, side, side, side);
}

WaveformTile::WaveformTile(const WaveformTextureSlots& textures, int slot, QWidget* parent, ScopeSetSender send)
    : QWidget(parent), m_slot(slot), m_textures(textures)
{
    checkWaveformSlot(slot);
    // The callback uses the header and the canvas, so it must not run before both are created
    // below.
    m_scaled = new ScaledCanvas(QSize(columnWidth, columnHeight),
                                [this](double scale, const QRect& area) { place(scale, area); });
    m_header = new WaveformSlotHeader(slot, m_scaled, std::move(send));
    m_canvas = new WaveformCanvas(m_scaled);
    place(1.0, QRect(0, 0, columnWidth, columnHeight));
    auto* frame = new ScopeFrame(m_scaled, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    m_settingsWatch = AppSettingsNotifier::instance().watch([this](const AppSettings&) { rebuild(); });
    const HandlerId overlay = OverlayState::instance().listen([this] { rebuild(); });
    m_overlayWatch = StateWatch([overlay] { OverlayState::instance().unlisten(overlay); });
    m_pickerWatch = ColorPickerState::instance().watch([this](const ColorPickerData&) { rebuild(); });
    m_uiWatch = UIStateNotifier::instance().watch([this](const UIState&) { rebuild(); });
    rebuild();
}

WaveformTile::~WaveformTile() = default;

void WaveformTile::place(double scale, const QRect& area)
{
    // The canvas starts where the header ends, so the two meet on a pixel. A
    // header kept at the least text size is taller than the scaled one: the
    // canvas gives up that height, drawn smaller and centred across; so does
    // a canvas whose labels need wider gutters than its scaled margins.
    const int split = area.top() + WaveformSlotHeader::heightAt(scale);
    m_header->setScale(scale);
    m_header->setFixedWidth(area.width());
    m_header->setGeometry(area.left(), area.top(), area.width(), split - area.top());
    // QRect::bottom() is the last row inside the area, hence the + 1. In an area 153 high at scale
    // 0.5, a header of 15 leaves 138 / 276 = 0.5, while one held at 25 leaves 128 / 276, about
    // 0.46, and the canvas takes the smaller value. A header taller than the area gives a negative
    // result, which the next line raises to 0.
    const double below = static_cast<double>(area.bottom() + 1 - split) / canvasHeight;
    m_canvas->setScale(m_canvas->scaleToFit(std::max(0.0, std::min(scale, below)), area.width()));
    m_canvas->move(area.left() + (area.width() - m_canvas->width()) / 2, split);
}

void WaveformTile::setTextureSlots(const WaveformTextureSlots& textures)
{
    // Called on every settings change, so equal slots return here without an extra rebuild.
    if (textures == m_textures) {
        return;
    }
    m_textures = textures;
    rebuild();
}

std::unique_ptr<WaveformTexture> WaveformTile::texture(const TextureLayers& layers, int textureSlot,
                                                       WaveformTexture::Layer layer) const
{
    // A null result leaves the layer without a texture. The initialized flag is part of
    // TextureLayers, so when it turns true rebuild() sees a difference and asks again.
    if (!layers.initialized || layers.registry == nullptr || layers.registry->host() == nullptr) {
        return nullptr;
    }
    TextureSlotNotifier* notifier = layers.registry->slot(textureSlot);
    if (notifier == nullptr) {
        return nullptr;
    }
    return std::make_unique<WaveformTexture>(*layers.registry->host(), *notifier, layer,
                                             [canvas = m_canvas] { canvas->update(); });
}

void WaveformTile::rebuild()
{
    ++m_rebuilds;
    const AppSettings& settings = AppSettingsNotifier::instance().state();
    // The kind comes from the settings but the texture slots from m_textures. Were the slots
    // updated after this, the new kind's markers would for a time lie over the old kind's texture.
    const ScopeTypes kind = waveformKindOfSlot(settings, m_slot);
    const bool labels = waveformKindOptions(settings, kind).labels;
    m_margins = marginsFor(labels);

    const TextureLayers layers{m_textures, UIStateNotifier::instance().state().texturesInitialized,
                               OverlayState::instance().active(), TextureRegistry::instance()};
    // Moving a marker or toggling the labels leaves these inputs equal, so the textures and their
    // watches live on. Turning the overlay on changes one of them and replaces both the live and
    // the still layer.
    if (!m_built || !(*m_built == layers)) {
        m_canvas->setLiveTexture(texture(layers, layers.textures.live, WaveformTexture::Layer::live));
        std::unique_ptr<StillWaveformOverlay> still;
        if (layers.overlay) {
            auto changed = [canvas = m_canvas] { canvas->update(); };
            if (layers.textures.parade) {
                still = std::make_unique<ParadeStillOverlay>(
                    texture(layers, layers.textures.still, WaveformTexture::Layer::still), changed);
            } else {
                still = std::make_unique<WaveformStillOverlay>(
                    texture(layers, layers.textures.still, WaveformTexture::Layer::still), changed);
            }
        }
        // With the overlay off this passes null, which removes the still.
        m_canvas->setStillOverlay(std::move(still));
        m_built = layers;
    }
    // The margins, labels, scale and markers are not part of m_built, so everything that depends
    // on them is set again on each rebuild.
    m_canvas->setImageOrigin(QPoint(m_margins.left(), m_margins.top()));
    m_canvas->setBackground(WaveformBackgroundPainter(m_margins.left()));
    m_canvas->setGraticule(WaveformGraticulePainter(settings, m_slot));
    m_canvas->setMarkers(WaveformMarkerPainter(false, ColorPickerState::instance().read(), kind, labels));
    // The kind, the scale or the labels may change the gutters the canvas needs.
    place(m_scaled->scaleFactor(), m_scaled->contentArea());
}

} // namespace qrw
