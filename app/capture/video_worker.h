#pragma once

#include "capture_api.h"
#include "frame_window.h"
#include "native_buffer.h"
#include "receiver_link.h"
#include "scope_kinds.h"
#include "video_control.h"
#include "worker.h"

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qrw {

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
    // The receiver's connections among the runs that share it, and this
    // run's number there (above 0); without one the worker connects and
    // disconnects as it pleases.
    std::shared_ptr<ReceiverLink> link;
    std::uint64_t linkRun = 0;
};

struct VideoWorkerState {
    VideoRenderState render;
    bool ended = false;
    bool paused = false;
    bool rawFrameRequested = false;
    std::optional<SendPort> rawFrameReplyPort;
    // Why the last frame was refused, while no frame was taken since: a
    // source that keeps sending what cannot be shown is named once.
    std::optional<std::string> refusal;
    // The images the device cannot make were named once this run.
    bool refusedImagesSaid = false;
};

// The worker's handling of one control message. A colour space outside the enum raises.
void videoWorkerControl(VideoWorkerState& state, const VideoControl& control);
// The same for a message of the inbox: a VideoControl or an EndCapture
// carried as an object; anything else is ignored.
void videoWorkerControl(VideoWorkerState& state, const WorkerMessage& message);

// A control as the message the worker's inbox takes.
WorkerMessage videoControlMessage(VideoControl control);

// The worker's body: connects, captures, renders on instance 0 and sends one
// frame result per rendered frame. It keeps the last captured frame until
// the next one comes and draws it again when a control changes the look
// while no newer frame waits. Every captured frame is freed on every path;
// each frame it sends is entered in `window` first, and it captures or draws
// only while the window has room.
void videoWorkerMain(WorkerContext& context, const VideoWorkerStart& start, const CaptureApi& api,
                     const std::shared_ptr<FrameWindow>& window);

// One rendered frame on its way to the UI thread, sent as an object: it
// owns its images until the UI thread hands them to the slots, so a frame
// that is dropped anywhere on the way frees them.
struct VideoFrameResult {
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Slot order: picture, false colour, luma, rgb, parade, vector, yuv parade, black level, chroma, diamond.
    std::array<NativeBuffer, 10> buffers;
    FrameWindow::Ticket ticket = 0;
    std::optional<double> frameRate;
    std::optional<std::int64_t> renderStartTime;
    std::optional<std::int64_t> timecode;
    std::optional<std::int64_t> timestamp;
    std::int64_t fourCC = 0;
    std::optional<double> aspectRatio;
    // The last captured frame drawn again for a changed look: shown, but
    // not a frame of the source for the statistics.
    bool again = false;
};

// The live slot of each entry of VideoFrameResult::buffers.
inline constexpr std::array<int, 10> kLiveSlots = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18};

// The raw-frame answer to a single-frame request, sent as an object that
// owns the copy of the pixels.
struct RawFrameMessage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    NativeBuffer pixels;
};

// {"info" | "error" | "warning": text}.
WorkerMessage workerLog(const char* level, std::string text);

// A message as a line of the log: maps as {key: value, ...}, lists as [a, b].
std::string messageText(const WorkerMessage& message);

// Microseconds since the Unix epoch.
std::int64_t epochMicros();

} // namespace qrw
