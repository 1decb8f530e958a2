#include "waveform_tile.h"

#include "app_settings_notifier.h"
#include "color_picker_state.h"
#include "overlay_state.h"
#include "scaled_canvas.h"
#include "scope_frame.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"
#include "waveform_box.h"
#include "waveform_slot_header.h"
#include "waveform_still_overlay.h"

#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int imageTop = static_cast<int>(geometry::waveformImageTop);

} // namespace

void WaveformBackgroundPainter::paint(QPainter& painter, const QSizeF&) const
{
    WaveformBox{Qt::black}.paint(painter, QRectF(m_left, imageTop, geometry::waveformWidth, WaveformTile::boxHeight));
}

QMargins WaveformTile::marginsFor(bool labels)
{
    const int left = static_cast<int>(waveformLeftMargin(labels));
    const int side = static_cast<int>(geometry::unlabelledLeftMargin);
    return labels ? QMargins(left, imageTop, 0, imageTop) : QMargins(side, side, side, side);
}

WaveformTile::WaveformTile(const WaveformTextureSlots& textures, int slot, QWidget* parent, ScopeSetSender send)
    : QWidget(parent), m_slot(slot), m_textures(textures)
{
    checkWaveformSlot(slot);
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new WaveformSlotHeader(slot, m_column, std::move(send));
    m_header->setFixedWidth(columnWidth);
    column->addWidget(m_header);
    m_canvas = new QWidget(m_column);
    m_canvas->setFixedSize(canvasWidth, canvasHeight);
    column->addWidget(m_canvas);

    const QSize canvasSize(canvasWidth, canvasHeight);
    m_background = new PainterLayer<WaveformBackgroundPainter>(canvasSize, m_canvas);
    m_graticule = new PainterLayer<WaveformGraticulePainter>(canvasSize, m_canvas);
    m_markers = new PainterLayer<WaveformMarkerPainter>(canvasSize, m_canvas);

    m_scaled = new ScaledCanvas(m_column, QSize(columnWidth, columnHeight));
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

void WaveformTile::setTextureSlots(const WaveformTextureSlots& textures)
{
    if (textures == m_textures) {
        return;
    }
    m_textures = textures;
    rebuild();
}

std::unique_ptr<QWidget> WaveformTile::textureView(const TextureLayers& layers, int textureSlot) const
{
    if (layers.initialized && layers.registry != nullptr && layers.registry->slot(textureSlot) != nullptr) {
        return layers.registry->textureView(textureSlot, host::FilterQuality::none);
    }
    return std::make_unique<QWidget>();
}

void WaveformTile::rebuild()
{
    ++m_rebuilds;
    const AppSettings& settings = AppSettingsNotifier::instance().state();
    const ScopeTypes kind = waveformKindOfSlot(settings, m_slot);
    const bool labels = waveformKindOptions(settings, kind).labels;
    m_margins = marginsFor(labels);
    const QPoint imageOrigin(m_margins.left(), m_margins.top());

    const TextureLayers layers{m_textures, UIStateNotifier::instance().state().texturesInitialized,
                               OverlayState::instance().active(), TextureRegistry::instance()};
    if (!m_built || !(*m_built == layers)) {
        delete m_live;
        m_live = textureView(layers, layers.textures.live).release();
        m_live->setParent(m_canvas);
        delete m_still;
        m_still = nullptr;
        if (layers.overlay) {
            std::unique_ptr<QWidget> still = textureView(layers, layers.textures.still);
            if (layers.textures.parade) {
                m_still = new ParadeStillOverlay(std::move(still), m_canvas);
            } else {
                m_still = new WaveformStillOverlay(std::move(still), m_canvas);
            }
        }
        m_built = layers;
    }
    m_live->move(imageOrigin);
    m_live->show();
    if (m_still != nullptr) {
        m_still->move(imageOrigin);
        m_still->show();
        m_still->raise();
    }
    m_graticule->raise();
    m_markers->raise();

    m_background->setPainter(WaveformBackgroundPainter(m_margins.left()));
    m_graticule->setPainter(WaveformGraticulePainter(settings, m_slot));
    m_markers->setPainter(WaveformMarkerPainter(false, ColorPickerState::instance().read(), kind, labels));
}

} // namespace qrw
