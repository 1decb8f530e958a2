#pragma once

#include "native_buffer.h"

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <functional>

namespace qrw {

class NdiLibrary;
class RendererLibrary;

// The native calls the capture workers make, gathered so that a worker body
// can run against the runtime and the renderer or against a stand-in that
// delivers frames the runtime never does (padded rows, failed renders).
// Called from the workers' threads.
struct CaptureApi {
    std::function<void(NDIlib_recv_instance_t, const NDIlib_source_t*)> connect;
    std::function<std::uint32_t(NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*, std::uint32_t)> captureVideo;
    std::function<std::uint32_t(NDIlib_recv_instance_t, NDIlib_metadata_frame_t*, std::uint32_t)> captureMetadata;
    std::function<void(NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*)> freeVideo;
    std::function<void(NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*)> freeMetadata;
    std::function<bool(NDIlib_find_instance_t, std::uint32_t)> waitForSources;
    std::function<const NDIlib_source_t*(NDIlib_find_instance_t, std::uint32_t*)> currentSources;
    // Renderer instance 0.
    std::function<qrw_rocl_result_e(const std::uint8_t*, FrameSize, qrw_rocl_pixfmt_e, DstPointers,
                                    qrw_rocl_colorspace_e, MaskParams, PeakingParams, ZebraParams)>
        renderLive;
    // Every native buffer the video worker allocates.
    NativeAllocator allocate = allocateNativeBuffer;

    // The runtime's calls; the renderer is opened on the first render.
    static CaptureApi live(NdiLibrary& ndi);
};

} // namespace qrw
