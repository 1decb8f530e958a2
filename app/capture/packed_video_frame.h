#pragma once

#include "native_buffer.h"

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

// The pixels of one received NDI frame as the renderer reads them: rows
// tightly packed. A frame whose rows already are packed is used in place; a
// padded one, and an NV12 one of odd height (the renderer reads half a
// chroma row more than such a sender holds), is repacked into a buffer of
// its own, never reading more rows than nv12SenderRows gives. Frames the peer described
// inconsistently (sizes out of range, a stride shorter than a row, no data)
// are refused with a text for the log. Lives on the worker that captured
// the frame, and never outlives the frame it points into.
class PackedVideoFrame {
public:
    struct Result;

    // A repack takes its buffer from `allocate`; when that has none, the
    // frame is refused with a text that says the memory ran out.
    static Result pack(const NDIlib_video_frame_v2_t& frame, qrw_rocl_pixfmt_e format,
                       const NativeAllocator& allocate = allocateNativeBuffer);

    const std::uint8_t* data() const { return m_data; }
    std::int64_t byteCount() const { return m_byteCount; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    bool repacked() const { return m_owned != nullptr; }

private:
    PackedVideoFrame() = default;

    const std::uint8_t* m_data = nullptr;
    std::int64_t m_byteCount = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    NativeBuffer m_owned;
};

struct PackedVideoFrame::Result {
    std::optional<PackedVideoFrame> frame;
    // Why the frame was refused, when it was.
    std::string error;
};

} // namespace qrw
