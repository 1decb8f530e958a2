/*
 * Finds the usable OpenCL devices, selects one and hands out a renderer instance per id on it.
 * Construction fills the records and makes the first selection; getRenderer then builds instances
 * on demand on the selected device, and selectDevice changes the selection and drops the
 * instances, so later lookups build anew. The mutex guards the selection and the instance map,
 * while a record's position in the list is the index callers select by.
 */
#include "device_manager.h"

#include "device_type.h"
#include "log_messages.h"
#include "opencl_device_queries.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qrw::renderer {

namespace {

std::shared_ptr<RendererInstance> makeInstance(cl_device_id device)
{
    // The true makes cl::Device take its own reference, so the instance keeps its device when the
    // selection moves on.
    return std::make_shared<RendererInstance>(cl::Device(device, true));
}

} // namespace

CpuDevices cpuDevicesFromEnvironment()
{
    const char* value = std::getenv("QRW_RENDERER_ACCEPT_CPU");
    // The null test comes first because strcmp needs a string. Only the exact text "1" accepts, so
    // "01" or "true" leaves CPU devices out.
    return value != nullptr && std::strcmp(value, "1") == 0 ? CpuDevices::accepted : CpuDevices::excluded;
}

DeviceManager& DeviceManager::instance()
{
    static DeviceManager manager(std::make_shared<OpenClDeviceQueries>(), cpuDevicesFromEnvironment());
    return manager;
}

DeviceManager::DeviceManager(std::shared_ptr<DeviceQueries> queries, CpuDevices cpuDevices, InstanceFactory factory)
    : m_queries(std::move(queries)), m_factory(factory ? std::move(factory) : InstanceFactory(makeInstance))
{
    {
        std::lock_guard lock(m_lock);
        enumerateDevices(cpuDevices);
    }
    if (!m_selectedDevice) {
        logErrorMessage("No suitable device found for rendering.");
    }
}

DeviceManager::~DeviceManager()
{
    // Instances, records and selection go while m_queries is still alive, since releasing a device
    // handle calls into it.
    m_renderers.clear();
    m_records.clear();
    m_selectedDevice.reset();
}

void DeviceManager::enumerateDevices(CpuDevices cpuDevices)
{
    const std::vector<cl_platform_id> platforms = m_queries->platforms();

    struct Best {
        // Starting at 0 with a strict comparison below means a device scoring 0 is never best, and
        // of two equal scores the first listed wins.
        float score = 0.0f;
        const DeviceRecord* record = nullptr;
    };
    // `kept` judges the type a device reports: drivers list a device under
    // every bit it has, so a GPU that also has the CPU bit comes back from the
    // CPU query too and must not be listed twice.
    const auto enumerateType = [&](cl_device_type type, bool (*kept)(cl_device_type), Best& best) {
        for (cl_platform_id platform : platforms) {
            for (cl_device_id device : m_queries->devices(platform, type)) {
                const std::optional<cl_device_type> actualType = m_queries->deviceType(device);
                const std::optional<bool> available = m_queries->deviceAvailable(device);
                // A failed type or availability query counts as unfit, the same as a device that
                // reports itself unavailable.
                if (!actualType || !kept(*actualType) || !available || !*available) {
                    continue;
                }
                // Taken before the push, so it equals the record's place in the list; skipped
                // devices use up no number.
                const auto position = static_cast<uint32_t>(m_records.size());
                std::unique_ptr<DeviceRecord> record = DeviceRecord::create(*m_queries, device, position);
                if (record->info().score > best.score) {
                    best.score = record->info().score;
                    // Stays valid when the vector grows, because that moves the unique_ptr and not
                    // the record it owns.
                    best.record = record.get();
                }
                logInfoMessage(record->report());
                m_records.push_back(std::move(record));
            }
        }
    };

    Best bestGpu;
    enumerateType(CL_DEVICE_TYPE_GPU, isGpuDevice, bestGpu);
    const DeviceRecord* chosen = bestGpu.record;
    if (cpuDevices == CpuDevices::accepted) {
        // Marks where CPU records begin: after two GPU records it is 2, and m_records[2] exists
        // only if the CPU pass added something.
        const size_t firstCpu = m_records.size();
        Best bestCpu;
        enumerateType(CL_DEVICE_TYPE_CPU, isCpuDevice, bestCpu);
        if (chosen == nullptr) {
            // A CPU device that scores 0 is still better than none here.
            chosen = bestCpu.record != nullptr ? bestCpu.record
                                               : (m_records.size() > firstCpu ? m_records[firstCpu].get() : nullptr);
        }
    }

    // GPUs that all score 0 can also end here; they stay listed, and selectDevice can still choose
    // one by index.
    if (chosen == nullptr) {
        logErrorMessage("No suitable device found for rendering.");
        return;
    }
    const std::string name = m_queries->deviceText(chosen->device().get(), CL_DEVICE_NAME).value_or(std::string());
    logInfoMessage(fmt::format("Selected device: {}", name));
    m_selectedDevice = chosen->device().retainCopy();
    m_selectedIndex = chosen->info().index;
}

RendererLookup DeviceManager::getRenderer(uint8_t rendererId)
{
    std::shared_ptr<RendererInstance> failed; // destroyed after the lock is released
    std::unique_lock lock(m_lock);
    if (const auto found = m_renderers.find(rendererId); found != m_renderers.end()) {
        return {qrw_rocl_res_ok, found->second};
    }
    if (!m_selectedDevice) {
        logErrorMessage("No device selected");
        return {qrw_rocl_res_no_device_selected, nullptr};
    }
    // The lock stays held through the build, so two calls for the same id cannot build two
    // instances, and calls for other ids wait.
    std::shared_ptr<RendererInstance> created = m_factory(m_selectedDevice.get());
    if (!created->programLoaded()) {
        const uint32_t result = created->loadProgram();
        if (result != qrw_rocl_res_ok) {
            logErrorMessage(formatWithResult("Failed to load program: {}", static_cast<qrw_rocl_result_e>(result)));
            // A failed instance never enters the map, so the next call for this id makes a new one
            // and tries again.
            failed = std::move(created);
            lock.unlock();
            return {result, nullptr};
        }
    }
    // Set before the instance enters the map, so no other caller can get it without this limit.
    if (rendererId == kStillRendererId) {
        created->keepFrameBuffersUpTo(kLargestLiveFramePixels);
    }
    m_renderers.emplace(rendererId, created);
    return {qrw_rocl_res_ok, std::move(created)};
}

uint32_t DeviceManager::selectDevice(uint64_t index)
{
    // Checked before anything changes: a bad index leaves the selection and the instances as they
    // were.
    if (index >= m_records.size()) {
        logErrorMessage("Invalid OpenCL device index");
        return qrw_rocl_res_device_not_found;
    }
    std::unordered_map<uint8_t, std::shared_ptr<RendererInstance>> removed;
    {
        std::lock_guard lock(m_lock);
        // Instances go even when the same device is chosen again; a running
        // call keeps its own reference and finishes on the old device.
        removed.swap(m_renderers);
        const DeviceRecord& record = *m_records[index];
        m_selectedDevice = record.device().retainCopy();
        m_selectedIndex = static_cast<uint32_t>(index);
        logInfoMessage(fmt::format("Selected device: {}",
                                   fmt::format("{} - {}", record.info().deviceVendor, record.info().deviceName)));
    }
    // Destroyed outside the manager lock: a destructor waits for its frame lock.
    removed.clear();
    return qrw_rocl_res_ok;
}

DevicePointerList DeviceManager::listDevices() const
{
    DevicePointerList list{};
    const size_t count = m_records.size();
    // At least one slot is requested because malloc(0) may return null, which would look like a
    // failed allocation. With no devices the caller gets an array and count 0; on failure, a null
    // array and count 0.
    auto* items = static_cast<const DeviceInfo**>(std::malloc(std::max<size_t>(count, 1) * sizeof(DeviceInfo*)));
    if (items == nullptr) {
        return list;
    }
    for (size_t i = 0; i < count; ++i) {
        // The array is the caller's, but the entries point into the manager's records and are
        // valid only as long as it lives.
        items[i] = &m_records[i]->info();
    }
    list.items = items;
    list.count = count;
    return list;
}

const DeviceInfo* DeviceManager::selectedDevice()
{
    std::lock_guard lock(m_lock);
    if (!m_selectedDevice || m_selectedIndex == noSelection) {
        return nullptr;
    }
    return &m_records[m_selectedIndex]->info();
}

uint32_t DeviceManager::selectedIndex()
{
    std::lock_guard lock(m_lock);
    // Gives noSelection until a device has been selected.
    return m_selectedIndex;
}

} // namespace qrw::renderer
