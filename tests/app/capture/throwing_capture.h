#pragma once

#include "capture_api.h"
#include "ndi_library.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

namespace qrw::test {

// The stand-in runtime, but its capture throws while `failing` is set, as a
// runtime that lets its own failed allocation out of its C call would.
inline CaptureApi throwingCapture(std::shared_ptr<std::atomic<bool>> failing)
{
    CaptureApi api = CaptureApi::live(NdiLibrary::instance());
    api.captureVideo = [failing, capture = api.captureVideo](NDIlib_recv_instance_t receiver,
                                                             NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
        if (failing->load()) {
            throw std::bad_alloc();
        }
        return capture(receiver, frame, timeout);
    };
    return api;
}

} // namespace qrw::test
