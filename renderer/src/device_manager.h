#pragma once

// The library's one owner of devices: it enumerates them once, describes and
// scores each, keeps the selection, and owns one RendererInstance per
// renderer id. Its lock covers the selection and the instance map and is
// always released before any instance lock is taken. Records never change
// after enumeration, so the list is read without the lock.
//
// Every device with the GPU bit in its type is used, whatever other bits it
// has. With CpuDevices::accepted (deployment switch QRW_RENDERER_ACCEPT_CPU=1)
// CPU devices (isCpuDevice) are listed too, after every GPU, and one is chosen
// automatically only when no GPU scores above 0.

#include "device_handle.h"
#include "device_queries.h"
#include "device_record.h"
#include "renderer_instance.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qrw::renderer {

enum class CpuDevices { excluded, accepted };

struct RendererLookup {
    uint32_t result = qrw_rocl_res_ok;
    std::shared_ptr<RendererInstance> instance;
};

// Makes the (not yet built) instance for a device.
using InstanceFactory = std::function<std::shared_ptr<RendererInstance>(cl_device_id)>;

class DeviceManager {
public:
    static constexpr uint32_t noSelection = std::numeric_limits<uint32_t>::max();

    // The process's manager over the installed drivers, made on first use.
    static DeviceManager& instance();

    // Enumerates at once. The default factory makes a RendererInstance on a
    // retained cl::Device.
    DeviceManager(std::shared_ptr<DeviceQueries> queries, CpuDevices cpuDevices, InstanceFactory factory = {});
    ~DeviceManager();

    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // The instance of rendererId, made and built on first use: 0 with it, or
    // 4, 8, 10 without.
    RendererLookup getRenderer(uint8_t rendererId);
    uint32_t selectDevice(uint64_t index);
    // The caller frees the array with FreeDevicePointerList.
    DevicePointerList listDevices() const;
    const DeviceInfo* selectedDevice();

    size_t recordCount() const { return m_records.size(); }
    uint32_t selectedIndex();

private:
    void enumerateDevices(CpuDevices cpuDevices);

    std::shared_ptr<DeviceQueries> m_queries;
    InstanceFactory m_factory;
    DeviceHandle m_selectedDevice;
    uint32_t m_selectedIndex = noSelection;
    std::mutex m_lock;
    std::vector<std::unique_ptr<DeviceRecord>> m_records;
    std::unordered_map<uint8_t, std::shared_ptr<RendererInstance>> m_renderers;
};

// True when the environment sets QRW_RENDERER_ACCEPT_CPU to "1".
CpuDevices cpuDevicesFromEnvironment();

} // namespace qrw::renderer
