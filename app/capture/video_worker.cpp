#include "video_worker.h"

#include "enum_info.h"
#include "ndi_enums.h"
#include "native_buffer.h"
#include "packed_video_frame.h"
#include "pixel_format.h"
#include "render_images.h"
#include "renderer_enums.h"
#include "text_form.h"
#include "video_frame_reader.h"

#include <qrw_native/native_handle.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace qrw {

namespace {

constexpr std::uint32_t kCaptureTimeoutMs = 200;
// While a frame is held, the capture waits in slices this long, so that a
// change of the look is drawn within a slice rather than a frame later.
constexpr std::uint32_t kLookPollMs = 5;
constexpr std::chrono::milliseconds kPausedWait{20};

// The renderer's image table names the waveforms and square scopes in the
// order of the settings' kinds.
static_assert(static_cast<int>(WaveformImage::luma) == static_cast<int>(ScopeTypes::luma)
              && static_cast<int>(WaveformImage::rgbOverlaid) == static_cast<int>(ScopeTypes::rgbOverlayed)
              && static_cast<int>(WaveformImage::rgbParade) == static_cast<int>(ScopeTypes::rgbParade)
              && static_cast<int>(WaveformImage::yuvParade) == static_cast<int>(ScopeTypes::yuvParade)
              && static_cast<int>(WaveformImage::rgbBlackLevel) == static_cast<int>(ScopeTypes::rgbBlackLevel));
static_assert(static_cast<int>(SquareScopeImage::vector) == static_cast<int>(SquareScopeTypes::vector)
              && static_cast<int>(SquareScopeImage::chroma) == static_cast<int>(SquareScopeTypes::chroma)
              && static_cast<int>(SquareScopeImage::diamond) == static_cast<int>(SquareScopeTypes::diamond));

// What each buffer holds, for the out-of-memory line.
constexpr std::array<const char*, 10> kBufferNames = {
    "picture",     "false colour", "luminance waveform", "RGB waveform", "RGB parade",
    "vectorscope", "YUV parade",   "RGB black level",    "chromaticity", "diamond"};

// One visitor of several lambdas.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Truncated toward zero; a value no 32-bit integer holds is pinned to the range.
std::int32_t toPixel(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), low, high));
}

// Frees the captured frame when the round ends, however it ends.
struct FreeVideoFrame {
    const CaptureApi* api = nullptr;
    NDIlib_recv_instance_t receiver = nullptr;
    void operator()(NDIlib_video_frame_v2_t* frame) const { api->freeVideo(receiver, frame); }
};
using CapturedFrame = NativeHandle<NDIlib_video_frame_v2_t*, FreeVideoFrame>;

void serveRawFrame(VideoWorkerState& state, const VideoWorkerStart& start, const PackedVideoFrame& packed,
                   qrw_rocl_pixfmt_e format, const CaptureApi& api)
{
    const std::optional<SendPort> replyPort = state.rawFrameReplyPort;
    state.rawFrameRequested = false;
    state.rawFrameReplyPort.reset();
    const std::optional<std::int64_t> bytes = frameByteSize(format, packed.width(), packed.height());
    if (!replyPort || !bytes) {
        return;
    }
    const std::int64_t n = std::min(*bytes, packed.byteCount());
    NativeBuffer copy(api.allocate(static_cast<std::size_t>(n)));
    if (!copy) {
        // The requester gives up after its timeout.
        start.replyPort.send(workerLog("error", outOfMemoryText(n, "for the raw frame of a still")));
        return;
    }
    std::memcpy(copy.get(), packed.data(), static_cast<std::size_t>(n));
    // A request given up has closed its port: the copy goes with the refused message.
    replyPort->send(WorkerMessage::object(RawFrameMessage{packed.width(), packed.height(), format, std::move(copy)}));
}

// The last captured frame, kept until the next one is captured, so that a
// change of the look can be drawn on it again at once. It keeps the
// runtime's frame itself, not a copy: the packed pixels point into it (or
// into their repacked copy), and freeing it gives its memory back.
struct HeldFrame {
    NDIlib_video_frame_v2_t frame{};
    CapturedFrame captured;
    std::optional<PackedVideoFrame> packed;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    NDIlib_FourCC_video_type_e fourcc = NDIlib_FourCC_video_type_max;
    // The look it was last drawn with.
    VideoRenderState drawn;
};

// Takes a captured frame over; none, and the frame freed, when it is refused.
std::unique_ptr<HeldFrame> holdFrame(VideoWorkerState& state, const VideoWorkerStart& start, const CaptureApi& api,
                                     const NDIlib_video_frame_v2_t& frame)
{
    auto held = std::make_unique<HeldFrame>();
    held->frame = frame;
    held->captured = CapturedFrame(&held->frame, FreeVideoFrame{&api, start.receiver});
    VideoFrameRead read = readVideoFrame(held->frame, api.allocate);
    if (!read.packed) {
        // Named once for each reason (a format, a size), not once per frame.
        if (state.refusal != read.error) {
            start.replyPort.send(workerLog("error", read.error));
            state.refusal = read.error;
        }
        return nullptr;
    }
    state.refusal.reset();
    held->packed = std::move(read.packed);
    held->format = read.format;
    held->fourcc = read.fourcc;
    return held;
}

// A frame drawn once more for a new look is shown, but the UI thread does
// not count it as a frame of the source.
enum class Drawing { captured, again };

// Renders the held frame with the worker's look and sends it.
void renderFrame(VideoWorkerState& state, const VideoWorkerStart& start, const CaptureApi& api, FrameWindow& window,
                 HeldFrame& held, Drawing drawing)
{
    const NDIlib_video_frame_v2_t& frame = held.frame;
    const PackedVideoFrame& packed = *held.packed;
    const qrw_rocl_pixfmt_e format = held.format;
    held.drawn = state.render;

    VideoFrameResult result;
    result.width = packed.width();
    result.height = packed.height();
    result.frameRate = videoFrameRate(frame);
    result.timecode = frame.timecode;
    result.timestamp = frame.timestamp;
    result.fourCC = static_cast<std::int64_t>(held.fourcc);
    result.aspectRatio = static_cast<double>(frame.picture_aspect_ratio);
    result.renderStartTime = epochMicros();
    result.again = drawing == Drawing::again;

    const VideoRenderState& render = state.render;
    const auto wanted = [&render](const RenderImage& image) {
        switch (image.kind) {
        case RenderImageKind::picture:
        case RenderImageKind::falseColor:
            return true;
        case RenderImageKind::waveform:
            return render.scopeTypes.count(static_cast<ScopeTypes>(image.waveform)) != 0;
        case RenderImageKind::squareScope:
            return render.squareScopeType == static_cast<SquareScopeTypes>(image.squareScope);
        }
        return false;
    };
    // In slot order, the order of the frame's buffers.
    std::array<std::size_t, 10> sizes{};
    for (const RenderImage& image : renderImages) {
        if (wanted(image)) {
            sizes[image.slotIndex()] = static_cast<std::size_t>(
                image.bytes(static_cast<std::uint32_t>(packed.width()), static_cast<std::uint32_t>(packed.height())));
        }
    }
    std::array<NativeBuffer, 10> owned;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        if (sizes[i] == 0) {
            continue;
        }
        owned[i].reset(api.allocate(sizes[i]));
        if (!owned[i]) {
            start.replyPort.send(workerLog("error", outOfMemoryText(static_cast<std::int64_t>(sizes[i]),
                                                                    std::string("for the ") + kBufferNames[i])));
            return;
        }
    }

    DstPointers dst{};
    for (const RenderImage& image : renderImages) {
        dst.*image.member = owned[image.slotIndex()].get();
    }
    MaskParams mask{};
    mask.active = render.maskActive ? 1 : 0;
    mask.left = toPixel(render.maskRect.left);
    mask.top = toPixel(render.maskRect.top);
    mask.width = toPixel(render.maskRect.right - render.maskRect.left);
    mask.height = toPixel(render.maskRect.bottom - render.maskRect.top);
    PeakingParams peaking{};
    peaking.enabled = render.peakingEnabled ? 1 : 0;
    peaking.edgeDetectionMethod = static_cast<std::int32_t>(render.edgeDetectionMethod);
    peaking.color =
        Rgba8{static_cast<std::uint8_t>(render.peakingColor >> 16), static_cast<std::uint8_t>(render.peakingColor >> 8),
              static_cast<std::uint8_t>(render.peakingColor), static_cast<std::uint8_t>(render.peakingColor >> 24)};
    peaking.threshold = static_cast<float>(render.peakingThreshold);
    peaking.gain = static_cast<float>(render.peakingGain);
    ZebraParams zebra{};
    zebra.enabled = render.zebraEnabled ? 1 : 0;
    zebra.threshold = static_cast<float>(render.zebraThreshold);

    const FrameSize size{static_cast<std::uint32_t>(packed.width()), static_cast<std::uint32_t>(packed.height())};
    const qrw_rocl_result_e rendered =
        api.renderLive(packed.data(), size, format, dst, render.colorSpace, mask, peaking, zebra);
    if (rendered == qrw_rocl_res_waveforms_not_supported) {
        // The rest of the frame is shown and counted; the images the device
        // cannot make are not handed on, so their slots keep their last image.
        for (const RenderImage& image : renderImages) {
            if (refusedBy(rendered, image)) {
                owned[image.slotIndex()].reset();
            }
        }
        if (!state.refusedImagesSaid) {
            state.refusedImagesSaid = true;
            start.replyPort.send(workerLog("error", "failed to render the waveforms: [" + enumText(rendered)
                                                        + "]: this GPU cannot run them; the picture and the "
                                                          "other scopes are shown"));
        }
    } else if (rendered != qrw_rocl_res_ok) {
        // What the renderer left in the buffers is not shown: the slots keep their last image.
        start.replyPort.send(workerLog("error", "failed to render: [" + enumText(rendered) + "]"));
        return;
    }

    const std::optional<FrameWindow::Ticket> ticket = window.enter();
    if (!ticket) {
        return; // the run is over
    }
    result.ticket = *ticket;
    std::move(owned.begin(), owned.end(), result.buffers.begin());
    // A refused message frees the images with it.
    if (!start.replyPort.send(WorkerMessage::object(std::move(result)))) {
        window.drop(*ticket);
    }
}

} // namespace

void videoWorkerControl(VideoWorkerState& state, const VideoControl& control)
{
    VideoRenderState& render = state.render;
    const auto visitor = Overloaded{
        [&state](const EndCapture&) { state.ended = true; },
        [&state](const PauseCapture&) { state.paused = true; },
        [&state](const ResumeCapture&) { state.paused = false; },
        [&render](const MaskChange& change) {
            render.maskRect = change.rect;
            render.maskActive = change.active;
        },
        [&render](const PeakingChange& change) {
            render.peakingEnabled = change.enabled.value_or(render.peakingEnabled);
            render.peakingThreshold = change.threshold.value_or(render.peakingThreshold);
            render.peakingColor = change.color.value_or(render.peakingColor);
            render.edgeDetectionMethod = change.edgeDetectionMethod.value_or(render.edgeDetectionMethod);
            render.peakingGain = change.gain.value_or(render.peakingGain);
        },
        [&render](const ZebraChange& change) {
            render.zebraEnabled = change.enabled;
            render.zebraThreshold = change.threshold;
        },
        [&render](const ScopeTypesChange& change) { render.scopeTypes = change.types; },
        [&render](const SquareScopeChange& change) { render.squareScopeType = change.type; },
        [&render](const ColorSpaceChange& change) {
            render.colorSpace = enumFromValue<qrw_rocl_colorspace_e>(static_cast<std::int64_t>(change.colorSpace));
        },
        [&state](const RawFrameRequest& request) {
            state.rawFrameReplyPort = request.replyPort;
            state.rawFrameRequested = true;
        },
    };
    std::visit(visitor, control);
}

void videoWorkerControl(VideoWorkerState& state, const WorkerMessage& message)
{
    if (const VideoControl* control = message.objectOf<VideoControl>()) {
        videoWorkerControl(state, *control);
    } else if (message.objectOf<EndCapture>() != nullptr) {
        videoWorkerControl(state, VideoControl(EndCapture{}));
    }
}

WorkerMessage videoControlMessage(VideoControl control)
{
    return WorkerMessage::object(std::move(control));
}

void videoWorkerMain(WorkerContext& context, const VideoWorkerStart& start, const CaptureApi& api,
                     const std::shared_ptr<FrameWindow>& window)
{
    VideoWorkerState state;
    state.render = start.render;
    state.render.zebraEnabled = false;
    start.replyPort.send(WorkerMessage::port(context.inbox()));
    const auto connect = [&start, &api] { api.connect(start.receiver, start.source); };
    const auto disconnect = [&start, &api] { api.connect(start.receiver, nullptr); };
    if (start.link) {
        start.link->connect(start.linkRun, connect);
    } else {
        connect();
    }

    std::unique_ptr<HeldFrame> held;
    NDIlib_video_frame_v2_t frame{};
    for (;;) {
        while (std::optional<WorkerMessage> message = context.tryReceive()) {
            videoWorkerControl(state, *message);
        }
        // Checked after the messages, so that a look changed just before a
        // stop or a switch is not drawn on the old source's frame.
        if (state.ended || context.stopRequested()) {
            held.reset();
            if (start.link) {
                start.link->disconnect(start.linkRun, disconnect);
            } else {
                disconnect();
            }
            return;
        }
        if (state.paused) {
            if (std::optional<WorkerMessage> message = context.receive(kPausedWait)) {
                videoWorkerControl(state, *message);
            }
            continue;
        }
        // While the UI thread has not taken the frames already sent, a new one
        // would only wait behind them, or be dropped unseen.
        if (!window->waitForRoom(kPausedWait)) {
            continue;
        }
        // A new look is drawn on the held frame at once, unless a new frame
        // is already waiting: that one shows it as soon.
        const bool lookChanged = held && held->drawn != state.render;
        frame = NDIlib_video_frame_v2_t{};
        const std::uint32_t timeout = lookChanged ? 0 : held ? kLookPollMs : kCaptureTimeoutMs;
        const std::uint32_t type = api.captureVideo(start.receiver, &frame, timeout);
        if (frameTypeFromValue(type) != NDIlib_frame_type_video) {
            if (lookChanged) {
                renderFrame(state, start, api, *window, *held, Drawing::again);
            }
            continue;
        }
        // A change sent while the capture waited (a key, a new mask) applies
        // to this frame rather than to the next one, a frame later on screen.
        while (std::optional<WorkerMessage> message = context.tryReceive()) {
            videoWorkerControl(state, *message);
        }
        held.reset();
        held = holdFrame(state, start, api, frame);
        if (!held) {
            continue;
        }
        if (state.rawFrameRequested) {
            serveRawFrame(state, start, *held->packed, held->format, api);
        }
        renderFrame(state, start, api, *window, *held, Drawing::captured);
    }
}

WorkerMessage workerLog(const char* level, std::string text)
{
    WorkerMessage::Map map;
    map.emplace(level, WorkerMessage::text(std::move(text)));
    return WorkerMessage::map(std::move(map));
}

std::string messageText(const WorkerMessage& message)
{
    const auto join = [](const WorkerMessage::List& values, const char* open, const char* close) {
        std::string text = open;
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : ", ") + messageText(values[i]);
        }
        return text + close;
    };
    switch (message.kind()) {
    case MessageKind::null:
        return "null";
    case MessageKind::integer:
        return std::to_string(message.asInteger());
    case MessageKind::real:
        return textForm::real(message.asReal());
    case MessageKind::boolean:
        return message.asBoolean() ? "true" : "false";
    case MessageKind::text:
        return message.asText();
    case MessageKind::list:
        return join(message.asList(), "[", "]");
    case MessageKind::set:
        return join(message.asSet(), "{", "}");
    case MessageKind::map: {
        std::string text = "{";
        bool first = true;
        for (const auto& [key, value] : message.asMap()) {
            text += (first ? "" : ", ") + key + ": " + messageText(value);
            first = false;
        }
        return text + "}";
    }
    case MessageKind::enumValue:
        return message.asEnum().enumName + "." + std::to_string(message.asEnum().index);
    case MessageKind::port:
        return "SendPort";
    case MessageKind::object:
        return "object";
    }
    return {};
}

std::int64_t epochMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace qrw
