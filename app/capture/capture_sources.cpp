/*
 * Opens and stops capture sources and passes changed display settings on to the running workers.
 * SourceOpener queues each NDI opening and each stop as a step that gets a continuation, and the
 * next step starts only when that continuation is called. Both kinds of step stop the capture
 * services first and then reset the shared state the views read. An opening goes on to start the
 * video and metadata workers with freshly read settings, while later changes travel through the
 * broadcast functions.
 */
#include "capture_sources.h"

#include "app_logger.h"
#include "app_settings_notifier.h"
#include "crash_reporter.h"
#include "live_road_state.h"
#include "signal_watch.h"

#include "span_status.h"

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

std::string indexText(std::optional<int> index)
{
    return index ? std::to_string(*index) : std::string("null");
}

// Packs the color as 0xAARRGGBB. Clamping comes first, so a value outside 0 to 1 cannot spill into
// the next channel; 0.5 becomes 127.5, rounded to 128 (0x80).
std::uint32_t argbOf(const AppSettings::DisplayColor& color)
{
    const auto channel = [](double value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    return (channel(color.alpha) << 24) | (channel(color.red) << 16) | (channel(color.green) << 8)
           | channel(color.blue);
}

} // namespace

std::string captureSourceName(const CaptureSource& source)
{
    if (const auto* ndi = std::get_if<NdiSource>(&source)) {
        return ndi->name();
    }
    if (const auto* deckLink = std::get_if<DeckLinkSource>(&source)) {
        return deckLink->device.name;
    }
    // Only a camera is left at this point. A further alternative in CaptureSource would need its
    // own branch above, since std::get throws on a mismatch.
    return std::get<CameraSource>(source).device.name;
}

std::string captureSourceKindText(const std::optional<CaptureSource>& source)
{
    if (!source) {
        return "Unknown";
    }
    // The cases are positions in the CaptureSource variant, so reordering its types would change
    // the text.
    switch (source->index()) {
    case 0:
        return "NDI\u00AE\uFE0F";
    case 1:
        return "DeckLink";
    default:
        return "Camera";
    }
}

// Chooses as captureSourceKindText does, but keeps the NDI name in plain ASCII.
std::string captureSourceReportText(const std::optional<CaptureSource>& source)
{
    if (!source) {
        return "Unknown";
    }
    switch (source->index()) {
    case 0:
        return "NDI";
    case 1:
        return "DeckLink";
    default:
        return "Camera";
    }
}

StateHolder<std::optional<CaptureSource>>& currentSourceProvider()
{
    // Created on first use and shared by all callers: the opener writes it, and the stop listener
    // compares against it.
    static StateHolder<std::optional<CaptureSource>> holder{std::nullopt};
    return holder;
}

CameraService& CameraService::instance()
{
    static CameraService service;
    return service;
}

DeckLinkService& DeckLinkService::instance()
{
    static DeckLinkService service;
    return service;
}

void DeckLinkService::send(const WorkerMessage& message)
{
    if (m_workerPort) {
        m_workerPort->send(message);
    }
}

// These accept and drop the values, so the broadcast functions need not ask which kind of source
// is open.
void DeckLinkService::sendMask(const MaskRect&, bool) {}
void DeckLinkService::sendZebra(double) {}
void DeckLinkService::sendPeaking(bool, qrw_rocl_edge_detection_method_e, std::uint32_t, double, double) {}
void DeckLinkService::sendColorSpaceOverride(qrw_rocl_colorspace_e) {}

void DeckLinkService::getSingleFrame(const NdiService::SingleFrameDone& done)
{
    // No DeckLink worker ever runs, so there is no port to ask.
    done(std::nullopt);
}

VideoRenderState renderStateFrom(const AppSettings& settings, const MaskRect& rect, bool active)
{
    VideoRenderState render;
    render.maskRect = rect;
    render.maskActive = active;
    for (const ScopeTypes type : settings.scopeLayoutSet()) {
        // Inserting into a set drops scope kinds that occur more than once in the layout.
        render.scopeTypes.insert(type);
    }
    render.squareScopeType = settings.squareScopeType;
    // The cast keeps the number as it is, so the setting has to use the renderer's numbering; the
    // same goes for the edge detection method.
    render.colorSpace = static_cast<qrw_rocl_colorspace_e>(settings.colorSpaceOverride);
    render.peakingEnabled = settings.peakingEnabled;
    render.edgeDetectionMethod = static_cast<qrw_rocl_edge_detection_method_e>(settings.edgeDetectionMethod);
    render.peakingThreshold = settings.peakingThreshold;
    render.peakingColor = argbOf(settings.peakingColorValue());
    render.peakingGain = settings.peakingGain;
    // A new source starts with the zebra off, although its threshold is carried over from the
    // settings.
    render.zebraEnabled = false;
    render.zebraThreshold = settings.zebraThreshold;
    return render;
}

SourceOpener::SourceOpener(NdiService& ndi, MaskReader readMask, MetadataCallback onMetadata)
    : m_ndi(ndi), m_readMask(std::move(readMask)), m_onMetadata(std::move(onMetadata))
{
    m_ndi.setVideoStopListener([this](const NdiSource& source) {
        const std::optional<CaptureSource>& current = currentSourceProvider().read();
        // Compares with the current source, so a late notice about an earlier source does not stop
        // the one now open.
        if (current && *current == CaptureSource{source}) {
            stopAllSources();
        }
    });
}

SourceOpener::~SourceOpener()
{
    // The listener captured this object, so it must be gone before the object is.
    m_ndi.setVideoStopListener({});
}

// An idle queue starts the step at once, possibly finishing it before this returns; otherwise it
// waits its turn.
void SourceOpener::enqueue(Step step, std::function<void()> done)
{
    m_queue.emplace_back(std::move(step), std::move(done));
    if (!m_running) {
        runNext();
    }
}

void SourceOpener::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    // Stays set until the queue is found empty, so a done callback that enqueues more work only
    // appends it and cannot start a second step alongside.
    m_running = true;
    // The entry is moved into locals before the pop, which destroys the queue's own element.
    auto [step, done] = std::move(m_queue.front());
    m_queue.pop_front();
    // A step must call this continuation exactly once: without the call the queue stands still,
    // and a second call would start another step too early.
    step([this, done = std::move(done)] {
        if (done) {
            done();
        }
        runNext();
    });
}

// A stop wins over any index given. The camera index is only logged.
void SourceOpener::openSource(bool stop, std::optional<int> ndiIndex, std::optional<int> cameraIndex,
                              std::optional<int> deckLinkIndex, std::function<void()> done)
{
    if (stop) {
        stopAllSources(std::move(done));
        return;
    }
    logMessage("Opening source: [NDI " + indexText(ndiIndex) + "] [Camera " + indexText(cameraIndex) + " ] [Decklink "
                   + indexText(deckLinkIndex) + "]",
               LogServices::main);
    if (ndiIndex) {
        // With both indexes given, done goes to the DeckLink call alone, so it runs once and not
        // twice.
        openNdiSource(*ndiIndex, deckLinkIndex ? std::function<void()>{} : std::move(done));
    }
    if (deckLinkIndex) {
        openDeckLinkSource(*deckLinkIndex, std::move(done));
    }
    // Reached with done still unmoved only when neither branch above took it, as with a camera
    // index alone.
    if (!ndiIndex && !deckLinkIndex && done) {
        done();
    }
}

void SourceOpener::openNdiSource(int index, std::function<void()> done)
{
    enqueue([this, index](std::function<void()> next) { doOpenNdi(index, std::move(next)); }, std::move(done));
}

void SourceOpener::openDeckLinkSource(int index, std::function<void()> done)
{
    std::shared_ptr<PerformanceSpan> transaction =
        crashReporter().startTransaction("Select Source", "Open DeckLink Source");
    // The DeckLink list is always empty: nothing has that index.
    (void)index;
    (void)transaction;
    if (done) {
        done();
    }
}

void SourceOpener::stopAllSources(std::function<void()> done)
{
    enqueue([this](std::function<void()> next) { doStopAll(std::move(next)); }, std::move(done));
}

// The other two services are stopped once NDI has reported back. Their stops finish at once, so
// done can follow directly.
void SourceOpener::stopCaptureServices(std::function<void()> done)
{
    m_ndi.stopCapture([done = std::move(done)] {
        CameraService::instance().stop([] {});
        DeckLinkService::instance().stop([] {});
        if (done) {
            done();
        }
    });
}

void SourceOpener::doOpenNdi(int index, std::function<void()> done)
{
    std::shared_ptr<PerformanceSpan> transaction = crashReporter().startTransaction("Select Source", "Open NDI Source");
    // Checked when the step runs, not when it was queued, so a list that shrank during the wait is
    // noticed. For three sources the valid indexes are 0 to 2.
    if (index < 0 || static_cast<std::size_t>(index) >= m_ndi.sources().size()) {
        // The list changed since the selector showed it: nothing opens.
        transaction->finish(SpanStatus::failedPrecondition);
        done();
        return;
    }
    // A copy taken before the stop, so a list that changes meanwhile cannot switch the opening to
    // another source.
    const NdiSource source = m_ndi.sourceAt(static_cast<std::size_t>(index));
    logMessage("Opening NDI Source " + source.name() + " " + source.url(), LogServices::main);
    // The lambda shares ownership of the transaction, which keeps it alive until the stop has
    // finished and the workers are started.
    stopCaptureServices([this, source, transaction, done = std::move(done)] {
        // The old workers have ended: nothing of theirs arrives after this.
        // What they showed goes, so the new name never stands over it.
        resetLiveStatistics();
        timecodeProvider().replace(std::nullopt);
        if (m_clearLiveImages) {
            m_clearLiveImages();
        }
        signalWatch().sourceOpened();
        // Set before the video worker starts, so that if the worker ends by itself the stop
        // listener already finds this source as the current one.
        currentSourceProvider().replace(CaptureSource{source});
        // Read now, not before the stop: a change made while the old workers
        // ended would otherwise never reach the new one.
        const Mask mask = m_readMask ? m_readMask() : Mask{};
        const AppSettings settings = AppSettingsNotifier::instance().state();
        m_ndi.startVideoWorker(source, onLiveFrame, renderStateFrom(settings, mask.rect, mask.active));
        m_ndi.startMetadataWorker(source, m_onMetadata);
        crashReporter().setContext("source", {{"type", "NDI"}, {"name", source.name()}, {"url", source.url()}});
        transaction->finish();
        done();
    });
}

// Shared state is cleared before the rebuild, so the rebuilt view finds no current source. The
// continuation comes last, as it runs the caller's callback and then the next queued step.
void SourceOpener::doStopAll(std::function<void()> done)
{
    logMessage("Stopping capture of all sources.", LogServices::main);
    stopCaptureServices([this, done = std::move(done)] {
        resetLiveStatistics();
        markSourceStopped();
        currentSourceProvider().replace(std::nullopt);
        if (m_rebuild) {
            m_rebuild();
        }
        logSuccess("All sources stopped.", LogServices::main);
        crashReporter().setContext("source", {{"type", "None"}});
        done();
    });
}

// Goes to both services without checking which source is open; the DeckLink side ignores it.
void broadcastMask(NdiService& ndi, const MaskRect& rect, bool active)
{
    ndi.sendMask(rect, active);
    DeckLinkService::instance().sendMask(rect, active);
}

void broadcastZebra(NdiService& ndi, double threshold)
{
    ndi.sendZebra(threshold);
    DeckLinkService::instance().sendZebra(threshold);
}

void broadcastPeaking(NdiService& ndi, bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb,
                      double threshold, double gain)
{
    ndi.sendPeaking(enabled, method, argb, threshold, gain);
    DeckLinkService::instance().sendPeaking(enabled, method, argb, threshold, gain);
}

// Reaches a worker that is already running; a newly opened one gets its first value from
// renderStateFrom.
void broadcastColorSpaceOverride(NdiService& ndi, qrw_rocl_colorspace_e colorSpace)
{
    ndi.sendColorSpaceOverride(colorSpace);
    DeckLinkService::instance().sendColorSpaceOverride(colorSpace);
}

WorkerMessage scopeSetMessage(const std::vector<ScopeTypes>& kinds)
{
    // The inner braces build the set from the whole list, so the message carries the complete new
    // choice and not a difference from the last one.
    return videoControlMessage(ScopeTypesChange{{kinds.begin(), kinds.end()}});
}

void broadcastScopeSet(NdiService& ndi, const std::vector<ScopeTypes>& kinds)
{
    // Built once, so both services are given the same message.
    const WorkerMessage message = scopeSetMessage(kinds);
    ndi.send(message);
    DeckLinkService::instance().send(message);
}

WorkerMessage squareScopeTypeMessage(SquareScopeTypes kind)
{
    return videoControlMessage(SquareScopeChange{kind});
}

// Sends a single kind, unlike broadcastScopeSet, since VideoRenderState holds one square scope at
// a time.
void broadcastSquareScopeType(NdiService& ndi, SquareScopeTypes kind)
{
    const WorkerMessage message = squareScopeTypeMessage(kind);
    ndi.send(message);
    DeckLinkService::instance().send(message);
}

} // namespace qrw
