/*
 * Builds a fixed-width column of controls and ties it to the settings, the UI state and a table of
 * hooks. A change by the user runs a handler that writes to the settings notifier; the notifier's
 * watch calls follow, which puts the stored values back into the controls. Effects outside the
 * settings go through the hooks, and a hook left unset is skipped. All controls are built before
 * the first follow, because it uses the dropdown and the switch without a null check.
 */
#include "settings_panel.h"

#include "app_events.h"
#include "app_settings_notifier.h"
#include "app_style.h"
#include "closable_panel.h"
#include "icons.h"
#include "option_switch.h"
#include "settings_list_row.h"
#include "shortcut_tooltip.h"
#include "ui_state_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int kTitlePixelSize = 35;
constexpr int kHeadingPixelSize = 18;

// The colour is written with its alpha, as #AARRGGBB, so dimmed styles stay dimmed in the style
// sheet.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* widget = new QLabel(text, parent);
    widget->setFont(style.font());
    widget->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.color.name(QColor::HexArgb)));
    return widget;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 40);"));
    return line;
}

} // namespace

SettingsPanel::SettingsPanel(AppSettingsNotifier& settings, UIStateNotifier& uiState, SettingsPanelHooks hooks,
                             QWidget* parent)
    : QWidget(parent), m_settings(settings), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("settingsPanel"));
    setFixedWidth(kWidth);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    column->addWidget(label(QStringLiteral("Settings"), baseTextStyle().withSize(kTitlePixelSize), content));
    column->addWidget(divider(content));

    auto* gpu = new SettingsListRow(icons::selectGpu, QStringLiteral("Select GPU for rendering"), content);
    gpu->setObjectName(QStringLiteral("selectGpuRow"));
    m_gpuTooltip = new ShortcutTooltip(QStringLiteral("Select GPU for rendering"), gpu, std::chrono::milliseconds(0));
    // With the panel as context object, the connection ends when the panel is destroyed, so the
    // lambda cannot run on a dead one.
    connect(gpu, &QPushButton::clicked, this, [this] {
        if (m_hooks.openGpuDialog) {
            m_hooks.openGpuDialog();
        }
    });
    m_gpuRow = gpu;
    column->addWidget(gpu);
    column->addWidget(divider(content));

    column->addWidget(label(QStringLiteral("Color Space"),
                            baseTextStyle().withSize(kHeadingPixelSize).withWeight(QFont::Bold), content));
    column->addWidget(label(QStringLiteral("Scope Color Space:"), textBody(), content));
    OptionDropdown<qrw_rocl_colorspace_e>::Fields fields;
    fields.look = {textBody(), true, 0};
    fields.onChanged = [this](const qrw_rocl_colorspace_e& value) { onColorSpaceChanged(value); };
    // Each item carries the enum value itself, so the order of the labels can change without
    // changing what is stored.
    for (const auto& [value, text] : colorSpaceLabels) {
        fields.items.push_back({value, text});
    }
    m_colorSpace = new OptionDropdown<qrw_rocl_colorspace_e>(std::move(fields), content);
    m_colorSpace->setObjectName(QStringLiteral("colorSpaceDropdown"));
    column->addWidget(m_colorSpace);
    column->addWidget(divider(content));

    auto* loggingRow = new QHBoxLayout;
    loggingRow->addWidget(label(QStringLiteral("Enable Logging"), textBody(), content), 1);
    auto* logging = new OptionSwitch(content);
    logging->setObjectName(QStringLiteral("loggingSwitch"));
    // Listens to clicked, which setChecked does not emit, so a state set by follow is not taken
    // for a choice of the user.
    connect(logging, &QAbstractButton::clicked, this, [this](bool on) { onEnableLoggingChanged(on); });
    m_logging = logging;
    loggingRow->addWidget(logging);
    column->addLayout(loggingRow);
    column->addWidget(divider(content));

    auto* shortcuts = new SettingsListRow(icons::keyboardShortcuts, QStringLiteral("Keyboard Shortcuts"), content);
    shortcuts->setObjectName(QStringLiteral("keyboardShortcutsRow"));
    m_shortcutsTooltip = new ShortcutTooltip(QStringLiteral("Open Keyboard Shortcuts"), shortcuts,
                                             std::chrono::milliseconds(0), ShortcutKeys{Qt::Key_H});
    connect(shortcuts, &QPushButton::clicked, this, [this] {
        if (m_hooks.openShortcutOverview) {
            m_hooks.openShortcutOverview();
        }
    });
    m_shortcutsRow = shortcuts;
    column->addWidget(shortcuts);

    // The close callback holds the UI state by reference, so that object must outlive the panel.
    auto* panel =
        new ClosablePanel([&uiState] { uiState.toggleSettings(false); }, content, Qt::AlignTop | Qt::AlignRight, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Aligned to the top, the inner panel keeps its own height instead of stretching over the
    // whole side.
    outer->addWidget(panel, 0, Qt::AlignTop);

    // Shows the settings as they stand, without waiting for a first change.
    follow(m_settings.state());
    m_settingsWatch = m_settings.watch([this](const AppSettings& next) { follow(next); });
    // After the first frame of the main screen, whether the panel shows or not.
    QTimer::singleShot(0, this, [this] {
        if (m_hooks.start) {
            m_hooks.start(this);
        }
    });
}

// Copies the dropdown's fields and replaces only the value, so the items, the look and the change
// handler stay. The cast here and the one in onColorSpaceChanged go opposite ways, so the two
// colour space enums must number their values alike.
void SettingsPanel::follow(const AppSettings& settings)
{
    auto fields = m_colorSpace->fields();
    fields.value = static_cast<qrw_rocl_colorspace_e>(settings.colorSpaceOverride);
    m_colorSpace->setFields(std::move(fields));
    // Holds back the switch's signals until the function returns, so listeners do not see a change
    // that came from the settings.
    const QSignalBlocker block(m_logging);
    m_logging->setChecked(settings.enableLogging);
}

// The new value is stored first, then sent to the sources, and the event goes out last, when both
// steps are done. A listener that reads the settings on the event therefore finds the new colour
// space.
void SettingsPanel::onColorSpaceChanged(std::optional<qrw_rocl_colorspace_e> value)
{
    const qrw_rocl_colorspace_e colorSpace = value.value_or(qrw_rocl_colorspace_none);
    m_settings.setColorSpaceOverride(static_cast<RendererColorSpace>(colorSpace));
    if (m_hooks.broadcastColorSpace) {
        m_hooks.broadcastColorSpace(colorSpace);
    }
    AppEvents::instance().renderParametersChanged.broadcast();
}

void SettingsPanel::onEnableLoggingChanged(std::optional<bool> value)
{
    // With no value the stored flag is turned over: none while logging is on gives false. The
    // result is fixed here, before the update runs.
    const bool enabled = value.value_or(!m_settings.state().enableLogging);
    // The logger follows the switch before the settings are written.
    m_settings.update([enabled](AppSettings& s) { s.enableLogging = enabled; },
                      [this](const AppSettings& next) {
                          if (m_hooks.setLogFileOutput) {
                              m_hooks.setLogFileOutput(next.enableLogging);
                          }
                      });
}

} // namespace qrw
