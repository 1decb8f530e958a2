#pragma once

#include "colormap_stop.h"
#include "video_worker.h"

#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <functional>

namespace qrw {

class ColormapState;
class MaskState;
class NdiService;
class RendererService;
struct AppSettings;

// Where a GPU choice and the parameters sent after it go: the renderer
// service and the running capture workers. A table of calls, so a test can
// stand in for both and see every send in its order.
struct RenderParameterSends {
    std::function<void(int index)> selectDevice;
    std::function<void(bool on)> toggleLut;
    std::function<void(double intensity)> applyLutIntensity;
    std::function<void(qrw_rocl_colorspace_e colorSpace)> colorSpace;
    std::function<void(const MaskRect& rect, bool active)> mask;
    std::function<void(bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb, double threshold,
                       double gain)>
        peaking;
    std::function<void(double threshold)> zebra;
    std::function<void(const Colormap& colormap)> falseColorMap;
};

// The renderer service's calls and the capture workers' broadcasts.
RenderParameterSends standardRenderParameterSends(RendererService& renderer, NdiService& ndi);

// After a GPU change both renderer instances are new and hold nothing: the
// LUT switch and intensity, colour space, mask, peaking, zebra and the
// current colormap are sent again, in that order.
void reapplyRenderParameters(const AppSettings& settings, const MaskState& mask, const ColormapState& colormap,
                             const RenderParameterSends& sends);

} // namespace qrw
