/*
 * Builds the row above a waveform tile and keeps it in step with the settings. A pick in the
 * dropdown is stored in the settings first, and the resulting set of kinds then goes out through
 * the sender. The settings watch brings the stored kind back to the dropdown and the options
 * button, so a change made elsewhere takes the same path. Scaling fixes the row's height and
 * restyles the dropdown only when its look would differ.
 */
#include "waveform_slot_header.h"

#include "app_settings_notifier.h"
#include "header_dropdown_fields.h"
#include "scope_header_style.h"
#include "waveform_kind.h"
#include "waveform_options_button.h"

#include <QHBoxLayout>

namespace qrw {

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
        headerDropdownFields(
            kind, [this](const ScopeTypes& picked) { pick(picked); }, scopeTypeDisplayName),
        this);
    row->addWidget(m_dropdown);
    auto* right = new QWidget(this);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    m_options = new WaveformOptionsButton(kind, right);
    rightRow->addWidget(m_options);
    row->addWidget(right, 1);
    // Taken before the first restyle(), so later ones start from the dropdown's own sheet and not
    // from a scaled one.
    m_baseSheet = m_dropdown->combo().styleSheet();
    restyle();

    // Watched last, because showKind() uses both the dropdown and the options button.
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
    // Settings changes that keep the kind leave the dropdown alone. New fields reuse the old
    // onChanged, so picks still reach pick().
    if (m_dropdown->fields().value != kind) {
        m_dropdown->setFields(headerDropdownFields(kind, m_dropdown->fields().onChanged, scopeTypeDisplayName));
        m_baseSheet = m_dropdown->combo().styleSheet();
        restyle();
    }
    m_options->setKind(kind);
}

int WaveformSlotHeader::heightAt(double tileScale)
{
    return scaledHeaderSize(height, headerScale(itemTextSize, tileScale));
}

void WaveformSlotHeader::setScale(double tileScale)
{
    const double scale = headerScale(itemTextSize, tileScale);
    setFixedHeight(heightAt(tileScale));
    m_options->setScale(scale);
    // Compares with the old m_scale, so it must run before the assignment; restyle() then reads
    // the new one.
    const bool restyleNeeded = headerDropdownLookDiffers(itemTextSize, m_scale, scale);
    m_scale = scale;
    if (restyleNeeded) {
        restyle();
    }
}

void WaveformSlotHeader::restyle()
{
    styleHeaderDropdown(m_dropdown->combo(), m_baseSheet, itemTextSize, m_scale);
}

} // namespace qrw
