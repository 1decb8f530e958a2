/*
 * Builds the popup with the vectorscope's box and scale options, and the header button that opens
 * it. The controls write to the settings and do not update each other; the popup's watch brings
 * the stored values back through showOptions, which is also how a reset reaches the slider.
 */
#include "vectorscope_options_button.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "number_text.h"
#include "option_switch.h"
#include "scope_header_style.h"
#include "vectorscope_scale_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int kPopupTextSize = 15;

QLabel* rowText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(textBody().withSize(kPopupTextSize).font());
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

QString VectorscopeOptionsPopup::scaleLabel(double value)
{
    return QStringLiteral("Scale ") + QString::fromStdString(shortestText(value));
}

VectorscopeOptionsPopup::VectorscopeOptionsPopup(QWidget* parent)
    : OptionsPopup(popupWidth, parent), m_colored(new OptionSwitch)
{
    QVBoxLayout* layout = rows();

    auto* coloredRow = new QHBoxLayout;
    coloredRow->addWidget(rowText(QStringLiteral("Colored Boxes"), this));
    coloredRow->addStretch(1);
    m_colored->setParent(this);
    coloredRow->addWidget(m_colored);
    layout->addLayout(coloredRow);

    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    const double scale = settings.state().vScopeScale;
    // Both callbacks only store a value, the reset storing 1.0. The slider moves its own m_value
    // when showOptions hands the stored scale back.
    m_scale = new VectorscopeScaleSlider(
        scale, [](double value) { AppSettingsNotifier::instance().setVScopeScale(value); }, scaleLabel(scale),
        [] { AppSettingsNotifier::instance().setVScopeScale(1.0); }, this);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->setSpacing(rowSpacing);
    scaleRow->addWidget(rowText(QStringLiteral("Scale"), this));
    scaleRow->addWidget(m_scale, 1);
    layout->addLayout(scaleRow);

    // Qt emits clicked for the user's action but not for setChecked, so showing a stored value
    // does not store it again.
    QObject::connect(m_colored, &QAbstractButton::clicked, this,
                     [](bool on) { AppSettingsNotifier::instance().setColoredVectorscopeBoxes(on); });
    showOptions(settings.state());
    m_watch = settings.watch([this](const AppSettings& next) { showOptions(next); });
    // Comes last, once the rows and their texts are in place to be measured.
    adjustSize();
}

void VectorscopeOptionsPopup::showOptions(const AppSettings& settings)
{
    {
        // Keeps the switch from signalling a change that came from the settings.
        const QSignalBlocker block(m_colored);
        m_colored->setChecked(settings.coloredVectorscopeBoxes);
    }
    m_scale->setValue(settings.vScopeScale, scaleLabel(settings.vScopeScale));
    update();
}

VectorscopeOptionsButton::VectorscopeOptionsButton(QWidget* parent) : OptionsButton(buttonSize, iconSize, parent)
{
    setObjectName(QStringLiteral("vectorscopeOptionsButton"));
}

VectorscopeOptionsPopup* VectorscopeOptionsButton::makePopup()
{
    // The button is the popup's parent, so deleting the button deletes the popup with it.
    return new VectorscopeOptionsPopup(this);
}

} // namespace qrw
