/*
 * Forwards each call to an export of the renderer library, looking the function up through its
 * LazySymbol member and passing the arguments on unchanged. Six of the calls return a status,
 * which goes through rendererResultFromValue before the caller sees it; the device list calls and
 * the callback registration have none.
 */
#include "renderer_library.h"

#include "renderer_enums.h"

#include <utility>

namespace qrw {

RendererLibrary& RendererLibrary::instance()
{
    // A function-local static: concurrent first calls wait for one construction, and if loading
    // throws, the next call tries again.
    static RendererLibrary library(kPath);
    return library;
}

// The path is UTF-8; the library stays mapped until the process ends, so
// nothing it handed out (texts, callbacks, driver state) outlives its code.
RendererLibrary::RendererLibrary(std::string path)
    : m_library(std::filesystem::path(std::u8string(path.begin(), path.end())), SharedLibrary::Lifetime::wholeProcess)
{}

qrw_rocl_result_e RendererLibrary::setFalseColorMap(std::uint8_t rendererId, const FalseColorEntry* entries,
                                                    std::uint32_t count)
{
    return rendererResultFromValue(m_setFalseColorMap.get(m_library)(rendererId, entries, count));
}

// The list belongs to the renderer's allocator; the caller hands it back through
// freeDevicePointerList once it has read the entries, as RendererService::listGpuDevices does.
DevicePointerList RendererLibrary::getClDevices()
{
    return m_getClDevices.get(m_library)();
}

void RendererLibrary::freeDevicePointerList(DevicePointerList list)
{
    m_freeDevicePointerList.get(m_library)(list);
}

// The callbacks receive a log entry and no context pointer, which is why RendererService passes
// static members and keeps the registering thread in a file-level variable.
void RendererLibrary::setLogCallbacks(qrw_log_callback8_fn utf8, qrw_log_callback16_fn utf16)
{
    m_setLogCallbacks.get(m_library)(utf8, utf16);
}

qrw_rocl_result_e RendererLibrary::renderPipeline(std::uint8_t rendererId, const std::uint8_t* src, FrameSize size,
                                                  qrw_rocl_pixfmt_e format, DstPointers dst,
                                                  qrw_rocl_colorspace_e colorSpace, MaskParams mask,
                                                  PeakingParams peaking, ZebraParams zebra)
{
    return rendererResultFromValue(
        m_renderPipeline.get(m_library)(rendererId, src, size, format, dst, colorSpace, mask, peaking, zebra));
}

qrw_rocl_result_e RendererLibrary::toggleLut(std::uint8_t rendererId, bool enabled)
{
    return rendererResultFromValue(m_toggleLut.get(m_library)(rendererId, enabled));
}

qrw_rocl_result_e RendererLibrary::selectDevice(std::uint64_t index)
{
    return rendererResultFromValue(m_selectDevice.get(m_library)(index));
}

// Takes no rendererId, unlike renderPipeline, and here the format follows both buffers and their
// sizes instead of the source size.
qrw_rocl_result_e RendererLibrary::renderThumbnail(const std::uint8_t* src, FrameSize srcSize, std::uint8_t* dst,
                                                   FrameSize dstSize, qrw_rocl_pixfmt_e format,
                                                   qrw_rocl_colorspace_e colorSpace)
{
    return rendererResultFromValue(m_renderThumbnail.get(m_library)(src, srcSize, dst, dstSize, format, colorSpace));
}

qrw_rocl_result_e RendererLibrary::updateLutIntensity(std::uint8_t rendererId, float intensity)
{
    return rendererResultFromValue(m_updateLutIntensity.get(m_library)(rendererId, intensity));
}

} // namespace qrw
