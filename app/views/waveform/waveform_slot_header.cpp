#include "waveform_slot_header.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "waveform_kind.h"
#include "waveform_options_button.h"

#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

// The padding of the shared dropdown's style sheet.
constexpr int comboPaddingY = 4;
constexpr int comboPaddingX = 12;

int scaled(int size, double scale)
{
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

OptionDropdown<ScopeTypes>::Fields dropdownFields(ScopeTypes kind, std::function<void(const ScopeTypes&)> onChanged)
{
    OptionDropdown<ScopeTypes>::Fields fields;
    fields.onChanged = std::move(onChanged);
    fields.value = kind;
    fields.dense = true;
    for (std::size_t i = 0; i < enumCount<ScopeTypes>(); ++i) {
        const auto type = static_cast<ScopeTypes>(i);
        const std::string_view name = scopeTypeDisplayName(type);
        fields.items.push_back({type, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
    }
    return fields;
}

} // namespace

WaveformSlotHeader::WaveformSlotHeader(int slot, QWidget* parent, ScopeSetSender send)
    : QWidget(parent), m_slot(slot), m_send(send ? std::move(send) : defaultScopeSetSender())
{
    checkWaveformSlot(slot);
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    const ScopeTypes kind = waveformKindOfSlot(settings.state(), slot);

    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Two equal flexible spaces keep the dropdown in the middle; the right
    // one holds the options button at its end.
    row->addStretch(1);
    m_dropdown = new OptionDropdown<ScopeTypes>(
        dropdownFields(kind, [this](const ScopeTypes& picked) { pick(picked); }), this);
    row->addWidget(m_dropdown);
    auto* right = new QWidget(this);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    m_options = new WaveformOptionsButton(kind, right);
    rightRow->addWidget(m_options);
    row->addWidget(right, 1);
    m_baseSheet = m_dropdown->combo().styleSheet();
    restyle();

    m_watch = settings.watch([this](const AppSettings& next) { showKind(waveformKindOfSlot(next, m_slot)); });
}

void WaveformSlotHeader::pick(std::optional<ScopeTypes> kind)
{
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    settings.setScopeLayoutSlot(m_slot, kind.value_or(ScopeTypes::luma));
    m_send(settings.state().scopeLayoutSet());
}

void WaveformSlotHeader::showKind(ScopeTypes kind)
{
    if (m_dropdown->fields().value != kind) {
        m_dropdown->setFields(dropdownFields(kind, m_dropdown->fields().onChanged));
        m_baseSheet = m_dropdown->combo().styleSheet();
        restyle();
    }
    m_options->setKind(kind);
}

void WaveformSlotHeader::setScale(double scale)
{
    setFixedHeight(scaled(height, scale));
    m_options->setScale(scale);
    // A new style sheet re-polishes the combo: only when a size changes.
    const bool restyleNeeded = scaled(itemTextSize, scale) != scaled(itemTextSize, m_scale)
                               || scaled(comboPaddingX, scale) != scaled(comboPaddingX, m_scale)
                               || scaled(comboPaddingY, scale) != scaled(comboPaddingY, m_scale)
                               || scaled(radiusLarge, scale) != scaled(radiusLarge, m_scale);
    m_scale = scale;
    if (restyleNeeded) {
        restyle();
    }
}

void WaveformSlotHeader::restyle()
{
    // The shared dropdown's look with the header's text size, its padding
    // and corners scaled with the tile.
    const TextStyle text = textBody().withSize(scaled(itemTextSize, m_scale));
    QComboBox& combo = m_dropdown->combo();
    combo.setFont(text.font());
    QString sheet = m_baseSheet;
    sheet.replace(textThin().css(), text.css());
    sheet.replace(QStringLiteral("padding: %1px %2px").arg(comboPaddingY).arg(comboPaddingX),
                  QStringLiteral("padding: %1px %2px")
                      .arg(scaled(comboPaddingY, m_scale))
                      .arg(scaled(comboPaddingX, m_scale)));
    sheet.replace(QStringLiteral("border-radius: %1px").arg(radiusLarge),
                  QStringLiteral("border-radius: %1px").arg(scaled(radiusLarge, m_scale)));
    // The list opens below the header: opened over the dropdown, as the style
    // would place it, the entries above the current one fall outside the tile.
    combo.setStyleSheet(sheet + QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

} // namespace qrw
