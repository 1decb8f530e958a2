#pragma once

#include "buffer_ledger.h"
#include "capture_api.h"
#include "scope_kinds.h"
#include "worker.h"

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qrw {

// Names under which enum values travel in worker messages.
inline constexpr const char* kScopeTypesEnum = "ScopeTypes";
inline constexpr const char* kSquareScopeTypesEnum = "SquareScopeTypes";
inline constexpr const char* kEdgeDetectionEnum = "qrw_rocl_edge_detection_method_e";
inline constexpr const char* kFourccEnum = "NDIlib_FourCC_video_type_e";
inline constexpr const char* kPixelFormatEnum = "qrw_rocl_pixfmt_e";

// The mask rectangle in frame pixels.
struct MaskRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const MaskRect&) const = default;
};

// The render parameters the video worker keeps, first from its start
// record, then changed only by its control messages. A colour travels as
// one 32-bit ARGB integer.
struct VideoRenderState {
    MaskRect maskRect;
    bool maskActive = false;
    std::set<ScopeTypes> scopeTypes;
    SquareScopeTypes squareScopeType = SquareScopeTypes::vector;
    qrw_rocl_colorspace_e colorSpace = qrw_rocl_colorspace_none;
    bool peakingEnabled = false;
    qrw_rocl_edge_detection_method_e edgeDetectionMethod = qrw_rocl_edgedet_sobel;
    double peakingThreshold = 0.3;
    std::uint32_t peakingColor = 0xFF00FF00u;
    double peakingGain = 4.0;
    bool zebraEnabled = false;
    double zebraThreshold = 0.75;
    bool operator==(const VideoRenderState&) const = default;
};

struct VideoWorkerStart {
    const NDIlib_source_t* source = nullptr;
    NDIlib_recv_instance_t receiver = nullptr;
    SendPort replyPort;
    VideoRenderState render;
};

struct VideoWorkerState {
    VideoRenderState render;
    bool ended = false;
    bool paused = false;
    bool rawFrameRequested = false;
    std::optional<SendPort> rawFrameReplyPort;
    // The size of the last frame refused as too large, while no frame came between.
    std::optional<std::pair<int, int>> refusedSize;
};

// The worker's handling of one control message; anything that is not one of
// the accepted shapes is ignored. A colour space outside the enum raises.
void videoWorkerControl(VideoWorkerState& state, const WorkerMessage& message);

// The worker's body: connects, captures, renders on instance 0 and sends one
// frame result per rendered frame. Every captured frame is freed on every
// path; the buffers it sends are entered in `ledger` first, and it captures
// only while the ledger has room.
void videoWorkerMain(WorkerContext& context, const VideoWorkerStart& start, const CaptureApi& api,
                     const std::shared_ptr<BufferLedger>& ledger);

// The frame result's fields as the UI side reads them.
struct VideoFrameResult {
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Slot order: picture, false colour, luma, rgb, parade, vector, yuv parade, black level, chroma, diamond.
    std::array<std::uint8_t*, 10> buffers{};
    std::optional<double> frameRate;
    std::optional<std::int64_t> renderStartTime;
    std::optional<std::int64_t> timecode;
    std::optional<std::int64_t> timestamp;
    std::int64_t fourCC = 0;
    std::optional<double> aspectRatio;

    WorkerMessage toMessage() const;
    // The buffers that were allocated, in slot order: how the ledger knows the frame.
    BufferLedger::Frame allocated() const;
    // None unless the message has exactly the result's shape.
    static std::optional<VideoFrameResult> fromMessage(const WorkerMessage& message);
};

// The live slot of each entry of VideoFrameResult::buffers.
inline constexpr std::array<int, 10> kLiveSlots = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18};

// The raw-frame answer to a single-frame request.
struct RawFrameMessage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    std::uint8_t* address = nullptr;

    WorkerMessage toMessage() const;
    static std::optional<RawFrameMessage> fromMessage(const WorkerMessage& message);
};

// {"info" | "error" | "warning": text}.
WorkerMessage workerLog(const char* level, std::string text);

// A message as a line of the log: maps as {key: value, ...}, lists as [a, b].
std::string messageText(const WorkerMessage& message);

// Microseconds since the Unix epoch.
std::int64_t epochMicros();

} // namespace qrw
