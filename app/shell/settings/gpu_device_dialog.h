#pragma once

#include "gpu_device.h"
#include "render_parameters.h"
#include "state_holder.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qrw {

class AppSettingsNotifier;
class DialogHost;
class ColormapState;
class MaskState;

// The GPUs as the renderer listed them the first time anything asked; never
// listed again in a run. UI thread.
class GpuDevicesProvider {
public:
    explicit GpuDevicesProvider(std::function<std::vector<GpuDevice>()> list) : m_list(std::move(list)) {}

    // The process's list, from RendererService::instance().
    static GpuDevicesProvider& instance();

    const std::vector<GpuDevice>& devices();

private:
    std::function<std::vector<GpuDevice>()> m_list;
    std::optional<std::vector<GpuDevice>> m_devices;
};

// The stored GPU among the devices: the entry at the stored index when that
// lies in the list, else none.
std::optional<GpuDevice> selectedGpuDevice(const std::vector<GpuDevice>& devices, const std::optional<int>& index);

// The dialog of the settings panel's "Select GPU for rendering": one row per
// GPU, the stored one marked. Choosing another GPU selects it in the
// renderer and sends every render parameter again; every choice is stored.
// It stays open after a choice. UI thread.
class GpuDeviceDialog : public QWidget {
public:
    struct Services {
        GpuDevicesProvider& devices;
        AppSettingsNotifier& settings;
        const MaskState& mask;
        const ColormapState& colormap;
        RenderParameterSends sends;
    };

    GpuDeviceDialog(Services services, std::function<void()> close, QWidget* parent = nullptr);

    // What a tap on the row of that device index does.
    void onDeviceChosen(int index);

    // Rows in list order, for tests: each row's device index and whether it is selected.
    std::vector<std::pair<int, bool>> rows() const;
    QWidget* row(int position) const;

    QSize sizeHint() const override;

private:
    void buildRows();

    Services m_services;
    QVBoxLayout* m_rows;
    std::vector<QWidget*> m_rowWidgets;
    std::vector<std::pair<int, bool>> m_rowStates;
    StateWatch m_settingsWatch;
};

// Opens the dialog on the root's dialog host; nothing while one is open.
void openGpuDeviceDialog(DialogHost& host, GpuDeviceDialog::Services services);

} // namespace qrw
