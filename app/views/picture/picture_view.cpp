/*
 * Sets the false-colour legend beside the layer stack and connects the stack to the texture host
 * while textures are ready. The constructor applies the current UI state, then a watch sends later
 * changes through the same attach step. The first show starts a one-shot timer for the start mask.
 */
#include "picture_view.h"

#include "capture_sources.h"
#include "colormap_state.h"
#include "false_color_legend.h"
#include "picture_stack.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

namespace qrw {

namespace {

MaskEditor::MaskBroadcast captureBroadcast()
{
    return [](const MaskRect& rect, bool active) { broadcastMask(NdiService::instance(), rect, active); };
}

} // namespace

PictureView::PictureView(MaskEditor::MaskBroadcast broadcast, QWidget* parent)
    : QWidget(parent),
      m_legend(new FalseColorLegend(OverlayState::instance(), ColormapState::instance(), this)),
      m_stack(new PictureStack(OverlayState::instance(), MaskState::instance(),
                               broadcast ? std::move(broadcast) : captureBroadcast(), this))
{
    setObjectName(QStringLiteral("pictureView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_legend);
    row->addWidget(m_stack, 1);
    // Applied by hand so that textures initialised before this view existed show without waiting
    // for a state change.
    attachTextures(uiStateHolder().state().texturesInitialized);
    m_uiWatch = uiStateHolder().watch([this](const UIState& state) { attachTextures(state.texturesInitialized); });
}

void PictureView::attachTextures(bool initialized)
{
    TextureRegistry* registry = TextureRegistry::instance();
    const bool show = initialized && registry != nullptr && registry->host() != nullptr;
    // UI state changes of any kind arrive here; only a flip of the flag reaches the stack.
    if (show == m_texturesShown) {
        return;
    }
    m_texturesShown = show;
    m_stack->attach(show ? registry->host() : nullptr);
}

void PictureView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started) {
        return;
    }
    m_started = true;
    // With this as context the timer dies with the view, and a view hidden when it fires stores
    // nothing.
    QTimer::singleShot(kStartMaskDelayMs, this, [this] {
        if (isVisible()) {
            MaskState::instance().setRect(kStartMask);
        }
    });
}

} // namespace qrw
