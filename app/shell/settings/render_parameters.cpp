/*
 * Routes each render parameter to the place that applies it. Device, LUT and colormap calls go to
 * the renderer service; colour space, mask, peaking and zebra are broadcast with the NDI service
 * as their starting point. reapplyRenderParameters uses every entry of the table except
 * selectDevice, so the device has to be selected before it is called.
 */
#include "render_parameters.h"

#include "app_settings.h"
#include "capture_sources.h"
#include "colormap_state.h"
#include "mask_for_opener.h"
#include "mask_state.h"
#include "ndi_service.h"
#include "renderer_service.h"

namespace qrw {

// The lambdas hold references, so both services must outlive the returned table and its copies.
RenderParameterSends standardRenderParameterSends(RendererService& renderer, NdiService& ndi)
{
    RenderParameterSends sends;
    sends.selectDevice = [&renderer](int index) { renderer.selectDevice(index); };
    sends.toggleLut = [&renderer](bool on) { renderer.toggleLut(on); };
    sends.applyLutIntensity = [&renderer](double intensity) { renderer.applyLutIntensity(intensity); };
    sends.colorSpace = [&ndi](qrw_rocl_colorspace_e colorSpace) { broadcastColorSpaceOverride(ndi, colorSpace); };
    sends.mask = [&ndi](const MaskRect& rect, bool active) { broadcastMask(ndi, rect, active); };
    sends.peaking = [&ndi](bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb, double threshold,
                           double gain) { broadcastPeaking(ndi, enabled, method, argb, threshold, gain); };
    sends.zebra = [&ndi](double threshold) { broadcastZebra(ndi, threshold); };
    sends.falseColorMap = [&renderer](const Colormap& colormap) { renderer.setFalseColorMap(colormap); };
    return sends;
}

// The entries are called unchecked: a table built by hand must fill all of those used here, as an
// empty one throws.
void reapplyRenderParameters(const AppSettings& settings, const MaskState& mask, const ColormapState& colormap,
                             const RenderParameterSends& sends)
{
    // The values a newly opened source starts with, by the same rules.
    const VideoRenderState render = renderStateFrom(settings, maskRectFrom(mask.rect()), mask.active());
    // The LUT values and the colormap are not taken from the per-source state above but straight
    // from their holders.
    sends.toggleLut(settings.lutEnabled);
    sends.applyLutIntensity(settings.lutIntensity);
    sends.colorSpace(render.colorSpace);
    sends.mask(render.maskRect, render.maskActive);
    sends.peaking(render.peakingEnabled, render.edgeDetectionMethod, render.peakingColor, render.peakingThreshold,
                  render.peakingGain);
    sends.zebra(render.zebraThreshold);
    sends.falseColorMap(colormap.colormap());
}

} // namespace qrw
