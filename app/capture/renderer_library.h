#pragma once

#include "lazy_symbol.h"

#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <string>

namespace qrw {

// The application's binding of the renderer library: the nine exports it
// calls, each resolved by name on its first call. Results come back decoded
// (an unknown code raises ArgumentError in the caller). One per process;
// RenderPipeline and RenderThumbnail are called from workers, everything else
// from the UI thread.
class RendererLibrary {
public:
#if defined(_WIN32)
    static constexpr const char* kPath = "bin/quarvo_renderer_opencl.dll";
#else
    static constexpr const char* kPath = "bin/libquarvo_renderer_opencl.so";
#endif

    // Opened on first use; raises when the file cannot be loaded.
    static RendererLibrary& instance();

    explicit RendererLibrary(std::string path);

    qrw_rocl_result_e setFalseColorMap(std::uint8_t rendererId, const FalseColorEntry* entries, std::uint32_t count);
    DevicePointerList getClDevices();
    void freeDevicePointerList(DevicePointerList list);
    void setLogCallbacks(qrw_log_callback8_fn utf8, qrw_log_callback16_fn utf16);
    qrw_rocl_result_e renderPipeline(std::uint8_t rendererId, const std::uint8_t* src, FrameSize size,
                                     qrw_rocl_pixfmt_e format, DstPointers dst, qrw_rocl_colorspace_e colorSpace,
                                     MaskParams mask, PeakingParams peaking, ZebraParams zebra);
    qrw_rocl_result_e toggleLut(std::uint8_t rendererId, bool enabled);
    qrw_rocl_result_e selectDevice(std::uint64_t index);
    qrw_rocl_result_e renderThumbnail(const std::uint8_t* src, FrameSize srcSize, std::uint8_t* dst, FrameSize dstSize,
                                      qrw_rocl_pixfmt_e format, qrw_rocl_colorspace_e colorSpace);
    qrw_rocl_result_e updateLutIntensity(std::uint8_t rendererId, float intensity);

private:
    SharedLibrary m_library;
    LazySymbol<decltype(&SetFalseColorMap)> m_setFalseColorMap{"SetFalseColorMap"};
    LazySymbol<decltype(&GetCLDevices)> m_getClDevices{"GetCLDevices"};
    LazySymbol<decltype(&FreeDevicePointerList)> m_freeDevicePointerList{"FreeDevicePointerList"};
    LazySymbol<decltype(&::setLogCallbacks)> m_setLogCallbacks{"setLogCallbacks"};
    LazySymbol<decltype(&RenderPipeline)> m_renderPipeline{"RenderPipeline"};
    LazySymbol<decltype(&ToggleLUT)> m_toggleLut{"ToggleLUT"};
    LazySymbol<decltype(&SelectDevice)> m_selectDevice{"SelectDevice"};
    LazySymbol<decltype(&RenderThumbnail)> m_renderThumbnail{"RenderThumbnail"};
    LazySymbol<decltype(&UpdateLUTIntensity)> m_updateLutIntensity{"UpdateLUTIntensity"};
};

} // namespace qrw
