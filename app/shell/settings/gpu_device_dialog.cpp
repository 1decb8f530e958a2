/*
 * Lists the GPU devices in a dialog and applies the one the user picks. The rows come from
 * GpuDevicesProvider, and the mark on one of them from the selected index in the settings. A click
 * runs onDeviceChosen(), which sends the choice on and then stores it; the watch on that setting
 * calls buildRows() again, so the mark follows the settings rather than the click itself.
 */
#include "gpu_device_dialog.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "dialog_host.h"
#include "gpu_device_row.h"
#include "icon_button.h"
#include "icons.h"
#include "renderer_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qrw {

namespace {

constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 240;
constexpr QMargins kMargins{16, 12, 12, 16};

} // namespace

GpuDevicesProvider& GpuDevicesProvider::instance()
{
    static GpuDevicesProvider provider([] { return RendererService::instance().listGpuDevices(); });
    return provider;
}

const std::vector<GpuDevice>& GpuDevicesProvider::devices()
{
    // The devices are listed at the first call and kept, so later calls return the same list
    // without asking the renderer again.
    if (!m_devices) {
        m_devices = m_list();
    }
    return *m_devices;
}

std::optional<GpuDevice> selectedGpuDevice(const std::vector<GpuDevice>& devices, const std::optional<int>& index)
{
    // The index is used as a position in the list. A stored 3 with only two devices gives no
    // selection, so no row is marked, instead of a read past the end.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= devices.size()) {
        return std::nullopt;
    }
    return devices[static_cast<std::size_t>(*index)];
}

GpuDeviceDialog::GpuDeviceDialog(Services services, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_rows(nullptr)
{
    setObjectName(QStringLiteral("gpuDeviceDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gpuDeviceDialog { background: %1; border-radius: %2px; }")
                      .arg(colorPanel.name())
                      .arg(kRadiusLarge));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargins);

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
    // The stretch takes the spare height and so keeps the rows together at the top. It has to stay
    // the last item, since buildRows() inserts in front of it.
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
        // Hidden at once but deleted later: a rebuild may start from a click on one of these very
        // rows, which must outlive its own handler.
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
        auto* row = new GpuDeviceRow(
            device, isSelected, [this, index] { onDeviceChosen(index); }, m_rows->parentWidget());
        row->setObjectName(QStringLiteral("gpuRow%1").arg(index));
        // Above the closing stretch.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.push_back(row);
        m_rowStates.emplace_back(index, isSelected);
    }
    updateGeometry();
}

void GpuDeviceDialog::onDeviceChosen(int index)
{
    AppSettingsNotifier& settings = m_services.settings;
    // Choosing the device that is already selected sends nothing. For a new one, the device is
    // selected first and the render parameters are sent after it; the settings change last.
    if (settings.state().selectedGPUDeviceIndex != std::optional<int>(index)) {
        m_services.sends.selectDevice(index);
        reapplyRenderParameters(settings.state(), m_services.mask, m_services.colormap, m_services.sends);
    }
    settings.update([index](AppSettings& s) { s.selectedGPUDeviceIndex = index; });
}

QSize GpuDeviceDialog::sizeHint() const
{
    // Wide enough for the longest row on one line; the host bounds it by the window.
    int widest = 0;
    for (const QWidget* row : m_rowWidgets) {
        widest = std::max(widest, row->sizeHint().width());
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize base = QWidget::sizeHint();
    // The scroll bar's width is included so that it does not cut into the longest row: a row of
    // 700 with a scroll bar of 15 asks for 16 + 700 + 15 + 12 = 743, unless the layout itself
    // wants more.
    return QSize(std::max(base.width(), kMargins.left() + widest + scrollBar + kMargins.right()), base.height());
}

std::vector<std::pair<int, bool>> GpuDeviceDialog::rows() const
{
    return m_rowStates;
}

QWidget* GpuDeviceDialog::row(int position) const
{
    // A position outside the rows gives null.
    return position >= 0 && static_cast<std::size_t>(position) < m_rowWidgets.size() ? m_rowWidgets[position] : nullptr;
}

void openGpuDeviceDialog(DialogHost& host, GpuDeviceDialog::Services services)
{
    // One flag for all hosts, so a second call while the dialog is open does nothing. The
    // on-closed action clears it, whether the close button, Escape or the barrier closed the
    // dialog.
    static bool open = false;
    if (open) {
        return;
    }
    open = true;
    // The dialog needs its close function before the host has given out an id. Both share this
    // value, which is filled in after open() returns and read only when the button is clicked.
    auto id = std::make_shared<DialogHost::DialogId>(DialogHost::noDialog);
    auto* dialog = new GpuDeviceDialog(std::move(services), [&host, id] { host.close(*id); });
    *id = host.open(dialog, [] { open = false; });
}

} // namespace qrw
