/*
 * Runs the capture workers from the UI thread: a source search, a video receiver and a metadata
 * receiver, each on its own thread with a port that brings its messages back. A run object holds a
 * worker's port, callbacks and shared state, and m_discovery, m_video and m_metadata point to the
 * current runs. A stop asks the worker to end and kills it when the polling runs out; a killed
 * thread that has not ended yet is parked in m_retired. awaitRetired() or joinRetired() waits for
 * those threads before finder, receiver and runtime are released.
 */
#include "ndi_service.h"

#include "app_logger.h"
#include "crash_reporter.h"
#include "discovery_worker.h"
#include "metadata_mailbox.h"
#include "pixel_format.h"
#include "receive_port.h"
#include "render_images.h"
#include "renderer_enums.h"
#include "span_status.h"
#include "worker_run.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <thread>

namespace qrw {

namespace {

// {"info" | "error" | "warning": text} logged in category ndi; false for other messages.
bool logWorkerMessage(const WorkerMessage& message)
{
    // The three names differ in their first letter, so that letter alone picks the log function
    // below.
    for (const char* level : {"info", "error", "warning"}) {
        if (hasShape(message, {{level, MessageKind::text}})) {
            const std::string& text = message.find(level)->asText();
            if (level[0] == 'i') {
                logInfo(text, LogServices::ndi);
            } else if (level[0] == 'e') {
                logError(text, LogServices::ndi);
            } else {
                logWarning(text, LogServices::ndi);
            }
            return true;
        }
    }
    return false;
}

// The error notice of a worker whose body threw: [error text, stack trace].
std::optional<std::string> workerFailure(const WorkerMessage& message)
{
    if (!message.is(MessageKind::list)) {
        return std::nullopt;
    }
    const WorkerMessage::List& parts = message.asList();
    // Exactly two texts are required, so a list of another form is not taken for a failure and
    // goes on to the caller's later checks.
    if (parts.size() != 2 || !parts[0].is(MessageKind::text) || !parts[1].is(MessageKind::text)) {
        return std::nullopt;
    }
    return parts[0].asText();
}

// How often dispose looks whether the killed workers have ended.
constexpr std::chrono::milliseconds kRetiredPoll{10};

// Runs `action` after `delay` unless the service has gone. An expired pointer means it was
// destroyed, a false value that its destructor has begun; in both cases the action is dropped
// unrun, along with any callback it holds.
template <typename F>
void later(const std::shared_ptr<bool>& alive, std::chrono::milliseconds delay, F action)
{
    QTimer::singleShot(delay, [weak = std::weak_ptr<bool>(alive), action = std::move(action)]() mutable {
        const auto token = weak.lock();
        if (token && *token) {
            action();
        }
    });
}

// The run's UI-side port: its messages reach `handler` while the run lives,
// and are dropped once it is gone.
template <typename Run, typename Handler>
void openPort(const std::shared_ptr<Run>& run, Handler handler)
{
    // The handler sits in the run's own port, so a strong pointer here would form a cycle and the
    // run would never be freed. Locking it for the call also keeps the run alive when the handler
    // clears the member that pointed to it.
    run->port = std::make_unique<ReceivePort>(
        [weakRun = std::weak_ptr<Run>(run), handler = std::move(handler)](const WorkerMessage& message) {
            if (const auto alive = weakRun.lock()) {
                handler(alive, message);
            }
        });
}

} // namespace

// The handshake is shared with the worker's thread, which can outlast this run. Through it the UI
// thread reports that it has finished reading the finder's array.
struct NdiService::DiscoveryRun : WorkerRun {
    std::shared_ptr<SourceListHandshake> handshake = std::make_shared<SourceListHandshake>();
    std::shared_ptr<PerformanceSpan> transaction;
    std::function<void()> onChange;
    std::function<void()> done;
};

// `window` and `inRender` are shared with the worker's thread because a killed worker may still be
// rendering after the run is gone. `source` is a copy, so the log lines and the stop listener do
// not depend on the caller's object.
struct NdiService::VideoRun : WorkerRun {
    std::shared_ptr<FrameWindow> window = std::make_shared<FrameWindow>();
    std::shared_ptr<std::atomic<bool>> inRender = std::make_shared<std::atomic<bool>>(false);
    FrameCallback onFrame;
    NdiSource source;
};

struct NdiService::MetadataRun : WorkerRun {
    MetadataCallback onMetadata;
    // The metadata itself travels through the mailbox; the port only carries the notice that some
    // is waiting.
    std::shared_ptr<MetadataMailbox> mailbox = std::make_shared<MetadataMailbox>();
};

// A pending still, ended by the reply, by the timeout or by the end of the video worker. Whichever
// first removes it from m_rawRequests gets to call `done`.
struct NdiService::RawRequest {
    std::unique_ptr<ReceivePort> port;
    SingleFrameDone done;
};

// ---- discovery ----

void NdiService::updateSources(std::function<void()> onChange, std::function<void()> done)
{
    crashReporter().addBreadcrumb("Enumerate NDI Sources", "ndi");
    std::shared_ptr<PerformanceSpan> transaction =
        crashReporter().startTransaction("Enumerate NDI Sources", "enumerate_sources_ndi");
    // A second request during a search ends at once with `done` and no log line, as refuses() can
    // explain only the other two states. The span is finished on this path too, so that it does
    // not stay open.
    if (m_disposed || !m_started || m_discovery) {
        if (m_disposed || !m_started) {
            (void)refuses("updateSources");
        }
        transaction->finish(SpanStatus::failedPrecondition);
        if (done) {
            done();
        }
        return;
    }
    auto run = std::make_shared<DiscoveryRun>();
    run->transaction = std::move(transaction);
    run->onChange = std::move(onChange);
    run->done = std::move(done);
    openPort(run, [this](const std::shared_ptr<DiscoveryRun>& alive, const WorkerMessage& message) {
        onDiscoveryWorkerMessage(alive, message);
    });
    // The worker gets the finder as a plain handle it does not own, which is why the teardown has
    // to wait for this thread before it destroys the finder.
    DiscoveryWorkerStart start{run->port->sendPort(), m_finder.get(), m_searchTime};
    run->start([start, api = m_api, handshake = run->handshake](
                   WorkerContext& context) { discoveryWorkerMain(context, start, api, *handshake); },
               "qrw-discovery");
    m_discovery = run;
    logInfo("Started Source Isolate", LogServices::ndi);
}

void NdiService::onDiscoveryWorkerMessage(const std::shared_ptr<DiscoveryRun>& run, const WorkerMessage& message)
{
    if (hasShape(message, {{"pSources", MessageKind::integer}, {"sourceCount", MessageKind::integer}})) {
        // A list that arrives after disposal names an array of a finder that is going away.
        if (!m_disposed && run == m_discovery) {
            const auto count = static_cast<std::uint32_t>(message.find("sourceCount")->asInteger());
            logInfo("Found " + std::to_string(count) + " NDI Sources.", LogServices::ndi);
            const auto* array = reinterpret_cast<const NDIlib_source_t*>(
                static_cast<std::uintptr_t>(message.find("pSources")->asInteger()));
            // With a count of 0 the list is emptied while m_sourceArray keeps its former value.
            // Otherwise the integer is turned back into the address the worker sent.
            replaceSources(count == 0 ? m_sourceArray : array, count);
            // Marked only after the copy: the array is the finder's memory and may be replaced
            // once the worker goes on searching.
            run->handshake->markRead();
            if (run->onChange) {
                run->onChange();
            }
        } else {
            // A list that is dropped is marked as well, so a worker waiting on the handshake is
            // not held up.
            run->handshake->markRead();
        }
        return;
    }
    if (message.isText("onExit")) {
        run->port->close();
        // The thread may still be winding down at its exit notice, so retire() joins it or parks
        // it. m_discovery is cleared before `done` is called, which lets the callback begin a new
        // search.
        if (m_discovery == run) {
            retire(std::move(run->worker));
            m_discovery.reset();
        }
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const NdiSource& source : m_sources) {
            names.push_back(source.name());
        }
        run->transaction->setData("sources", {{"count", m_sources.size()}, {"sources", std::move(names)}});
        run->transaction->finish();
        logInfo("Ended Source Isolate", LogServices::ndi);
        if (auto done = std::exchange(run->done, {})) {
            done();
        }
        return;
    }
    logInfo("Received from Source Isolate: " + messageText(message), LogServices::ndi);
}

// ---- video ----

void NdiService::startVideoWorker(const NdiSource& source, FrameCallback onFrame, const VideoRenderState& render)
{
    if (refuses("getFrames")) {
        return;
    }
    crashReporter().addBreadcrumb("Start NDI Frame Capture", "ndi");
    // One video worker at a time: a caller that did not stop the last one replaces it.
    killVideoWorker();
    auto run = std::make_shared<VideoRun>();
    run->onFrame = std::move(onFrame);
    run->source = source;
    m_stoppedSource.reset();
    openPort(run, [this](const std::shared_ptr<VideoRun>& alive, const WorkerMessage& message) {
        onVideoWorkerMessage(alive, message);
    });
    VideoWorkerStart start{source.connectEntry(), m_receiver.get(), run->port->sendPort(), render,
                           m_receiverLink,        ++m_videoRuns};
    start.render.zebraEnabled = false;
    // A stop that has to kill the worker learns whether it is inside a render.
    CaptureApi api = m_api;
    // The worker gets its own copy of the API with this wrapper around the render call. The
    // guard's destructor clears the flag also when the render throws. The lambda captures the
    // render function and the shared flag, not the service or the run, so a thread that outlives
    // both can still use it.
    api.renderLive = [render = m_api.renderLive, inRender = run->inRender](
                         const std::uint8_t* src, FrameSize size, qrw_rocl_pixfmt_e format, DstPointers dst,
                         qrw_rocl_colorspace_e colorSpace, MaskParams mask, PeakingParams peaking, ZebraParams zebra) {
        struct Inside {
            std::atomic<bool>& flag;
            explicit Inside(std::atomic<bool>& f) : flag(f) { flag.store(true, std::memory_order_release); }
            ~Inside() { flag.store(false, std::memory_order_release); }
        } inside(*inRender);
        return render(src, size, format, dst, colorSpace, mask, peaking, zebra);
    };
    run->start([start, api = std::move(api),
                window = run->window](WorkerContext& context) { videoWorkerMain(context, start, api, window); },
               "qrw-video");
    // Messages are handled on this same thread, so none is compared with m_video before it is set.
    m_video = run;
    logInfo("Started Video Isolate", LogServices::ndi);
}

void NdiService::onVideoWorkerMessage(const std::shared_ptr<VideoRun>& run, const WorkerMessage& message)
{
    if (run != m_video) {
        return; // a replaced worker: its frames' images go with their messages
    }
    if (VideoFrameResult* frame = message.objectOf<VideoFrameResult>()) {
        handleFrame(*run, *frame);
        return;
    }
    // The worker's control port arrives as a message of its own. Until then send() drops what it
    // is given and getSingleFrame() refuses.
    if (message.is(MessageKind::port)) {
        run->workerPort = message.asPort();
        qDebug() << "received capture isolate sendPort";
        return;
    }
    if (const std::optional<std::string> failure = workerFailure(message)) {
        // Remembered so that the exit notice does not log a second error for the same end.
        run->failed = true;
        logError("Capture of " + run->source.name() + " stopped: the video worker failed: " + *failure,
                 LogServices::ndi);
        return;
    }
    if (message.isText("onExit")) {
        killVideoWorker();
        logInfo("Ended Video Isolate", LogServices::ndi);
        if (!run->endAsked) {
            if (!run->failed) {
                logError("Capture of " + run->source.name() + " stopped: the video worker ended without being asked",
                         LogServices::ndi);
            }
            // Recorded for getSingleFrame(), which then names the source in its error. The
            // listener gets the run's copy rather than m_stoppedSource, because a listener that
            // starts or stops a worker clears the latter.
            m_stoppedSource = run->source;
            if (m_onVideoStopped) {
                m_onVideoStopped(run->source);
            }
        }
        return;
    }
    if (logWorkerMessage(message)) {
        return;
    }
    logInfo("Received from Video Isolate: " + messageText(message), LogServices::ndi);
}

void NdiService::handleFrame(VideoRun& run, VideoFrameResult& frame)
{
    // Every captured frame counts in the statistics, also one whose images
    // are skipped; a frame drawn again for a new look does not.
    const auto report = [&run, &frame] {
        if (!run.onFrame || frame.again) {
            return;
        }
        LiveFrame live;
        live.frameRate = frame.frameRate.value_or(0.0);
        // Both values are microseconds since the epoch: a render begun at 4,984,000 and handled at
        // 5,000,000 gives 16,000, or 16 ms. Without a start time the difference would be the whole
        // time since the epoch, so it is replaced by zero below.
        live.latency = std::chrono::microseconds(epochMicros() - frame.renderStartTime.value_or(0));
        if (!frame.renderStartTime) {
            live.latency = std::chrono::microseconds(0);
        }
        live.width = static_cast<double>(frame.width);
        live.height = static_cast<double>(frame.height);
        live.timecode = frame.timecode.value_or(0);
        live.timestamp = frame.timestamp.value_or(0);
        live.fourCC = frame.fourCC;
        live.aspectRatio = frame.aspectRatio.value_or(0.0);
        run.onFrame(live);
    };
    // Images not handed to the slots are freed with the message.
    if (run.window->hasNewer(frame.ticket)) {
        // The UI fell behind: the newest frame's images win.
        run.window->drop(frame.ticket);
        report();
        return;
    }
    // When the window does not hand over the ticket the images are not used, yet the frame is
    // still reported.
    if (!run.window->take(frame.ticket)) {
        report();
        return;
    }
    // Pause and resume bracket the hand-over and the frame callback. Both are messages, so the
    // worker acts on them when it reads its port, not at this line; before its port has arrived
    // neither is sent.
    if (run.workerPort) {
        run.workerPort->send(videoControlMessage(PauseCapture{}));
    }
    const auto width = static_cast<std::int32_t>(frame.width);
    const auto height = static_cast<std::int32_t>(frame.height);
    for (std::size_t i = 0; i < frame.buffers.size(); ++i) {
        // An empty entry is an image this frame does not carry; its slot gets no update.
        if (!frame.buffers[i]) {
            continue;
        }
        const RenderImage& image = renderImageInSlotOrder(i);
        // Frame-sized images take the captured size, the others the fixed size of their own entry.
        // For a 1920 by 1080 frame, a frame-sized image is passed on as 1920 by 1080 while the
        // rest keep their own width and height.
        const std::int32_t w = image.frameSized() ? width : static_cast<std::int32_t>(image.width);
        const std::int32_t h = image.frameSized() ? height : static_cast<std::int32_t>(image.height);
        if (m_slotUpdate) {
            // release() gives the buffer up, so from here it belongs to the slot update. Without a
            // slot update it stays in the frame and is freed with it.
            m_slotUpdate(kLiveSlots[i], frame.buffers[i].release(), w, h);
        }
    }
    report();
    if (run.workerPort) {
        run.workerPort->send(videoControlMessage(ResumeCapture{}));
    }
}

void NdiService::stopVideoWorker(std::function<void()> done)
{
    crashReporter().addBreadcrumb("Stop NDI Frame Capture", "ndi");
    if (!m_video) {
        if (done) {
            done();
        }
        return;
    }
    m_video->askEnd();
    m_stoppedSource.reset();
    // The worker's exit notice makes onVideoWorkerMessage() clear m_video, and that is what the
    // polling looks for; a worker that misses the last round is killed. The default bounds, 21
    // rounds of 250 ms, come to 5,250 ms.
    awaitWorkerEnd(m_alive,
                   WorkerStopPoll{m_bounds.pollInterval, m_bounds.pollRounds, "waiting for video isolate to end",
                                  "NDI capture isolate did not end in time! Terminating forcefully.",
                                  [this] { return isVideoWorkerRunning(); }, [this] { killVideoWorker(); }},
                   std::move(done));
}

void NdiService::killVideoWorker()
{
    // Emptied first, so callbacks called further down see no running worker: a still requested
    // from one of them is refused at once instead of joining the list that is being emptied.
    const std::shared_ptr<VideoRun> run = std::exchange(m_video, nullptr);
    if (!run) {
        return;
    }
    // The closed port drops the frames not yet handed on, and their images with them.
    std::unique_ptr<Worker> worker = run->end();
    run->window->close();
    // The flag goes along so that awaitRetired() can tell a render from another native call after
    // the run is gone.
    retire(std::move(worker), run->inRender);
    finishAllRawRequests();
}

void NdiService::getSingleFrame(SingleFrameDone done)
{
    if (refuses("getSingleFrame")) {
        done(std::nullopt);
        return;
    }
    // A source that ended by itself is named here; the test below would only say that none is
    // running.
    if (!m_video && m_stoppedSource) {
        logError("Cannot get single frame: the source " + m_stoppedSource->name() + " stopped", LogServices::ndi);
        done(std::nullopt);
        return;
    }
    if (!m_video || !m_video->workerPort) {
        logError("Cannot get single frame without a running source", LogServices::ndi);
        done(std::nullopt);
        return;
    }
    auto request = std::make_shared<RawRequest>();
    request->done = std::move(done);
    std::weak_ptr<RawRequest> weakRequest = request;
    request->port = std::make_unique<ReceivePort>([this, weakRequest](const WorkerMessage& message) {
        if (const auto alive = weakRequest.lock()) {
            onRawFrameReply(alive, message);
        }
    });
    // Listed before the request is sent, because finishRawRequest() ignores a request it cannot
    // find. The list holds the lasting strong pointer; the port's handler and the timer hold weak
    // ones, so a timer that fires after the reply finds nothing to do.
    m_rawRequests.push_back(request);
    m_video->workerPort->send(videoControlMessage(RawFrameRequest{request->port->sendPort()}));
    later(m_alive, kSingleFrameTimeout, [this, weakRequest] {
        if (const auto alive = weakRequest.lock()) {
            finishRawRequest(alive, std::nullopt);
        }
    });
}

void NdiService::onRawFrameReply(const std::shared_ptr<RawRequest>& request, const WorkerMessage& message)
{
    const RawFrameMessage* raw = message.objectOf<RawFrameMessage>();
    // A message of another kind does not end the request, which stays open for the frame or the
    // timeout.
    if (raw == nullptr) {
        return;
    }
    // The length of the copy below comes from here. UYVY takes two bytes a pixel, so 1920 by 1080
    // needs 4,147,200 bytes. Without a known size nothing is copied and the caller gets no frame.
    const std::optional<std::int64_t> bytes = frameByteSize(raw->format, raw->width, raw->height);
    if (!bytes) {
        logError("Unsupported format: " + enumText(raw->format), LogServices::ndi);
        finishRawRequest(request, std::nullopt);
        return;
    }
    ReferenceFrame frame;
    frame.width = raw->width;
    frame.height = raw->height;
    frame.format = raw->format;
    // This is the time the reply is handled on the UI thread, not the timestamp the source gave
    // the frame.
    frame.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    frame.bytes.assign(raw->pixels.get(), raw->pixels.get() + *bytes);
    finishRawRequest(request, std::move(frame));
}

void NdiService::finishRawRequest(const std::shared_ptr<RawRequest>& requestRef, std::optional<ReferenceFrame> frame)
{
    // A copy: the reference may be the list's own entry.
    const std::shared_ptr<RawRequest> request = requestRef;
    const auto it = std::find(m_rawRequests.begin(), m_rawRequests.end(), request);
    // Not in the list means already finished, so a reply and a timeout that both arrive still call
    // `done` once. The entry is erased before the callback runs, which lets the callback ask for
    // another frame.
    if (it == m_rawRequests.end()) {
        return;
    }
    m_rawRequests.erase(it);
    // A copy still on its way is dropped, and freed, with the port's messages.
    request->port->close();
    if (auto done = std::exchange(request->done, {})) {
        done(std::move(frame));
    }
}

void NdiService::finishAllRawRequests()
{
    // The front is fetched anew in each round because finishRawRequest() erases it, which would
    // invalidate an iterator kept across the call.
    while (!m_rawRequests.empty()) {
        finishRawRequest(m_rawRequests.front(), std::nullopt);
    }
}

void NdiService::send(const WorkerMessage& message)
{
    // A change sent before the control port has arrived is dropped, not queued; the worker then
    // goes on with the render state it was started with.
    if (m_video && m_video->workerPort) {
        m_video->workerPort->send(message);
    }
}

void NdiService::sendMask(const MaskRect& rect, bool active)
{
    send(videoControlMessage(MaskChange{rect, active}));
}

void NdiService::sendPeaking(bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb,
                             double threshold, double gain)
{
    // The values are positional and not in the order of the parameters: the threshold comes before
    // the colour and the method.
    send(videoControlMessage(PeakingChange{enabled, threshold, argb, method, gain}));
}

void NdiService::sendZebra(double threshold)
{
    send(videoControlMessage(ZebraChange{false, threshold}));
}

void NdiService::sendColorSpaceOverride(qrw_rocl_colorspace_e colorSpace)
{
    send(videoControlMessage(ColorSpaceChange{colorSpace}));
}

std::uint64_t NdiService::metadataMessageCount() const
{
    return m_metadata ? m_metadata->mailbox->postedCount() : 0;
}

bool NdiService::hasVideoWorkerPort() const
{
    return m_video && m_video->workerPort;
}

// ---- metadata ----

void NdiService::startMetadataWorker(const NdiSource& source, MetadataCallback onMetadata)
{
    (void)source;
    if (refuses("getMetadata")) {
        return;
    }
    killMetadataWorker();
    auto run = std::make_shared<MetadataRun>();
    run->onMetadata = std::move(onMetadata);
    openPort(run, [this](const std::shared_ptr<MetadataRun>& alive, const WorkerMessage& message) {
        onMetadataWorkerMessage(alive, message);
    });
    // The worker reads from the shared receiver and therefore needs no source: it gets the
    // metadata of whatever that receiver is connected to.
    MetadataWorkerStart start{run->port->sendPort(), m_receiver.get(), run->mailbox};
    run->start([start, api = m_api](WorkerContext& context) { metadataWorkerMain(context, start, api); },
               "qrw-metadata");
    m_metadata = run;
    logInfo("Started Metadata Isolate", LogServices::ndi);
}

void NdiService::onMetadataWorkerMessage(const std::shared_ptr<MetadataRun>& run, const WorkerMessage& message)
{
    if (run != m_metadata) {
        return;
    }
    if (message.is(MessageKind::port)) {
        run->workerPort = message.asPort();
        qDebug() << "received metadata isolate sendPort";
        return;
    }
    if (const std::optional<std::string> failure = workerFailure(message)) {
        run->failed = true;
        logError("Metadata of the source stopped: the metadata worker failed: " + *failure, LogServices::ndi);
        return;
    }
    if (message.isText("onExit")) {
        killMetadataWorker();
        logInfo("Ended Metadata Isolate", LogServices::ndi);
        // A failure has already logged its own error, so only an unexplained end is reported.
        // Unlike the video worker's end, this one records no stopped source and tells no listener.
        if (!run->endAsked && !run->failed) {
            logError("Metadata of the source stopped: the metadata worker ended without being asked", LogServices::ndi);
        }
        return;
    }
    if (message.isText(kMetadataWaiting)) {
        // One notice can stand for several messages, and take() fetches them as a batch. When a
        // callback kills or replaces the worker, the loop ends and the rest of the batch is
        // discarded.
        for (const NdiMetadataMessage& metadata : run->mailbox->take()) {
            // The callback may stop the worker and drop this run.
            if (run != m_metadata || !run->onMetadata) {
                return;
            }
            run->onMetadata(metadata);
        }
        return;
    }
    logWorkerMessage(message);
}

void NdiService::stopMetadataWorker(std::function<void()> done)
{
    if (!m_metadata) {
        if (done) {
            done();
        }
        return;
    }
    m_metadata->askEnd();
    // The exit notice clears m_metadata, or the kill does after the last round. A worker killed
    // here may still be in m_retired after the stop has completed, so that alone does not allow
    // the receiver to be destroyed.
    awaitWorkerEnd(m_alive,
                   WorkerStopPoll{m_bounds.pollInterval, m_bounds.pollRounds, "waiting for metadata isolate to end",
                                  "NDI metadata isolate did not end in time! Terminating forcefully.",
                                  [this] { return isMetadataWorkerRunning(); }, [this] { killMetadataWorker(); }},
                   std::move(done));
}

void NdiService::killMetadataWorker()
{
    const std::shared_ptr<MetadataRun> run = std::exchange(m_metadata, nullptr);
    if (run) {
        retire(run->end());
    }
}

bool NdiService::hasMetadataWorkerPort() const
{
    return m_metadata && m_metadata->workerPort;
}

// ---- threads ----

void NdiService::raiseDiscoveryStop()
{
    // The worker is told to stop but stays in m_discovery, so its remaining messages are still
    // received; retireDiscovery() takes it out later.
    if (m_discovery && m_discovery->worker) {
        m_discovery->worker->kill();
    }
}

// Takes over a worker that is no longer current without waiting for its work to finish: it is told
// to stop and is joined only if it has already ended. One still inside a native call is parked.
// Earlier ones are reaped on the way, so repeated restarts do not pile up finished threads.
void NdiService::retire(std::unique_ptr<Worker> worker, std::shared_ptr<const std::atomic<bool>> inRender)
{
    if (!worker) {
        return;
    }
    worker->kill();
    reapRetired();
    if (worker->hasEnded()) {
        worker->join();
        return;
    }
    m_retired.push_back(Retired{std::move(worker), std::move(inRender)});
}

void NdiService::reapRetired()
{
    std::erase_if(m_retired, [](Retired& old) {
        if (old.worker->hasEnded()) {
            old.worker->join();
            return true;
        }
        return false;
    });
}

void NdiService::retireDiscovery()
{
    if (!m_discovery) {
        return;
    }
    const std::shared_ptr<DiscoveryRun> run = std::exchange(m_discovery, nullptr);
    // With the port closed the exit notice is not handled any more, so its duties fall to this
    // method: the span is finished, here as cancelled, and `done` is called, which would otherwise
    // be lost.
    run->port->close();
    run->transaction->finish(SpanStatus::cancelled);
    retire(std::move(run->worker));
    if (auto done = std::exchange(run->done, {})) {
        done();
    }
}

void NdiService::awaitRetired(std::chrono::steady_clock::time_point deadline, bool announced,
                              std::function<void()> done)
{
    // Polls through the event loop instead of blocking: what has ended is reaped, and while
    // threads remain the method schedules itself again 10 ms later with the same deadline.
    // `announced` is false in the first round only, so the warning is logged once and the closing
    // line appears only after a warning.
    reapRetired();
    const bool rendering = std::any_of(m_retired.begin(), m_retired.end(), [](const Retired& r) {
        return r.inRender && r.inRender->load(std::memory_order_acquire);
    });
    const char* inside = rendering ? "a render" : "a native call";
    if (m_retired.empty()) {
        if (announced) {
            logInfo("The stopped NDI worker has ended; releasing the receiver and the runtime.", LogServices::ndi);
        }
        endRuntime(std::move(done));
        return;
    }
    if (!announced) {
        logWarning(std::string("A stopped NDI worker is still inside ") + inside + "; waiting up to "
                       + std::to_string(m_bounds.renderEnd.count()) + " ms for it to end.",
                   LogServices::ndi);
    }
    // Tested after the reaping, so workers that have all ended by this round still lead to the
    // normal teardown, even past the deadline.
    if (std::chrono::steady_clock::now() >= deadline) {
        // Keep the handles: the thread is inside the runtime or the driver.
        if (m_onStranded) {
            logError(std::string("An NDI worker is still inside ") + inside
                         + "; ending the process without the driver's teardown.",
                     LogServices::ndi);
            m_onStranded();
            return;
        }
        logError(std::string("An NDI worker is still inside ") + inside
                     + "; finder, receiver and runtime are left in place.",
                 LogServices::ndi);
        if (done) {
            done();
        }
        return;
    }
    // If the service is destroyed meanwhile, the timer does nothing and `done` is not called; the
    // destructor then does its own waiting in joinRetired().
    later(m_alive, kRetiredPoll,
          [this, deadline, done = std::move(done)]() mutable { awaitRetired(deadline, true, std::move(done)); });
}

// The destructor's blocking counterpart of awaitRetired(), which needs no event loop. One deadline
// is shared by the whole list: if the first worker uses up the 2,000 ms, the next is joined only
// if it has already ended. A false result tells the caller to leave finder and receiver in place.
bool NdiService::joinRetired()
{
    retireDiscovery();
    bool allEnded = true;
    const auto deadline = std::chrono::steady_clock::now() + kJoinTimeout;
    for (Retired& retired : m_retired) {
        while (!retired.worker->hasEnded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (retired.worker->hasEnded()) {
            retired.worker->join();
            // Emptied once joined, so the release() below lets go only of workers that are still
            // running.
            retired.worker.reset();
        } else {
            allEnded = false;
        }
    }
    if (!allEnded) {
        // Destroying a worker joins it; one that would not end is left to run.
        for (Retired& retired : m_retired) {
            (void)retired.worker.release();
        }
    }
    m_retired.clear();
    return allEnded;
}

} // namespace qrw
