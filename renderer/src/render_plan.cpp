/*
 * Works out a RenderPlan from the request and the device's class without calling the device. The
 * looks decide whether the picture is copied, an alignment test decides which caller memory is
 * used in place, one pass over renderImages fills read-backs, counts and scopes, and staging and
 * clears come last. That order matters: staging reads readBacks, and the clears read waveforms and
 * squareScopes.
 */
#include "render_plan.h"

namespace qrw::renderer {

namespace {

uint32_t componentsOf(WaveformImage image)
{
    switch (image) {
    case WaveformImage::luma:
        return kCountLuma;
    case WaveformImage::yuvParade:
        return kCountLuma | kCountChroma;
    case WaveformImage::rgbOverlaid:
    case WaveformImage::rgbParade:
    case WaveformImage::rgbBlackLevel:
        return kCountRgb;
    }
    // A value that matches no case asks for every component, so no count it might need is left
    // out.
    return kCountEveryComponent;
}

} // namespace

bool usedInPlace(const DeviceClass& device, const void* caller)
{
    // The kernels' vector accesses rely on the device's base alignment.
    const auto at = reinterpret_cast<uintptr_t>(caller);
    // The zero test comes before the modulo, which would otherwise divide by zero. With an
    // alignment of 128, address 4224 passes (33 * 128) and 4160 fails with a remainder of 64.
    return device.bus == HostBus::hostMemory && caller != nullptr && device.baseAlignment != 0
           && at % device.baseAlignment == 0;
}

RenderPlan makeRenderPlan(const RenderRequest& request, const DeviceClass& device)
{
    RenderPlan plan;
    plan.convert = convertKernelFor(request.pixelFormat);
    plan.lut = request.lut;
    plan.peaking = request.peaking;
    plan.zebra = request.zebra;
    plan.waveforms = device.waveformGroupFits;

    const bool anyLook = plan.lut || plan.peaking || plan.zebra;
    plan.copyToComposite = !device.leanCommands || anyLook;

    plan.sourceInPlace = !request.sourceShareRefused && usedInPlace(device, request.source);
    const bool picturePlace = usedInPlace(device, request.dst.img_rgba);
    // Without a copy the convert may draw straight into the caller's picture,
    // but only where the frame was uploaded into the instance's own source:
    // a pixel read converts that source into `rgba` again.
    plan.rgbaInPlace = !plan.copyToComposite && !plan.sourceInPlace && picturePlace;
    plan.compositeInPlace = plan.copyToComposite && picturePlace;

    for (size_t i = 0; i < kRenderImageCount; ++i) {
        const RenderImage& image = renderImages[i];
        const bool wanted = request.dst.*image.member != nullptr;
        if (image.kind != RenderImageKind::picture) {
            plan.imageInPlace[i] = usedInPlace(device, request.dst.*image.member);
        }
        plan.readBacks[i] = wanted && (image.kind != RenderImageKind::waveform || plan.waveforms);
        if (image.kind == RenderImageKind::waveform && wanted) {
            plan.waveformCounts |= componentsOf(image.waveform);
            plan.refusesWaveforms = !plan.waveforms;
        }
        if (image.kind == RenderImageKind::squareScope) {
            plan.squareScopes[static_cast<size_t>(image.squareScope)] = wanted;
        }
    }

    const bool staged = device.bus == HostBus::staged && !request.stagingRefused;
    plan.sourceStaged = staged;
    for (size_t i = 0; i < kRenderImageCount; ++i) {
        // An image is never both staged and in place, since usedInPlace() needs
        // HostBus::hostMemory.
        plan.imageStaged[i] = staged && plan.readBacks[i];
    }

    if (!device.leanCommands) {
        plan.waveformCounts = kCountEveryComponent;
    }
    // In Accumulator order, both waveform entries following the one flag. With lean commands, no
    // waveforms and only squareScopes[0] set, index 2 alone is cleared.
    const bool counted[kAccumulatorCount] = {plan.waveforms, plan.waveforms, plan.squareScopes[0], plan.squareScopes[1],
                                             plan.squareScopes[2]};
    for (size_t i = 0; i < kAccumulatorCount; ++i) {
        plan.clears[i] = !device.leanCommands || counted[i];
    }
    return plan;
}

} // namespace qrw::renderer
