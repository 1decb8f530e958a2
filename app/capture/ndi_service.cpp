/*
 * Brings the NDI runtime up and takes it down, on the caller's thread or on a thread of its own. A
 * threaded start runs initialize() there and sends log lines and waits back through a port;
 * onRuntimeMessage() receives them, joins the thread at its exit notice and hands over to
 * onStartEnded(). For dispose() the capture workers stop first, their threads are waited for, and
 * then endRuntime() releases the handles. m_runtimeRun marks a start or teardown in progress;
 * until its thread is joined, the library pointer and the handles are that thread's to write.
 */
#include "ndi_service.h"

#include "app_errors.h"
#include "app_logger.h"
#include "crash_reporter.h"
#include "receive_port.h"
#include "worker_run.h"

#include <cstdlib>
#include <thread>
#include <utility>

namespace qrw {

namespace {
constexpr const char* kEscape = "\x1b";

// What the start's thread tells the UI thread: a log line, or the call it is about to make.
struct StartNote {
    LogLevel level;
    std::string text;
};
struct StartWait {
    std::string what;
};
} // namespace

struct NdiService::RuntimeRun : WorkerRun {
    bool teardown = false;
    StartWaiting waiting;
    StartDone done;
    std::optional<std::string> error;
    // The teardown's, or a dispose asked for while the start ran: its `done`.
    std::optional<std::function<void()>> disposeDone;
};

namespace {
NdiService* g_instance = nullptr;
} // namespace

NdiService& NdiService::instance()
{
    // Made first, the logger outlives the service, whose teardown logs.
    (void)AppLogger::instance();
    // It goes at the process's end once its start has ended (see
    // onStartMessage): after the statics the runtime made during the start
    // would be too late.
    static NdiService* service = g_instance =
        new NdiService([]() -> NdiLibrary& { return NdiLibrary::instance(); }, startLater);
    return *service;
}

// A failed initialize() leaves by its exception, so m_started turns true only for a runtime that
// is up. The destructor does not run for a half-built object, which is why initialize() itself
// releases what it made when the finder or receiver cannot be created.
NdiService::NdiService(NdiLibrary& library) : m_library(&library), m_api(CaptureApi::live(library))
{
    initialize();
    m_started = true;
}

// Wrapping the library in a loader leaves m_library null until the start. The lambda holds a
// reference, so the library has to outlive the service.
NdiService::NdiService(NdiLibrary& library, StartLater)
    : NdiService([&library]() -> NdiLibrary& { return library; }, startLater)
{}

NdiService::NdiService(LibraryLoader load, StartLater) : m_loadLibrary(std::move(load)), m_runtimeThread(true) {}

bool NdiService::isStarting() const
{
    return m_runtimeRun != nullptr && !m_runtimeRun->teardown;
}

NdiService::~NdiService()
{
    *m_alive = false;
    // A service that was never disposed, or whose dispose left its handles to
    // a stranded worker, still returns them once no worker thread uses them.
    try {
        if (m_runtimeRun) {
            // The start's or the teardown's thread writes the handles until it ends.
            m_runtimeRun->port->close();
            const auto deadline = std::chrono::steady_clock::now() + kJoinTimeout;
            while (!m_runtimeRun->worker->hasEnded() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The thread outlasted its two seconds. With release() instead of reset() the worker
            // is not joined, and finder and receiver are not destroyed under the running thread;
            // they stay allocated for the rest of the process.
            if (!m_runtimeRun->worker->hasEnded()) {
                (void)m_runtimeRun->worker.release();
                (void)m_finder.release();
                (void)m_receiver.release();
                return;
            }
            m_runtimeRun->worker->join();
            m_noteSink = {};
            m_waitSink = {};
        }
        killVideoWorker();
        killMetadataWorker();
        raiseDiscoveryStop();
        if (!joinRetired()) {
            // A thread still inside the runtime keeps finder and receiver.
            (void)m_finder.release();
            (void)m_receiver.release();
            return;
        }
        m_sourceArray = nullptr;
        m_sources.clear();
        releaseAll();
    } catch (...) {}
}

void NdiService::start(StartWaiting waiting, StartDone done)
{
    if (m_started || m_runtimeRun || m_disposed) {
        done(std::string(m_disposed ? "the NDI service is disposed" : "the NDI service was started before"));
        return;
    }
    auto run = std::make_shared<RuntimeRun>();
    run->waiting = std::move(waiting);
    run->done = std::move(done);
    runOnRuntimeThread(
        run, [this] { initialize(); }, "qrw-ndi-start");
}

void NdiService::runOnRuntimeThread(const std::shared_ptr<RuntimeRun>& run, std::function<void()> body,
                                    const char* threadName)
{
    // Port, sinks and m_runtimeRun are in place before the thread starts, because its body reads
    // the sinks through note() and waitingFor(). The handler holds the run weakly: the run owns
    // the port, so a strong pointer would keep both alive for good.
    run->port =
        std::make_unique<ReceivePort>([this, weakRun = std::weak_ptr<RuntimeRun>(run)](const WorkerMessage& message) {
            if (const auto alive = weakRun.lock()) {
                onRuntimeMessage(alive, message);
            }
        });
    // The thread reaches the UI thread only through the port, until its exit notice.
    const SendPort toUi = run->port->sendPort();
    m_noteSink = [toUi](LogLevel level, const std::string& text) {
        toUi.send(WorkerMessage::object(StartNote{level, text}));
    };
    m_waitSink = [toUi](const char* what) { toUi.send(WorkerMessage::object(StartWait{what})); };
    m_runtimeRun = run;
    run->start([body = std::move(body)](WorkerContext&) { body(); }, threadName);
}

void NdiService::onRuntimeMessage(const std::shared_ptr<RuntimeRun>& run, const WorkerMessage& message)
{
    if (const StartNote* line = message.objectOf<StartNote>()) {
        logMessage(line->text, LogServices::ndi, nullptr, line->level);
        return;
    }
    if (const StartWait* wait = message.objectOf<StartWait>()) {
        if (run->waiting) {
            run->waiting(wait->what);
        }
        return;
    }
    // A body that threw is reported as a list whose first entry is the error text. It is only
    // stored here; the outcome is settled at the exit notice.
    if (message.is(MessageKind::list)) {
        const WorkerMessage::List& parts = message.asList();
        if (!parts.empty() && parts[0].is(MessageKind::text)) {
            run->error = parts[0].asText();
        }
        return;
    }
    if (!message.isText("onExit")) {
        return;
    }
    // The join comes before the rest because until then the thread may still read the sinks or
    // write m_library and the handles. m_runtimeRun is cleared before the callbacks, so
    // onStartEnded() can put a teardown run in its place.
    run->port->close();
    run->worker->join();
    m_noteSink = {};
    m_waitSink = {};
    m_runtimeRun.reset();
    if (run->teardown) {
        if (run->error) {
            logError("Disposing NDI failed: " + *run->error, LogServices::ndi);
        }
        if (run->disposeDone && *run->disposeDone) {
            (*run->disposeDone)();
        }
        return;
    }
    onStartEnded(*run);
}

void NdiService::onStartEnded(const RuntimeRun& run)
{
    m_started = !run.error;
    // m_library was written by the start's thread, which is joined by now. A CaptureApi set
    // earlier through setCaptureApi() is kept.
    if (m_started && !m_apiGiven) {
        m_api = CaptureApi::live(*m_library);
    }
    if (this == g_instance) {
        // Registered after the runtime's own statics were made, so it runs
        // before they are destroyed.
        std::atexit([] { delete std::exchange(g_instance, nullptr); });
    }
    // The optional tells a dispose without a callback, which is an engaged but empty function,
    // from no dispose at all. The teardown also runs after a failed start, where releaseAll()
    // skips what is not there.
    if (run.disposeDone) {
        // Nothing ran on the runtime yet but the start.
        endRuntime(*run.disposeDone);
    }
    if (run.done) {
        run.done(run.error);
    }
}

void NdiService::endRuntime(std::function<void()> done)
{
    // The finder's array goes with it.
    m_sourceArray = nullptr;
    m_sources.clear();
    // A service built with the library alone ends the runtime right here, so `done` is called
    // before this returns. Otherwise `done` waits in the teardown's run until onRuntimeMessage()
    // has joined the thread.
    if (!m_runtimeThread) {
        releaseAll();
        if (done) {
            done();
        }
        return;
    }
    auto run = std::make_shared<RuntimeRun>();
    run->teardown = true;
    run->disposeDone = std::move(done);
    runOnRuntimeThread(
        run, [this] { releaseAll(); }, "qrw-ndi-end");
}

void NdiService::note(LogLevel level, const std::string& text)
{
    // The sinks are set only while a start or teardown runs on its own thread, so initialize() and
    // releaseAll() need not know which thread they are on.
    if (m_noteSink) {
        m_noteSink(level, text);
    } else {
        logMessage(text, LogServices::ndi, nullptr, level);
    }
}

void NdiService::waitingFor(const char* what)
{
    if (m_waitSink) {
        m_waitSink(what);
    }
}

bool NdiService::refuses(const char* operation) const
{
    // Dispose runs only at shutdown: a call after it (a source switch the
    // closing window cut short) is expected and no error.
    if (m_disposed) {
        logInfo(std::string("NDI Service is already disposed! [") + operation + "]", LogServices::ndi);
        return true;
    }
    // Tested after m_disposed because dispose() does not clear m_started: a service that ran and
    // was disposed would pass this test alone.
    if (!m_started) {
        logInfo(std::string("NDI Service has not started! [") + operation + "]", LogServices::ndi);
        return true;
    }
    return false;
}

void NdiService::initialize()
{
    m_disposed = false;
    m_sourceArray = nullptr;
    m_sources.clear();

    waitingFor("loading the runtime");
    if (m_library == nullptr) {
        m_library = &m_loadLibrary();
    }
    (void)m_library->v5Load();
    checkSupportedCpu();
    waitingFor("initializing the runtime");
    // A refusal throws before m_runtimeInitialized is set, so a later releaseAll() does not call
    // destroy() for an initialisation that failed.
    if (!m_library->initialize()) {
        throw NdiInitializationError("Could not initialize NDI");
    }
    m_runtimeInitialized = true;
    logVersion();
    note(LogLevel::success, "Library initialized");
    try {
        createFinderAndReceiver();
    } catch (...) {
        // The finder may exist without the receiver. releaseAll() takes back what was made and
        // ends the runtime, then the original error goes on to the caller.
        releaseAll();
        throw;
    }
}

void NdiService::checkSupportedCpu()
{
    waitingFor("checking the processor");
    const bool supported = m_library->isSupportedCpu();
    note(LogLevel::info, std::string("CPU is supported: ") + (supported ? "Yes" : "No"));
    if (!supported) {
        throw NdiInitializationError("CPU not supported");
    }
}

void NdiService::logVersion()
{
    waitingFor("reading the runtime's version");
    const char* version = m_library->version();
    // The codes around the text are ANSI terminal sequences for bold blue and reset. A null
    // version is logged as empty text, since appending a null pointer to a std::string is
    // undefined.
    note(LogLevel::info, std::string(kEscape) + "[34;1m" + (version != nullptr ? version : "") + kEscape + "[0m");
}

void NdiService::createFinderAndReceiver()
{
    m_findSettings = std::make_unique<NDIlib_find_create_t>();
    m_findSettings->show_local_sources = true;
    m_findSettings->p_groups = nullptr;
    m_findSettings->p_extra_ips = nullptr;
    waitingFor("creating the finder");
    m_finder = {m_library->findCreate2(m_findSettings.get()), DestroyFinder{m_library}};
    if (!m_finder) {
        throw std::runtime_error("Could not create the NDI finder");
    }
    note(LogLevel::info, "Finder Instance Created");

    m_receiverSettings = std::make_unique<NDIlib_recv_create_v3_t>();
    m_receiverSettings->color_format = NDIlib_recv_color_format_UYVY_BGRA;
    m_receiverSettings->allow_video_fields = false;
    m_receiverSettings->bandwidth = NDIlib_recv_bandwidth_highest;
    // The settings hold a bare pointer to these characters, so the string is a member too, and
    // releaseAll() drops the settings before the name.
    m_receiverName = std::make_unique<std::string>(kReceiverName);
    m_receiverSettings->p_ndi_recv_name = m_receiverName->c_str();
    // The receiver is created unconnected; the source to receive from reaches the video worker
    // later, in its start data.
    m_receiverSettings->source_to_connect_to = NDIlib_source_t{nullptr, nullptr};
    waitingFor("creating the receiver");
    m_receiver = {m_library->recvCreateV3(m_receiverSettings.get()), DestroyReceiver{m_library}};
    if (!m_receiver) {
        throw std::runtime_error("Could not create the NDI receiver");
    }
    note(LogLevel::info, "Receiver Instance Created");
}

// The copies are built in a local vector and moved in last, so an exception while copying leaves
// the previous array and list as they were. A null array empties the list whatever `count` says.
void NdiService::replaceSources(const NDIlib_source_t* array, std::uint32_t count)
{
    std::vector<NdiSource> sources;
    if (array != nullptr) {
        sources.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            sources.push_back(NdiSource::fromNative(array + i));
        }
    }
    m_sourceArray = array;
    m_sources = std::move(sources);
}

NdiSource NdiService::sourceAt(std::size_t index) const
{
    // With three sources index 2 is the last valid one, and index 3 throws "No NDI source at index
    // 3 of 3". An empty list refuses index 0 as well.
    if (index >= m_sources.size()) {
        throw ArgumentError("No NDI source at index " + std::to_string(index) + " of "
                            + std::to_string(m_sources.size()));
    }
    return m_sources[index];
}

void NdiService::stopAudioCapture(std::function<void()> done)
{
    // There is no audio worker to wait for, so this completes at once and counts as one of the
    // three parts of stopCapture().
    crashReporter().addBreadcrumb("Stop NDI Audio Capture", "ndi");
    if (done) {
        done();
    }
}

void NdiService::stopCapture(std::function<void()> done)
{
    struct Join {
        // Set to three before the first stop is asked for, so parts that finish at once cannot
        // complete the join early. With only video running, audio and metadata bring it from 3 to
        // 1 and the video worker's end to 0. With no worker running, `done` is called before
        // stopCapture() returns.
        int remaining = 3;
        std::function<void()> done;
    };
    auto join = std::make_shared<Join>();
    join->done = std::move(done);
    const auto stopped = [join] {
        if (--join->remaining == 0 && join->done) {
            std::exchange(join->done, {})();
        }
    };
    stopVideoWorker(stopped);
    stopAudioCapture(stopped);
    stopMetadataWorker(stopped);
}

void NdiService::dispose(std::function<void()> done)
{
    // A repeated call is answered at once, even while the first is still waiting for workers or
    // tearing down; its `done` does not mean that the runtime is gone.
    if (m_disposed) {
        if (done) {
            done();
        }
        return;
    }
    m_disposed = true;
    // The start's thread is still making the handles, so nothing can be released yet. The callback
    // is parked in the run, and onStartEnded() begins the teardown.
    if (m_runtimeRun) {
        m_runtimeRun->disposeDone = std::move(done);
        return;
    }
    // A running search sees its stop flag at its next wait; the finder goes
    // only once its thread has ended.
    raiseDiscoveryStop();
    stopCapture([this, done = std::move(done)]() mutable {
        retireDiscovery();
        awaitRetired(std::chrono::steady_clock::now() + m_bounds.renderEnd, false, std::move(done));
    });
}

// Each release is guarded by what exists, so this can follow a half-finished creation, and a
// second call has no effect. The runtime's destroy() comes last, after the finder and receiver
// that were made from it.
void NdiService::releaseAll()
{
    if (m_finder) {
        m_finder.reset();
        note(LogLevel::success, "Destroyed Finder Instance.");
    }
    if (m_findSettings) {
        m_findSettings.reset();
        note(LogLevel::success, "Released Finder Settings.");
    }
    m_receiverSettings.reset();
    m_receiverName.reset();
    if (m_receiver) {
        m_receiver.reset();
        note(LogLevel::success, "Destroyed Receiver Instance.");
    }
    if (m_runtimeInitialized) {
        m_library->destroy();
        m_runtimeInitialized = false;
        note(LogLevel::success, "Library successfully disposed.");
    }
}

} // namespace qrw
