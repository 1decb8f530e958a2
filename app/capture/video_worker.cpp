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

namespace qrw {

namespace {

constexpr std::uint32_t kCaptureTimeoutMs = 200;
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

constexpr std::array<const char*, 10> kBufferKeys = {"pRGBA",   "pFalseC",    "pWF",         "pWFRgb",  "pWFParade",
                                                     "pVScope", "pYUVParade", "pBlacklevel", "pChroma", "pDiamond"};

// What each buffer holds, for the out-of-memory line.
constexpr std::array<const char*, 10> kBufferNames = {
    "picture",     "false colour", "luminance waveform", "RGB waveform", "RGB parade",
    "vectorscope", "YUV parade",   "RGB black level",    "chromaticity", "diamond"};

bool isOf(const WorkerMessage* value, MessageKind kind)
{
    return value != nullptr && value->is(kind);
}

bool isOfOrNull(const WorkerMessage* value, MessageKind kind)
{
    return value != nullptr && (value->is(kind) || value->is(MessageKind::null));
}

bool isEnumOf(const WorkerMessage& value, std::string_view name, std::size_t count)
{
    return value.is(MessageKind::enumValue) && value.asEnum().enumName == name && value.asEnum().index >= 0
           && static_cast<std::size_t>(value.asEnum().index) < count;
}

bool isScopeSet(const WorkerMessage& message)
{
    if (!message.is(MessageKind::set)) {
        return false;
    }
    const auto& values = message.asSet();
    return std::all_of(values.begin(), values.end(), [](const WorkerMessage& value) {
        return isEnumOf(value, kScopeTypesEnum, enumCount<ScopeTypes>());
    });
}

void applyPeaking(VideoRenderState& render, const WorkerMessage& peaking)
{
    if (!peaking.is(MessageKind::map) || peaking.asMap().size() != 5) {
        return;
    }
    const WorkerMessage* enabled = peaking.find("enabled");
    const WorkerMessage* threshold = peaking.find("threshold");
    const WorkerMessage* color = peaking.find("color");
    const WorkerMessage* method = peaking.find("edgeDetectionMethod");
    const WorkerMessage* gain = peaking.find("gain");
    const bool methodFits =
        method != nullptr
        && (method->is(MessageKind::null)
            || isEnumOf(*method, kEdgeDetectionEnum, enumCount<qrw_rocl_edge_detection_method_e>()));
    if (!isOfOrNull(enabled, MessageKind::boolean) || !isOfOrNull(threshold, MessageKind::real)
        || !isOfOrNull(color, MessageKind::integer) || !methodFits || !isOfOrNull(gain, MessageKind::real)) {
        return;
    }
    if (enabled->is(MessageKind::boolean)) {
        render.peakingEnabled = enabled->asBoolean();
    }
    if (threshold->is(MessageKind::real)) {
        render.peakingThreshold = threshold->asReal();
    }
    if (color->is(MessageKind::integer)) {
        render.peakingColor = static_cast<std::uint32_t>(color->asInteger());
    }
    if (method->is(MessageKind::enumValue)) {
        render.edgeDetectionMethod = static_cast<qrw_rocl_edge_detection_method_e>(method->asEnum().index);
    }
    if (gain->is(MessageKind::real)) {
        render.peakingGain = gain->asReal();
    }
}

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
                   qrw_rocl_pixfmt_e format, const CaptureApi& api, BufferLedger& ledger)
{
    const std::optional<SendPort> replyPort = state.rawFrameReplyPort;
    state.rawFrameRequested = false;
    state.rawFrameReplyPort.reset();
    const std::optional<std::int64_t> bytes = frameByteSize(format, packed.width(), packed.height());
    if (!replyPort || !bytes) {
        return;
    }
    const std::int64_t n = std::min(*bytes, packed.byteCount());
    std::uint8_t* copy = api.allocate(static_cast<std::size_t>(n));
    if (copy == nullptr) {
        // The requester gives up after its timeout.
        start.replyPort.send(workerLog("error", outOfMemoryText(n, "for the raw frame of a still")));
        return;
    }
    std::memcpy(copy, packed.data(), static_cast<std::size_t>(n));
    if (!ledger.addRaw(copy, *replyPort)) {
        return;
    }
    const RawFrameMessage message{packed.width(), packed.height(), format, copy};
    if (!replyPort->send(message.toMessage()) && ledger.takeRaw(copy, *replyPort)) {
        releaseNativeBuffer(copy);
    }
}

void renderFrame(VideoWorkerState& state, const VideoWorkerStart& start, const CaptureApi& api, BufferLedger& ledger,
                 NDIlib_video_frame_v2_t& frame)
{
    CapturedFrame captured(&frame, FreeVideoFrame{&api, start.receiver});
    const VideoFrameRead read = readVideoFrame(frame, api.allocate);
    if (!read.packed) {
        // A frame too large is named once for each size, not once per frame.
        const std::pair<int, int> size{frame.xres, frame.yres};
        if (!read.tooLarge || state.refusedSize != size) {
            start.replyPort.send(workerLog("error", read.error));
        }
        state.refusedSize = read.tooLarge ? std::optional(size) : std::nullopt;
        return;
    }
    state.refusedSize.reset();
    const PackedVideoFrame& packed = *read.packed;
    const qrw_rocl_pixfmt_e format = read.format;
    if (state.rawFrameRequested) {
        serveRawFrame(state, start, packed, format, api, ledger);
    }

    VideoFrameResult result;
    result.width = packed.width();
    result.height = packed.height();
    result.frameRate = videoFrameRate(frame);
    result.timecode = frame.timecode;
    result.timestamp = frame.timestamp;
    result.fourCC = static_cast<std::int64_t>(read.fourcc);
    result.aspectRatio = static_cast<double>(frame.picture_aspect_ratio);
    result.renderStartTime = epochMicros();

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
    captured.reset();
    if (rendered != qrw_rocl_res_ok) {
        // What the renderer left in the buffers is not shown: the slots keep their last image.
        start.replyPort.send(workerLog("error", "failed to render: [" + enumText(rendered) + "]"));
        return;
    }

    std::vector<std::uint8_t*> buffers;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        result.buffers[i] = owned[i].get();
        if (owned[i]) {
            buffers.push_back(owned[i].release());
        }
    }
    if (ledger.addFrame(std::move(buffers)) && !start.replyPort.send(result.toMessage())) {
        ledger.releaseFrame(result.allocated());
    }
}

} // namespace

void videoWorkerControl(VideoWorkerState& state, const WorkerMessage& message)
{
    VideoRenderState& render = state.render;
    if (hasShape(message, {{"mTop", MessageKind::real},
                           {"mLeft", MessageKind::real},
                           {"mWidth", MessageKind::real},
                           {"mHeight", MessageKind::real},
                           {"mActive", MessageKind::boolean}})) {
        const double left = message.find("mLeft")->asReal();
        const double top = message.find("mTop")->asReal();
        render.maskRect =
            MaskRect{left, top, left + message.find("mWidth")->asReal(), top + message.find("mHeight")->asReal()};
        render.maskActive = message.find("mActive")->asBoolean();
        return;
    }
    if (message.is(MessageKind::map) && message.asMap().size() == 1 && message.find("peaking") != nullptr) {
        applyPeaking(render, *message.find("peaking"));
        return;
    }
    if (message.is(MessageKind::map) && message.asMap().size() == 1 && message.find("zebra") != nullptr) {
        const WorkerMessage& zebra = *message.find("zebra");
        const WorkerMessage* enabled = zebra.find("enabled");
        const WorkerMessage* threshold = zebra.find("threshold");
        if (isOf(enabled, MessageKind::boolean) && isOf(threshold, MessageKind::real)) {
            render.zebraEnabled = enabled->asBoolean();
            render.zebraThreshold = threshold->asReal();
        }
        return;
    }
    if (message.isText("end")) {
        state.ended = true;
        return;
    }
    if (message.isText("pause")) {
        state.paused = true;
        return;
    }
    if (message.isText("resume")) {
        state.paused = false;
        return;
    }
    if (isScopeSet(message)) {
        render.scopeTypes.clear();
        for (const WorkerMessage& value : message.asSet()) {
            render.scopeTypes.insert(static_cast<ScopeTypes>(value.asEnum().index));
        }
        return;
    }
    if (isEnumOf(message, kSquareScopeTypesEnum, enumCount<SquareScopeTypes>())) {
        render.squareScopeType = static_cast<SquareScopeTypes>(message.asEnum().index);
        return;
    }
    if (hasShape(message, {{"colorSpaceOverride", MessageKind::integer}})) {
        render.colorSpace = enumFromValue<qrw_rocl_colorspace_e>(message.find("colorSpaceOverride")->asInteger());
        return;
    }
    if (hasShape(message, {{"getFrame", MessageKind::port}})) {
        state.rawFrameReplyPort = message.find("getFrame")->asPort();
        state.rawFrameRequested = true;
    }
}

void videoWorkerMain(WorkerContext& context, const VideoWorkerStart& start, const CaptureApi& api,
                     const std::shared_ptr<BufferLedger>& ledger)
{
    VideoWorkerState state;
    state.render = start.render;
    state.render.zebraEnabled = false;
    start.replyPort.send(WorkerMessage::port(context.inbox()));
    api.connect(start.receiver, start.source);

    NDIlib_video_frame_v2_t frame{};
    for (;;) {
        if (state.ended || context.stopRequested()) {
            api.connect(start.receiver, nullptr);
            return;
        }
        while (std::optional<WorkerMessage> message = context.tryReceive()) {
            videoWorkerControl(state, *message);
        }
        if (state.paused) {
            if (std::optional<WorkerMessage> message = context.receive(kPausedWait)) {
                videoWorkerControl(state, *message);
            }
            continue;
        }
        // While the UI thread has not taken the frames already sent, a new one
        // would only wait behind them, or be dropped unseen.
        if (!ledger->waitForRoom(kPausedWait)) {
            continue;
        }
        frame = NDIlib_video_frame_v2_t{};
        const std::uint32_t type = api.captureVideo(start.receiver, &frame, kCaptureTimeoutMs);
        if (frameTypeFromValue(type) != NDIlib_frame_type_video) {
            continue;
        }
        // A change sent while the capture waited (a key, a new mask) applies
        // to this frame rather than to the next one, a frame later on screen.
        while (std::optional<WorkerMessage> message = context.tryReceive()) {
            videoWorkerControl(state, *message);
        }
        renderFrame(state, start, api, *ledger, frame);
    }
}

WorkerMessage VideoFrameResult::toMessage() const
{
    const auto optionalReal = [](const std::optional<double>& v) {
        return v ? WorkerMessage::real(*v) : WorkerMessage();
    };
    const auto optionalInteger = [](const std::optional<std::int64_t>& v) {
        return v ? WorkerMessage::integer(*v) : WorkerMessage();
    };
    WorkerMessage::Map map;
    map.emplace("width", WorkerMessage::integer(width));
    map.emplace("height", WorkerMessage::integer(height));
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        map.emplace(kBufferKeys[i],
                    WorkerMessage::integer(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(buffers[i]))));
    }
    map.emplace("frameRate", optionalReal(frameRate));
    map.emplace("renderStartTime", optionalInteger(renderStartTime));
    map.emplace("timecode", optionalInteger(timecode));
    map.emplace("timestamp", optionalInteger(timestamp));
    map.emplace("fourCC", WorkerMessage::enumValue(kFourccEnum, fourCC));
    map.emplace("aspectRatio", optionalReal(aspectRatio));
    return WorkerMessage::map(std::move(map));
}

BufferLedger::Frame VideoFrameResult::allocated() const
{
    BufferLedger::Frame frame;
    for (std::uint8_t* buffer : buffers) {
        if (buffer != nullptr) {
            frame.push_back(buffer);
        }
    }
    return frame;
}

std::optional<VideoFrameResult> VideoFrameResult::fromMessage(const WorkerMessage& message)
{
    if (!message.is(MessageKind::map) || message.asMap().size() != 18) {
        return std::nullopt;
    }
    VideoFrameResult result;
    const WorkerMessage* width = message.find("width");
    const WorkerMessage* height = message.find("height");
    if (!isOf(width, MessageKind::integer) || !isOf(height, MessageKind::integer)) {
        return std::nullopt;
    }
    result.width = width->asInteger();
    result.height = height->asInteger();
    for (std::size_t i = 0; i < kBufferKeys.size(); ++i) {
        const WorkerMessage* address = message.find(kBufferKeys[i]);
        if (!isOf(address, MessageKind::integer)) {
            return std::nullopt;
        }
        result.buffers[i] = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address->asInteger()));
    }
    const WorkerMessage* frameRate = message.find("frameRate");
    const WorkerMessage* start = message.find("renderStartTime");
    const WorkerMessage* timecode = message.find("timecode");
    const WorkerMessage* timestamp = message.find("timestamp");
    const WorkerMessage* aspect = message.find("aspectRatio");
    const WorkerMessage* fourcc = message.find("fourCC");
    if (!isOfOrNull(frameRate, MessageKind::real) || !isOfOrNull(start, MessageKind::integer)
        || !isOfOrNull(timecode, MessageKind::integer) || !isOfOrNull(timestamp, MessageKind::integer)
        || !isOfOrNull(aspect, MessageKind::real) || fourcc == nullptr || !fourcc->is(MessageKind::enumValue)
        || fourcc->asEnum().enumName != kFourccEnum) {
        return std::nullopt;
    }
    if (frameRate->is(MessageKind::real)) {
        result.frameRate = frameRate->asReal();
    }
    if (start->is(MessageKind::integer)) {
        result.renderStartTime = start->asInteger();
    }
    if (timecode->is(MessageKind::integer)) {
        result.timecode = timecode->asInteger();
    }
    if (timestamp->is(MessageKind::integer)) {
        result.timestamp = timestamp->asInteger();
    }
    if (aspect->is(MessageKind::real)) {
        result.aspectRatio = aspect->asReal();
    }
    result.fourCC = fourcc->asEnum().index;
    return result;
}

WorkerMessage RawFrameMessage::toMessage() const
{
    WorkerMessage::Map inner;
    inner.emplace("width", WorkerMessage::integer(width));
    inner.emplace("height", WorkerMessage::integer(height));
    inner.emplace("format", WorkerMessage::enumValue(kPixelFormatEnum, static_cast<std::int64_t>(format)));
    inner.emplace("address",
                  WorkerMessage::integer(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address))));
    WorkerMessage::Map outer;
    outer.emplace("rawFrame", WorkerMessage::map(std::move(inner)));
    return WorkerMessage::map(std::move(outer));
}

std::optional<RawFrameMessage> RawFrameMessage::fromMessage(const WorkerMessage& message)
{
    if (!hasShape(message, {{"rawFrame", MessageKind::map}})) {
        return std::nullopt;
    }
    const WorkerMessage& raw = *message.find("rawFrame");
    if (!hasShape(raw, {{"width", MessageKind::integer},
                        {"height", MessageKind::integer},
                        {"format", MessageKind::enumValue, kPixelFormatEnum},
                        {"address", MessageKind::integer}})) {
        return std::nullopt;
    }
    const std::int64_t format = raw.find("format")->asEnum().index;
    if (format < 0 || static_cast<std::size_t>(format) >= enumCount<qrw_rocl_pixfmt_e>()) {
        return std::nullopt;
    }
    return RawFrameMessage{
        raw.find("width")->asInteger(), raw.find("height")->asInteger(), static_cast<qrw_rocl_pixfmt_e>(format),
        reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(raw.find("address")->asInteger()))};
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
    }
    return {};
}

std::int64_t epochMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace qrw
