/*
 * Builds the popup in which a waveform kind's labels, lines and scale type are chosen, and the
 * button that opens it. Data runs in a circle: a click writes to the shared settings notifier, and
 * the watch on that notifier brings the new state back to the controls. The popup keeps no copy of
 * the options, so a change made elsewhere shows up in it as well.
 */
#include "waveform_options_button.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "option_switch.h"
#include "scope_header_style.h"
#include "waveform_kind.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qrw {

namespace {

QWidget* switchRow(const QString& text, OptionSwitch* toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, row);
    label->setFont(textBody().font());
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label);
    layout->addStretch(1);
    // The switch arrives without a parent; from here on the row owns it and deletes it.
    toggle->setParent(row);
    layout->addWidget(toggle);
    return row;
}

QPushButton* scaleButton(WFScaleTypes scale, QWidget* parent)
{
    // The length is passed along, so the text need not end in a null character.
    auto* button = new QPushButton(
        QString::fromUtf8(scaleTypeButtonText(scale).data(), static_cast<qsizetype>(scaleTypeButtonText(scale).size())),
        parent);
    button->setFont(textBody().withWeight(QFont::Bold).font());
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void styleScaleButton(QPushButton& button, bool selected)
{
    // The font's CSS goes in last, so a percent sign in it cannot be taken for a placeholder by a
    // later arg().
    button.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: %2px;"
                                        " padding: 4px 0px; %3 }")
                             .arg((selected ? colorPrimary : colorDeepBlue).name())
                             .arg(kRadiusSmall)
                             .arg(textBody().withWeight(QFont::Bold).css()));
}

} // namespace

// The switches start without a parent and get one in switchRow, while the scale buttons belong to
// the popup from the start.
WaveformOptionsPopup::WaveformOptionsPopup(ScopeTypes kind, QWidget* parent)
    : OptionsPopup(popupWidth, parent),
      m_kind(kind),
      m_labels(new OptionSwitch),
      m_lines(new OptionSwitch),
      m_percent(scaleButton(WFScaleTypes::percentage, this)),
      m_bits(scaleButton(WFScaleTypes::bits, this))
{
    QVBoxLayout* layout = rows();
    layout->addWidget(switchRow(QStringLiteral("Labels"), m_labels, this));
    layout->addWidget(switchRow(QStringLiteral("Lines"), m_lines, this));
    auto* scales = new QHBoxLayout;
    scales->setSpacing(rowSpacing);
    scales->addWidget(m_percent, 1);
    scales->addWidget(m_bits, 1);
    layout->addLayout(scales);

    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    // Clicked comes from a click and not from setChecked, so showing a state does not write it
    // back. The flag is the switch's state after the click.
    QObject::connect(m_labels, &QAbstractButton::clicked, this,
                     [this](bool on) { AppSettingsNotifier::instance().setScaleEnabled(m_kind, on); });
    QObject::connect(m_lines, &QAbstractButton::clicked, this,
                     [this](bool on) { AppSettingsNotifier::instance().setLinesEnabled(m_kind, on); });
    QObject::connect(m_percent, &QPushButton::clicked, this,
                     [this] { AppSettingsNotifier::instance().setScaleType(m_kind, WFScaleTypes::percentage); });
    QObject::connect(m_bits, &QPushButton::clicked, this,
                     [this] { AppSettingsNotifier::instance().setScaleType(m_kind, WFScaleTypes::bits); });
    // The current state is shown before the watch begins, so the controls do not wait for a first
    // change.
    showOptions(settings.state());
    // The callback captures this popup, so it must not be called once the popup is gone.
    m_watch = settings.watch([this](const AppSettings& next) { showOptions(next); });
    // Sized last, because the scale buttons' padding and font come from the style sheets set in
    // showOptions.
    adjustSize();
}

void WaveformOptionsPopup::showOptions(const AppSettings& settings)
{
    const WaveformKindOptions options = waveformKindOptions(settings, m_kind);
    {
        // Setting the switches from the settings must not look like input to whoever listens to
        // them; the blockers end with this scope.
        const QSignalBlocker labels(m_labels);
        const QSignalBlocker lines(m_lines);
        m_labels->setChecked(options.labels);
        m_lines->setChecked(options.lines);
    }
    styleScaleButton(*m_percent, options.scale == WFScaleTypes::percentage);
    styleScaleButton(*m_bits, options.scale == WFScaleTypes::bits);
    update();
}

WaveformOptionsButton::WaveformOptionsButton(ScopeTypes kind, QWidget* parent)
    : OptionsButton(buttonSize, iconSize, parent), m_kind(kind)
{}

// The popup keeps the kind it was built with, and the button as its parent bounds its lifetime.
WaveformOptionsPopup* WaveformOptionsButton::makePopup()
{
    // Built anew on each opening, for the kind the slot shows now.
    return new WaveformOptionsPopup(m_kind, this);
}

} // namespace qrw
