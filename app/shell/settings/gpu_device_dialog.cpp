#include "gpu_device_dialog.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "dialog_host.h"
#include "icon_button.h"
#include "icons.h"
#include "renderer_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int kNamePixelSize = 18;
constexpr int kScorePixelSize = 14;
constexpr int kDimmedTextAlpha = 175;
constexpr int kScoreAlpha = 100;
constexpr int kUnmarkedAlpha = 20;

QString rgbaCss(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// One row; a press anywhere on it chooses its device.
class GpuRow : public QWidget {
public:
    GpuRow(const GpuDevice& device, bool selected, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 8, 12, 8);
        auto* mark = new QLabel(icons::check.text(), this);
        QFont markFont(icons::check.family.toString());
        markFont.setPixelSize(25);
        mark->setFont(markFont);
        const QColor markColor = selected ? QColor(Qt::white) : withOpacity(Qt::white, kUnmarkedAlpha / 255.0);
        mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgbaCss(markColor)));
        line->addWidget(mark);

        const QColor textColor = selected ? QColor(Qt::white) : QColor(255, 255, 255, kDimmedTextAlpha);
        const QColor scoreColor(255, 255, 255, kScoreAlpha);
        const QString name = QString::fromStdString(device.properties.deviceName).toHtmlEscaped();
        const QString vendor = QString::fromStdString(device.properties.deviceVendor).toHtmlEscaped();
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("gpuRowText"));
        text->setTextFormat(Qt::RichText);
        text->setText(QStringLiteral("<span style=\"color:%1; font-size:%2px; font-weight:700;\">%3</span>"
                                     "<span style=\"color:%1; font-size:%2px;\">&nbsp;&nbsp;-&nbsp;&nbsp;[%4]</span>"
                                     "<span style=\"color:%5; font-size:%6px;\"> - [Score: %7]</span>")
                          .arg(rgbaCss(textColor))
                          .arg(kNamePixelSize)
                          .arg(name, vendor, rgbaCss(scoreColor))
                          .arg(kScorePixelSize)
                          .arg(QString::number(device.score.total, 'f', 2)));
        text->setFont(textBody().font());
        // Device names can be long; the score stays in sight on a second line.
        text->setWordWrap(true);
        line->addWidget(text, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

GpuDevicesProvider& GpuDevicesProvider::instance()
{
    static GpuDevicesProvider provider([] { return RendererService::instance().listGpuDevices(); });
    return provider;
}

const std::vector<GpuDevice>& GpuDevicesProvider::devices()
{
    if (!m_devices) {
        m_devices = m_list();
    }
    return *m_devices;
}

std::optional<GpuDevice> selectedGpuDevice(const std::vector<GpuDevice>& devices, const std::optional<int>& index)
{
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= devices.size()) {
        return std::nullopt;
    }
    return devices[static_cast<std::size_t>(*index)];
}

QString gpuDeviceRowText(const GpuDevice& device)
{
    return QString::fromStdString(device.properties.deviceName) + QStringLiteral("  -  [") +
           QString::fromStdString(device.properties.deviceVendor) + QStringLiteral("] - [Score: ") +
           QString::number(device.score.total, 'f', 2) + QStringLiteral("]");
}

GpuDeviceDialog::GpuDeviceDialog(Services services, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_rows(nullptr)
{
    setObjectName(QStringLiteral("gpuDeviceDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gpuDeviceDialog { background: %1; border-radius: %2px; }")
                      .arg(colorPanel.name())
                      .arg(radiusLarge));
    setMinimumSize(640, 240);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 16);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Select GPU Device"), this);
    title->setFont(textHeading().font());
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    titleRow->addWidget(title, 1);
    auto* closeButton = new IconButton(icons::close, this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setIconColor(colorDisabledIcon);
    connect(closeButton, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close) {
            close();
        }
    });
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    m_rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    buildRows();
    m_settingsWatch = m_services.settings.watchSelectedGpuIndex([this](const std::optional<int>&) { buildRows(); });
}

void GpuDeviceDialog::buildRows()
{
    for (QWidget* row : m_rowWidgets) {
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rowWidgets.clear();
    m_rowStates.clear();
    const std::vector<GpuDevice>& devices = m_services.devices.devices();
    const std::optional<GpuDevice> selected =
        selectedGpuDevice(devices, m_services.settings.state().selectedGPUDeviceIndex);
    for (const GpuDevice& device : devices) {
        const int index = static_cast<int>(device.index);
        const bool isSelected = selected && selected->index == device.index;
        auto* row = new GpuRow(device, isSelected, [this, index] { onDeviceChosen(index); }, m_rows->parentWidget());
        row->setObjectName(QStringLiteral("gpuRow%1").arg(index));
        // Above the closing stretch.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.push_back(row);
        m_rowStates.emplace_back(index, isSelected);
    }
}

void GpuDeviceDialog::onDeviceChosen(int index)
{
    AppSettingsNotifier& settings = m_services.settings;
    if (settings.state().selectedGPUDeviceIndex != std::optional<int>(index)) {
        m_services.sends.selectDevice(index);
        reapplyRenderParameters(settings.state(), m_services.mask, m_services.colormap, m_services.sends);
    }
    settings.update([index](AppSettings& s) { s.selectedGPUDeviceIndex = index; });
}

std::vector<std::pair<int, bool>> GpuDeviceDialog::rows() const
{
    return m_rowStates;
}

QWidget* GpuDeviceDialog::row(int position) const
{
    return position >= 0 && static_cast<std::size_t>(position) < m_rowWidgets.size() ? m_rowWidgets[position] : nullptr;
}

void openGpuDeviceDialog(DialogHost& host, GpuDeviceDialog::Services services)
{
    static bool open = false;
    if (open) {
        return;
    }
    open = true;
    auto id = std::make_shared<DialogHost::DialogId>(DialogHost::noDialog);
    auto* dialog = new GpuDeviceDialog(std::move(services), [&host, id] { host.close(*id); });
    *id = host.open(dialog, [] { open = false; });
}

} // namespace qrw
