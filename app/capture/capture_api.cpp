/*
 * Fills a CaptureApi with lambdas that forward the workers' calls to the NDI library and the
 * renderer. They hold the NdiLibrary by reference, so it must outlive the returned struct and its
 * copies. The allocator is left at its default.
 */
#include "capture_api.h"

#include "ndi_library.h"
#include "renderer_library.h"

namespace qrw {

CaptureApi CaptureApi::live(NdiLibrary& ndi)
{
    CaptureApi api;
    api.connect = [&ndi](NDIlib_recv_instance_t receiver, const NDIlib_source_t* source) {
        ndi.recvConnect(receiver, source);
    };
    api.captureVideo = [&ndi](NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
        // The null stands in the metadata place, so this call asks for video only; captureMetadata
        // passes null for the video instead.
        return ndi.recvCaptureV3(receiver, frame, nullptr, timeout);
    };
    api.captureMetadata = [&ndi](NDIlib_recv_instance_t receiver, NDIlib_metadata_frame_t* frame,
                                 std::uint32_t timeout) {
        return ndi.recvCaptureV3(receiver, nullptr, frame, timeout);
    };
    api.freeVideo = [&ndi](NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t* frame) {
        ndi.recvFreeVideoV2(receiver, frame);
    };
    api.freeMetadata = [&ndi](NDIlib_recv_instance_t receiver, const NDIlib_metadata_frame_t* frame) {
        ndi.recvFreeMetadata(receiver, frame);
    };
    api.waitForSources = [&ndi](NDIlib_find_instance_t finder, std::uint32_t timeout) {
        return ndi.findWaitForSources(finder, timeout);
    };
    api.currentSources = [&ndi](NDIlib_find_instance_t finder, std::uint32_t* count) {
        return ndi.findGetCurrentSources(finder, count);
    };
    // The renderer library is looked up inside the lambda, at each render, so building the struct
    // does not touch it. The leading 0 is the renderer instance.
    api.renderLive = [](const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format, DstPointers dst,
                        qrw_rocl_colorspace_e colorSpace, MaskParams mask, PeakingParams peaking, ZebraParams zebra) {
        return RendererLibrary::instance().renderPipeline(0, src, size, format, dst, colorSpace, mask, peaking, zebra);
    };
    return api;
}

} // namespace qrw
