#pragma once

#include "colormap_stop.h"
#include "gpu_device.h"
#include "native_buffer.h"
#include "renderer_library.h"
#include "renderer_settings_target.h"

#include <qrw_renderer_opencl.h>

#include <memory>
#include <optional>
#include <vector>

namespace qrw {

// The application's one renderer object. Construction registers the log
// callbacks (so the renderer's messages raised on the UI thread land in the
// application log) and lets the renderer enumerate its GPUs. Settings the two
// renderer instances share (false-colour table, LUT switch and intensity) go
// to instance 0 (live) first, then instance 1 (stills). UI thread only: the
// thread that constructs it is taken as the UI thread.
//
// Selecting a device drops both instances with their tables, so applying the
// stored GPU choice sends the last false-colour table again: the colormap
// the views show must be the one the new instances render with.
class RendererService : public RendererSettingsTarget {
public:
    static constexpr std::uint8_t kLiveInstance = 0;
    static constexpr std::uint8_t kStillInstance = 1;

    // Created on first use with RendererLibrary::instance().
    static RendererService& instance();

    explicit RendererService(RendererLibrary& library);
    ~RendererService() override;
    RendererService(const RendererService&) = delete;
    RendererService& operator=(const RendererService&) = delete;

    void registerLogCallbacks();
    std::vector<GpuDevice> listGpuDevices();
    void setFalseColorMap(const std::vector<ColormapStop>& stops);
    void toggleLut(bool on);
    void applyLutIntensity(double intensity);
    void selectDevice(int index);
    void applyRendererSettings(const AppSettings& settings) override;
    bool isRendererInitialized() const { return m_initialized; }
    void dispose();

    // The table last uploaded, or null.
    const FalseColorEntry* falseColorTable() const { return m_falseColorTable.get(); }

    // The callbacks the renderer calls with its log entries.
    static void onRendererLogUtf8(LogEntry8 entry);
    static void onRendererLogUtf16(LogEntry16 entry);

private:
    using FalseColorTable = std::unique_ptr<FalseColorEntry[], NativeBufferDeleter>;

    RendererLibrary& m_library;
    bool m_initialized = false;
    FalseColorTable m_falseColorTable;
    // The stops of the last upload, sent again after a stored device is selected.
    std::optional<std::vector<ColormapStop>> m_falseColorStops;
};

} // namespace qrw
