/*
 * Drives the renderer library for the application: it routes the renderer's log entries into the
 * application log, lists GPU devices and sends shared settings to the live and still instances.
 * Construction registers the callbacks before it lists the devices, so messages raised by that
 * first enumeration can already be logged. setFalseColorMap keeps both the native table and the
 * stops it came from; applyRendererSettings uses those stops to upload the table again after
 * selecting a device. Renderer failures in the table upload and the device selection are logged,
 * not thrown.
 */
#include "renderer_service.h"

#include "app_errors.h"
#include "app_logger.h"
#include "renderer_enums.h"
#include "text_form.h"

#include <qrw_native/thread_name.h>

#include <QString>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace qrw {

namespace {

// The thread that registered the callbacks; the renderer calls back only on it.
std::atomic<std::thread::id> g_callbackThread{};

// There is no default case, so a compiler that checks enum switches can point out a new level.
// Fatal leaves the switch and shares the final return.
LogLevel toLogLevel(qrw_com_log_level_e level)
{
    switch (level) {
    case qrw_com_log_level_success:
        return LogLevel::success;
    case qrw_com_log_level_info:
        return LogLevel::info;
    case qrw_com_log_level_warning:
        return LogLevel::warning;
    case qrw_com_log_level_error:
        return LogLevel::error;
    case qrw_com_log_level_fatal:
        break;
    }
    return LogLevel::fatal;
}

// Shared tail of both callbacks. Nothing may propagate back into the renderer.
void logRendererEntry(std::uint8_t levelByte, const std::string& text)
{
    // Entries raised on another thread, such as a driver worker, are dropped here before the
    // logger is touched. Until registration the stored id is the default one, which matches no
    // running thread.
    if (std::this_thread::get_id() != g_callbackThread.load()) {
        return;
    }
    try {
        const LogLevel level = toLogLevel(rendererLogLevelFromValue(levelByte));
        logMessage(text, LogServices::gfx, nullptr, level);
    } catch (const std::exception&) {
        // An unknown level byte: the entry is dropped.
    }
}

} // namespace

RendererService& RendererService::instance()
{
    // Opens the library as well on the first call, so a library that cannot be loaded raises here.
    // The first caller's thread becomes the callback thread.
    static RendererService service(RendererLibrary::instance());
    return service;
}

RendererService::RendererService(RendererLibrary& library) : m_library(library)
{
    registerLogCallbacks();
    // Makes the renderer enumerate and score its devices now. The OpenCL
    // driver starts its worker threads here, and they take this name.
    {
        const ScopedThreadName name("qrw-render");
        (void)listGpuDevices();
    }
    logSuccess("Initialized Renderer", LogServices::gfx);
    m_initialized = true;
}

RendererService::~RendererService() = default;

void RendererService::registerLogCallbacks()
{
    // Stored before the callbacks are handed over, because an entry that arrives during
    // registration would otherwise be compared with the old id and dropped.
    g_callbackThread.store(std::this_thread::get_id());
    m_library.setLogCallbacks(&RendererService::onRendererLogUtf8, &RendererService::onRendererLogUtf16);
}

void RendererService::onRendererLogUtf8(LogEntry8 entry)
{
    // The cast makes an unsigned length above the signed 64-bit range negative, so it counts as
    // empty. The length only decides whether there is text; the text itself is read up to its
    // terminating zero.
    if (entry.text == nullptr || static_cast<std::int64_t>(entry.length) <= 0) {
        return;
    }
    logRendererEntry(entry.level, std::string(entry.text));
}

void RendererService::onRendererLogUtf16(LogEntry16 entry)
{
    if (entry.text == nullptr || static_cast<std::int64_t>(entry.length) <= 0) {
        return;
    }
    // 16-bit code units on every platform, up to the terminating zero.
    logRendererEntry(entry.level, QString::fromUtf16(entry.text).toStdString());
}

// Reads the renderer's list into GpuDevice values and hands the list back on both paths: the catch
// block frees it when a conversion or an allocation throws, then passes the error on. Null items
// are skipped, so the result can be shorter than list.count and a position in it need not equal
// the native index.
std::vector<GpuDevice> RendererService::listGpuDevices()
{
    const DevicePointerList list = m_library.getClDevices();
    std::vector<GpuDevice> devices;
    try {
        devices.reserve(list.count);
        for (std::uint64_t i = 0; i < list.count; ++i) {
            if (list.items[i] != nullptr) {
                devices.push_back(GpuDevice::fromNative(*list.items[i]));
            }
        }
    } catch (...) {
        m_library.freeDevicePointerList(list);
        throw;
    }
    m_library.freeDevicePointerList(list);
    return devices;
}

void RendererService::setFalseColorMap(const std::vector<ColormapStop>& stops)
{
    m_falseColorTable.reset();
    const std::size_t bytes = stops.size() * sizeof(FalseColorEntry);
    FalseColorTable table(reinterpret_cast<FalseColorEntry*>(allocateNativeBuffer(bytes)));
    if (!table) {
        // At this point the old table is already gone, so falseColorTable() returns null after
        // this error, while the stops of the previous upload are still held.
        throw ArgumentError("Could not allocate " + std::to_string(bytes) + " bytes.");
    }
    // Each stop becomes one native entry in the same order, its level narrowed from the stop's
    // type to float and its color packed as RGBA bytes.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        table[i] = FalseColorEntry{static_cast<float>(stops[i].level), colorToRgba8(stops[i].color)};
    }
    m_falseColorTable = std::move(table);
    m_falseColorStops = stops;

    const auto count = static_cast<std::uint32_t>(stops.size());
    // Both instances get the same pointer and count. A failure on the live one is logged and the
    // still one is tried all the same.
    for (const std::uint8_t id : {kLiveInstance, kStillInstance}) {
        const qrw_rocl_result_e result = m_library.setFalseColorMap(id, m_falseColorTable.get(), count);
        if (result != qrw_rocl_res_ok) {
            logError("Error when setting the FalseColorMap: " + enumText(result), LogServices::gfx);
        }
    }
    logInfo("Updated the FalseColorMap.", LogServices::gfx);
}

void RendererService::toggleLut(bool on)
{
    (void)m_library.toggleLut(kLiveInstance, on);
    (void)m_library.toggleLut(kStillInstance, on);
    logInfo(std::string("Set LUT to ") + (on ? "enabled" : "disabled") + ".", LogServices::gfx);
}

void RendererService::applyLutIntensity(double intensity)
{
    (void)m_library.updateLutIntensity(kLiveInstance, static_cast<float>(intensity));
    (void)m_library.updateLutIntensity(kStillInstance, static_cast<float>(intensity));
    logInfo("Set LUT intensity to " + textForm::real(intensity) + ".", LogServices::gfx);
}

// The index is widened with its sign, so -1 reaches the renderer as 18446744073709551615. A
// refusal is logged and the caller is not told.
void RendererService::selectDevice(int index)
{
    const qrw_rocl_result_e result =
        m_library.selectDevice(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
    if (result != qrw_rocl_res_ok) {
        logError("Error when selecting GPU device: " + enumText(result), LogServices::gfx);
    }
}

void RendererService::applyRendererSettings(const AppSettings& settings)
{
    // Order matters: selecting a device drops the instances' tables, so the upload has to follow
    // it, and the LUT switch comes last to reach the newly selected device. Without a stored index
    // only the LUT switch is sent.
    if (settings.selectedGPUDeviceIndex) {
        selectDevice(*settings.selectedGPUDeviceIndex);
        if (m_falseColorStops) {
            // A copy: the upload replaces the member.
            const std::vector<ColormapStop> stops = *m_falseColorStops;
            setFalseColorMap(stops);
        }
    }
    toggleLut(settings.lutEnabled);
}

void RendererService::dispose()
{
    logSuccess("Released GPU Memory.", LogServices::gfx);
    logSuccess("Released LUT.", LogServices::gfx);
    // With the table and the stops gone, falseColorTable() returns null and a later
    // applyRendererSettings has nothing to upload again until setFalseColorMap is called.
    m_falseColorTable.reset();
    m_falseColorStops.reset();
    logSuccess("Released ColorMap.", LogServices::gfx);
}

} // namespace qrw
