#pragma once

#include "app_events.h"
#include "icon_action_button.h"
#include "mask_actions.h"
#include "state_holder.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qrw {

class AppLogger;
class AppSettingsNotifier;
class CountBadge;
class MaskState;
class NdiService;
class OverlayState;
class StillCaptureState;
class UIStateNotifier;

// The width and height of a texture slot's frame; none while the slot is not registered.
using SlotSizeReader = std::function<std::optional<std::pair<double, double>>(int slot)>;

// What the toolbar reads and changes.
struct ToolbarServices {
    UIStateNotifier& uiState;
    AppSettingsNotifier& settings;
    OverlayState& overlay;
    MaskState& mask;
    StillCaptureState& stills;
    AppEvents& events;
    AppLogger& logger;
    MaskBroadcast broadcastMask;
    SlotSizeReader slotSize;
    // toggleFullscreenAction on the toolbar's window unless given.
    std::function<void()> toggleFullscreen = {};
    // The view the error notices float at the bottom of; the toolbar's window unless given.
    QWidget* noticeHost = nullptr;
};

// The process's state holders and logger, the mask sent to `ndi`, the slot
// sizes of the texture registry.
ToolbarServices standardToolbarServices(NdiService& ndi);

// The frame Reset Mask takes the centre third of, in frame pixels.
struct MaskFrameSize {
    double width = 0;
    double height = 0;
    bool operator==(const MaskFrameSize&) const = default;
};
inline constexpr MaskFrameSize kFallbackMaskFrame{1920, 1080};

// Live slot 0 when its shorter side is above 0, else its still slot 1 when
// above 1, else 1920 x 1080; 1920 x 1080 while the slots are not registered.
MaskFrameSize maskResetFrameSize(bool texturesInitialized, std::optional<std::pair<double, double>> slot0,
                                 std::optional<std::pair<double, double>> slot1);
MaskState::Rect centreThird(const MaskFrameSize& frame);

// The buttons after the collapse button, left to right.
enum class ToolbarButton {
    selectSource,
    captureStill,
    frameBrowser,
    disableOverlay,
    splitDirection,
    flipSide,
    mask,
    resetMask,
    alphaGrid,
    falseColor,
    timecode,
    metadata,
    colorFilter,
    settings,
    logs,
    fullscreen,
};
inline constexpr std::size_t kToolbarButtonCount = 16;

// The floating tool strip over the top left of the picture: the actions of
// the keyboard shortcuts as buttons whose looks show which views and modes
// are on, "Reset Mask", the count of errors since the logs were last opened,
// and a collapse button that shrinks the row to nothing. It keeps no state of
// its own: every build reads the state holders, and it rebuilds whenever one
// of them changes and on every logged error. It also shows each error notice
// as a red bar at the bottom of the window. Its buttons live as long as it
// does and are only updated, so a rebuild never moves the keyboard focus.
// UI thread.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCollapseDuration{100};
    static constexpr std::chrono::milliseconds kNoticeDuration{5000};
    static constexpr int kRowHeight = 45;
    static constexpr int kNoticeWidth = 400;
    static constexpr int kNoticeRadius = 8;
    // The error notice and the button that ends the overlay.
    static inline const QColor kErrorRed{0xF4, 0x43, 0x36};
    static inline const QColor kFilterOnColor{0xFF, 0xC1, 0x07};
    static inline const QString kOpenLogs = QStringLiteral("Open Logs");

    Toolbar(std::function<void()> onSelectSource, std::function<void()> onCaptureStill, ToolbarServices services,
            QWidget* parent = nullptr);
    ~Toolbar() override;

    // Reads every state holder again and updates the buttons.
    void build();
    // The mask becomes the centre third of the current frame and is sent.
    void resetMask();
    void showErrorNotice(const ErrorNoticeArgs& notice);

    IconActionButton& collapseButton() const { return *m_collapse; }
    IconActionButton& button(ToolbarButton which) const { return *m_buttons[static_cast<std::size_t>(which)]; }
    bool isShown(ToolbarButton which) const;
    // The labels of the buttons that are shown, left to right.
    std::vector<QString> shownLabels() const;
    const CountBadge& logsBadge() const { return *m_logsBadge; }
    // 1 expanded, 0 collapsed; between the two while animating.
    double widthFactor() const { return m_widthFactor; }
    QVariantAnimation& widthAnimation() { return m_widthAnimation; }
    // The width the button row is shown at now.
    int rowWidth() const;
    QColor boxColor() const;
    QColor stillGroupColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class GroupBox;

    IconActionButton* addButton(ToolbarButton which, QWidget* parent);
    void buildButtonRow();
    void setButton(ToolbarButton which, IconActionButton::Fields fields, bool shown);
    void animateTo(double factor);
    void applyWidth();

    std::function<void()> m_onSelectSource;
    std::function<void()> m_onCaptureStill;
    ToolbarServices m_services;
    IconActionButton* m_collapse;
    QWidget* m_clip;
    QWidget* m_row;
    GroupBox* m_stillGroup;
    GroupBox* m_maskGroup;
    CountBadge* m_logsBadge;
    std::array<IconActionButton*, kToolbarButtonCount> m_buttons{};
    double m_widthFactor = 1.0;
    double m_targetFactor = 1.0;
    QVariantAnimation m_widthAnimation;
    std::vector<StateWatch> m_watches;
    std::optional<HandlerId> m_overlayListener;
    std::optional<HandlerId> m_maskListener;
    std::optional<HandlerId> m_stillsListener;
    std::optional<HandlerId> m_errorLogged;
    std::optional<HandlerId> m_errorNotice;
    std::optional<HandlerId> m_countersReset;
};

} // namespace qrw
