#pragma once

#include "capture_api.h"
#include "live_frame.h"
#include "log_level.h"
#include "metadata_worker.h"
#include "ndi_library.h"
#include "ndi_source.h"
#include "receiver_link.h"
#include "reference_frame.h"
#include "video_worker.h"

#include <ndi_abi.h>
#include <qrw_native/native_handle.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrw {

// The runtime refused to start: "CPU not supported" or "Could not initialize NDI".
class NdiInitializationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application's one NDI object: checks and initialises the runtime,
// creates the one finder and the one receiver the capture workers use, keeps
// the discovered sources as NdiSource copies and tears everything down at
// shutdown. Constructed with the library alone, it starts the runtime at
// once or raises, and its dispose ends it on the caller's thread too;
// constructed to start later (the application's), start() loads the
// library and makes the same calls on a thread of its own, and so does
// dispose's teardown, so that a runtime that takes its time never holds the
// UI thread; the service refuses work until the start has ended. UI thread
// only; the workers get the finder and receiver as plain handles.
// It runs the three workers: one discovery search at a time, and while a
// source is open the video and metadata receivers. Each worker's UI-side
// handler belongs to that worker: messages of a worker that was replaced or
// killed are dropped, and the buffers they carry with them.
class NdiService {
public:
    static constexpr const char* kReceiverName = "Quarvo NDI Receiver";
    static constexpr int kStopPollRounds = 21;
    static constexpr std::chrono::milliseconds kStopPollInterval{250};
    // How long a single-frame request waits for its frame.
    static constexpr std::chrono::milliseconds kSingleFrameTimeout{2000};
    // How long dispose waits, after a stop's bound, for a killed worker to
    // leave the native call it is in (a render, mostly); the receiver and the
    // runtime are destroyed only once no worker thread runs.
    static constexpr std::chrono::milliseconds kRenderEndTimeout{5000};
    // How long the destructor waits for each worker thread before it gives up on it.
    static constexpr std::chrono::milliseconds kJoinTimeout{2000};

    // The stop's polling and the wait after it; tests shorten them.
    struct StopBounds {
        std::chrono::milliseconds pollInterval = kStopPollInterval;
        int pollRounds = kStopPollRounds;
        std::chrono::milliseconds renderEnd = kRenderEndTimeout;
    };

    using SlotUpdate = std::function<void(int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height)>;
    using FrameCallback = std::function<void(const LiveFrame&)>;
    using MetadataCallback = std::function<void(const NdiMetadataMessage&)>;
    using SingleFrameDone = std::function<void(std::optional<ReferenceFrame>)>;

    // Created on first use, to start later: NdiLibrary::instance() is
    // loaded by the start.
    static NdiService& instance();

    struct StartLater {};
    static constexpr StartLater startLater{};
    // What the start is waiting for ("creating the receiver"), told on the
    // UI thread before each call into the runtime.
    using StartWaiting = std::function<void(const std::string& what)>;
    // The start's end on the UI thread: none, or the text of its error.
    using StartDone = std::function<void(const std::optional<std::string>& error)>;

    // Opens the runtime's library; it may raise.
    using LibraryLoader = std::function<NdiLibrary&()>;

    explicit NdiService(NdiLibrary& library);
    NdiService(NdiLibrary& library, StartLater);
    NdiService(LibraryLoader load, StartLater);
    ~NdiService();
    NdiService(const NdiService&) = delete;
    NdiService& operator=(const NdiService&) = delete;

    // Runs the runtime's start on a thread of its own: loading, the CPU
    // check, the initialisation, finder and receiver, with their log lines
    // in order on the UI thread. Once; a failed start leaves the service
    // unstarted and what it had made released. A dispose meanwhile waits
    // for the start's end.
    void start(StartWaiting waiting, StartDone done);
    bool started() const { return m_started; }
    bool isStarting() const;

    // Fills the settings blocks and creates finder and receiver. A runtime
    // that answers a null handle raises std::runtime_error.
    void createFinderAndReceiver();

    // Takes the finder's current array: every entry is copied into an
    // NdiSource at once, so the array is not read again afterwards.
    void replaceSources(const NDIlib_source_t* array, std::uint32_t count);
    // The source at position `index` of the last list; ArgumentError when out of range.
    NdiSource sourceAt(std::size_t index) const;
    const std::vector<NdiSource>& sources() const { return m_sources; }

    // Stops the video and the metadata worker together; completes once both
    // have stopped, so the whole stop takes one bound, not two.
    void stopCapture(std::function<void()> done);
    void stopAudioCapture(std::function<void()> done);

    // Stops the workers, waits (with the event loop running) for killed ones
    // to leave their native calls, then destroys finder, receiver and the
    // runtime (on a thread of its own for a service started later, the
    // event loop running meanwhile); calls `done` at the end. A worker still running after
    // StopBounds::renderEnd leaves every handle in place and calls the
    // stranded-worker handler instead of `done`, when one is set. Runs once;
    // later calls only call `done`.
    void dispose(std::function<void()> done = {});
    bool disposed() const { return m_disposed; }
    // What ends the process when a worker is stranded at dispose: a thread
    // inside the driver must not see the driver's teardown.
    void setStrandedWorkerHandler(std::function<void()> handler) { m_onStranded = std::move(handler); }
    void setStopBounds(StopBounds bounds) { m_bounds = bounds; }

    NDIlib_recv_instance_t receiver() const { return m_receiver.get(); }
    NDIlib_find_instance_t finder() const { return m_finder.get(); }
    const NDIlib_find_create_t* findSettings() const { return m_findSettings.get(); }
    const NDIlib_recv_create_v3_t* receiverSettings() const { return m_receiverSettings.get(); }
    const NDIlib_source_t* sourceArray() const { return m_sourceArray; }

    // The native calls of the workers; the runtime's and renderer's by default.
    void setCaptureApi(CaptureApi api)
    {
        m_api = std::move(api);
        m_apiGiven = true;
    }
    // Where each rendered image goes (the texture slots); without one the
    // buffers are released at once.
    void setSlotUpdate(SlotUpdate update) { m_slotUpdate = std::move(update); }
    // The discovery's search time; ten seconds.
    void setSearchTime(std::chrono::milliseconds time) { m_searchTime = time; }

    // One search; `onChange` after every list, `done` when the search has
    // ended (at once when refused).
    void updateSources(std::function<void()> onChange, std::function<void()> done = {});
    bool isDiscoveryRunning() const { return m_discovery != nullptr; }

    void startVideoWorker(const NdiSource& source, FrameCallback onFrame, const VideoRenderState& render);
    // Called with the source when its video worker ended without a stop
    // asked for (after its ERROR line): capture of it has stopped.
    void setVideoStopListener(std::function<void(const NdiSource&)> listener)
    {
        m_onVideoStopped = std::move(listener);
    }
    // The source whose video worker ended by itself, until a worker is
    // started or stopped again.
    const std::optional<NdiSource>& stoppedSource() const { return m_stoppedSource; }
    void stopVideoWorker(std::function<void()> done);
    void killVideoWorker();
    bool isVideoWorkerRunning() const { return m_video != nullptr; }
    // A still of the next frame; none without a running source, when the
    // worker ends first or after kSingleFrameTimeout.
    void getSingleFrame(SingleFrameDone done);

    // To the running video worker; dropped without one.
    void send(const WorkerMessage& message);
    void sendMask(const MaskRect& rect, bool active);
    void sendPeaking(bool enabled, qrw_rocl_edge_detection_method_e method, std::uint32_t argb, double threshold,
                     double gain);
    void sendZebra(double threshold);
    void sendColorSpaceOverride(qrw_rocl_colorspace_e colorSpace);

    void startMetadataWorker(const NdiSource& source, MetadataCallback onMetadata);
    void stopMetadataWorker(std::function<void()> done);
    void killMetadataWorker();
    bool isMetadataWorkerRunning() const { return m_metadata != nullptr; }
    // Metadata frames the running worker received, also those the UI thread
    // never saw because newer ones replaced them; 0 without a worker.
    std::uint64_t metadataMessageCount() const;

    // For tests: whether the running worker's control port has arrived.
    bool hasVideoWorkerPort() const;
    bool hasMetadataWorkerPort() const;

private:
    struct DiscoveryRun;
    struct VideoRun;
    struct MetadataRun;
    struct RawRequest;

    void onDiscoveryWorkerMessage(const std::shared_ptr<DiscoveryRun>& run, const WorkerMessage& message);
    void onVideoWorkerMessage(const std::shared_ptr<VideoRun>& run, const WorkerMessage& message);
    void onMetadataWorkerMessage(const std::shared_ptr<MetadataRun>& run, const WorkerMessage& message);
    void handleFrame(VideoRun& run, VideoFrameResult& frame);
    void onRawFrameReply(const std::shared_ptr<RawRequest>& request, const WorkerMessage& message);
    void finishRawRequest(const std::shared_ptr<RawRequest>& request, std::optional<ReferenceFrame> frame);
    void finishAllRawRequests();
    struct Retired {
        std::unique_ptr<Worker> worker;
        // Set while the worker is inside a render; none for other workers.
        std::shared_ptr<const std::atomic<bool>> inRender;
    };
    void retire(std::unique_ptr<Worker> worker, std::shared_ptr<const std::atomic<bool>> inRender = {});
    void raiseDiscoveryStop();
    void retireDiscovery();
    void reapRetired();
    void awaitRetired(std::chrono::steady_clock::time_point deadline, bool announced, std::function<void()> done);
    bool joinRetired();

    // A run of runtime calls on a thread of its own: the start or the teardown.
    struct RuntimeRun;
    void runOnRuntimeThread(const std::shared_ptr<RuntimeRun>& run, std::function<void()> body, const char* threadName);
    void onRuntimeMessage(const std::shared_ptr<RuntimeRun>& run, const WorkerMessage& message);
    void onStartEnded(const RuntimeRun& run);
    // The teardown of dispose, once no worker thread runs.
    void endRuntime(std::function<void()> done);
    void initialize();
    void checkSupportedCpu();
    void logVersion();
    void releaseAll();
    // A start or a dispose that refuses `operation`: logs why.
    bool refuses(const char* operation) const;
    // The start's log lines and waits: the logger's and nothing when the
    // calls run on the UI thread, messages to it while the start's thread makes them.
    void note(LogLevel level, const std::string& text);
    void waitingFor(const char* what);

    struct DestroyReceiver {
        NdiLibrary* library = nullptr;
        void operator()(NDIlib_recv_instance_t receiver) const { library->recvDestroy(receiver); }
    };
    struct DestroyFinder {
        NdiLibrary* library = nullptr;
        void operator()(NDIlib_find_instance_t finder) const { library->findDestroy(finder); }
    };

    LibraryLoader m_loadLibrary;
    // Set once loaded; by the start's thread for a service started later.
    NdiLibrary* m_library = nullptr;
    // The start and the teardown run on threads of their own.
    bool m_runtimeThread = false;
    NativeHandle<NDIlib_recv_instance_t, DestroyReceiver> m_receiver;
    NativeHandle<NDIlib_find_instance_t, DestroyFinder> m_finder;
    std::unique_ptr<NDIlib_find_create_t> m_findSettings;
    std::unique_ptr<NDIlib_recv_create_v3_t> m_receiverSettings;
    std::unique_ptr<std::string> m_receiverName;
    const NDIlib_source_t* m_sourceArray = nullptr;
    std::vector<NdiSource> m_sources;
    bool m_disposed = false;
    bool m_runtimeInitialized = false;
    bool m_started = false;
    std::shared_ptr<RuntimeRun> m_runtimeRun;
    std::function<void(LogLevel, const std::string&)> m_noteSink;
    std::function<void(const char*)> m_waitSink;

    CaptureApi m_api;
    bool m_apiGiven = false;
    SlotUpdate m_slotUpdate;
    std::chrono::milliseconds m_searchTime{10'000};
    std::shared_ptr<DiscoveryRun> m_discovery;
    std::shared_ptr<VideoRun> m_video;
    // A replaced video worker's late disconnect leaves its successor's connection.
    std::shared_ptr<ReceiverLink> m_receiverLink = std::make_shared<ReceiverLink>();
    std::uint64_t m_videoRuns = 0;
    std::shared_ptr<MetadataRun> m_metadata;
    std::list<std::shared_ptr<RawRequest>> m_rawRequests;
    // Killed workers whose threads may still run; joined before the handles go.
    std::vector<Retired> m_retired;
    StopBounds m_bounds;
    std::function<void()> m_onStranded;
    std::function<void(const NdiSource&)> m_onVideoStopped;
    std::optional<NdiSource> m_stoppedSource;
    // Timers and late answers touch nothing of a destroyed service.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qrw
