// The six exports that work on a renderer instance. Each holds its counted
// reference to the instance for the whole call and returns the lookup's
// failure unchanged.

#include "qrw_renderer_opencl.h"

#include "device_manager.h"
#include "export_guard.h"
#include "renderer_instance.h"

#include <type_traits>

using qrw::renderer::DeviceManager;
using qrw::renderer::guardedExport;
using qrw::renderer::RendererInstance;
using qrw::renderer::RendererLookup;

namespace {

constexpr auto kExportError = static_cast<uint32_t>(qrw_rocl_res_error);

// Runs `call` on the instance `rendererId` names, holding the reference for
// the whole call; a call that answers nothing answers ok.
template <typename Call>
uint32_t withRenderer(uint8_t rendererId, Call&& call)
{
    return guardedExport(kExportError, [&]() -> uint32_t {
        const RendererLookup lookup = DeviceManager::instance().getRenderer(rendererId);
        if (lookup.result != qrw_rocl_res_ok) {
            return lookup.result;
        }
        if constexpr (std::is_void_v<decltype(call(*lookup.instance))>) {
            call(*lookup.instance);
            return qrw_rocl_res_ok;
        } else {
            return call(*lookup.instance);
        }
    });
}

} // namespace

extern "C" {

uint32_t RenderPipeline(uint8_t rendererId, const uint8_t* src_data, FrameSize size, uint32_t pixelFormat,
                        DstPointers dst_pointers, uint32_t colorSpace, MaskParams mask, PeakingParams peaking,
                        ZebraParams zebra)
{
    return withRenderer(rendererId, [&](RendererInstance& instance) {
        return instance.render(src_data, size, pixelFormat, dst_pointers, colorSpace, mask, peaking, zebra);
    });
}

uint32_t UpdateLUT(uint8_t rendererId, const float* lut, uint32_t size)
{
    return withRenderer(rendererId, [&](RendererInstance& instance) { return instance.updateLut(lut, size); });
}

uint32_t UpdateLUTIntensity(uint8_t rendererId, float intensity)
{
    return withRenderer(rendererId, [&](RendererInstance& instance) { instance.setLutIntensity(intensity); });
}

uint32_t ToggleLUT(uint8_t rendererId, bool enabled)
{
    return withRenderer(rendererId, [&](RendererInstance& instance) { instance.setLutEnabled(enabled); });
}

uint32_t GetPixelData(uint8_t rendererId, uint32_t x, uint32_t y, uint8_t* rgbaOut, uint8_t* yuvOut)
{
    return withRenderer(rendererId,
                        [&](RendererInstance& instance) { return instance.pixelData(x, y, rgbaOut, yuvOut); });
}

uint32_t SetFalseColorMap(uint8_t rendererId, const FalseColorEntry* entries, uint32_t count)
{
    return withRenderer(rendererId,
                        [&](RendererInstance& instance) { return instance.setFalseColorMap(entries, count); });
}

} // extern "C"
