// The library's main source file: the exports that need no renderer
// instance (format test, CPU thumbnails, device list and selection).

#include "qrw_renderer_opencl.h"

#include "device_manager.h"
#include "export_guard.h"
#include "thumbnail_renderer.h"

#include <cstdlib>

using qrw::renderer::DeviceManager;
using qrw::renderer::guardedExport;

extern "C" {

bool FormatSupported(uint32_t pixelFormat)
{
    // A plain range test: both ends are included, and each value between them counts as supported.
    return pixelFormat >= qrw_rocl_pixfmt_rgba_8888 && pixelFormat <= qrw_rocl_pixfmt_uyvy_10bit_422;
}

uint32_t RenderThumbnail(const uint8_t* src, FrameSize srcSize, uint8_t* dst, FrameSize dstSize, uint32_t pixelFormat,
                         uint32_t colorSpace)
{
    return guardedExport(static_cast<uint32_t>(qrw_rocl_res_error), [&] {
        return qrw::renderer::renderThumbnail(src, srcSize, dst, dstSize, pixelFormat, colorSpace);
    });
}

DevicePointerList GetCLDevices(void)
{
    // The empty list has no items, so passing it to FreeDevicePointerList does nothing.
    return guardedExport(DevicePointerList{}, [] { return DeviceManager::instance().listDevices(); });
}

// Releases the items array only, not what its entries refer to. The list comes by value, so the
// caller's copy keeps the old pointer and must not be freed again.
void FreeDevicePointerList(DevicePointerList list)
{
    std::free(static_cast<void*>(list.items));
}

uint32_t SelectDevice(uint64_t index)
{
    return guardedExport(static_cast<uint32_t>(qrw_rocl_res_error),
                         [&] { return DeviceManager::instance().selectDevice(index); });
}

const DeviceInfo* GetSelectedDevice(void)
{
    // The cast gives the null the export's pointer type; callers must be ready for a null result.
    return guardedExport(static_cast<const DeviceInfo*>(nullptr),
                         [] { return DeviceManager::instance().selectedDevice(); });
}

} // extern "C"
