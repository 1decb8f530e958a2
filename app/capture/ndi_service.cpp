#include "ndi_service.h"

#include "app_errors.h"
#include "app_logger.h"
#include "crash_reporter.h"

namespace qrw {

namespace {
constexpr const char* kEscape = "\x1b";
} // namespace

NdiService& NdiService::instance()
{
    static NdiService service(NdiLibrary::instance());
    return service;
}

NdiService::NdiService(NdiLibrary& library) : m_library(library), m_api(CaptureApi::live(library))
{
    initialize();
}

NdiService::~NdiService()
{
    *m_alive = false;
    // A service that was never disposed, or whose dispose left its handles to
    // a stranded worker, still returns them once no worker thread uses them.
    try {
        killVideoWorker();
        killMetadataWorker();
        raiseDiscoveryStop();
        if (!joinRetired()) {
            // A thread still inside the runtime keeps finder and receiver.
            (void)m_finder.release();
            (void)m_receiver.release();
            return;
        }
        releaseAll();
    } catch (...) {}
}

void NdiService::initialize()
{
    m_disposed = false;
    m_sourceArray = nullptr;
    m_sources.clear();

    (void)m_library.v5Load();
    checkSupportedCpu();
    if (!m_library.initialize()) {
        throw NdiInitializationError("Could not initialize NDI");
    }
    m_runtimeInitialized = true;
    logVersion();
    logSuccess("Library initialized", LogServices::ndi);
    try {
        createFinderAndReceiver();
    } catch (...) {
        releaseAll();
        throw;
    }
}

void NdiService::checkSupportedCpu()
{
    const bool supported = m_library.isSupportedCpu();
    logInfo(std::string("CPU is supported: ") + (supported ? "Yes" : "No"), LogServices::ndi);
    if (!supported) {
        throw NdiInitializationError("CPU not supported");
    }
}

void NdiService::logVersion()
{
    const char* version = m_library.version();
    logInfo(std::string(kEscape) + "[34;1m" + (version != nullptr ? version : "") + kEscape + "[0m", LogServices::ndi);
}

void NdiService::createFinderAndReceiver()
{
    m_findSettings = std::make_unique<NDIlib_find_create_t>();
    m_findSettings->show_local_sources = true;
    m_findSettings->p_groups = nullptr;
    m_findSettings->p_extra_ips = nullptr;
    m_finder = {m_library.findCreate2(m_findSettings.get()), DestroyFinder{&m_library}};
    if (!m_finder) {
        throw std::runtime_error("Could not create the NDI finder");
    }
    logInfo("Finder Instance Created", LogServices::ndi);

    m_receiverSettings = std::make_unique<NDIlib_recv_create_v3_t>();
    m_receiverSettings->color_format = NDIlib_recv_color_format_UYVY_BGRA;
    m_receiverSettings->allow_video_fields = false;
    m_receiverSettings->bandwidth = NDIlib_recv_bandwidth_highest;
    m_receiverName = std::make_unique<std::string>(kReceiverName);
    m_receiverSettings->p_ndi_recv_name = m_receiverName->c_str();
    m_receiverSettings->source_to_connect_to = NDIlib_source_t{nullptr, nullptr};
    m_receiver = {m_library.recvCreateV3(m_receiverSettings.get()), DestroyReceiver{&m_library}};
    if (!m_receiver) {
        throw std::runtime_error("Could not create the NDI receiver");
    }
    logInfo("Receiver Instance Created", LogServices::ndi);
}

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
    if (index >= m_sources.size()) {
        throw ArgumentError("No NDI source at index " + std::to_string(index) + " of "
                            + std::to_string(m_sources.size()));
    }
    return m_sources[index];
}

void NdiService::stopAudioCapture(std::function<void()> done)
{
    crashReporter().addBreadcrumb("Stop NDI Audio Capture", "ndi");
    if (done) {
        done();
    }
}

void NdiService::stopCapture(std::function<void()> done)
{
    struct Join {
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
    if (m_disposed) {
        if (done) {
            done();
        }
        return;
    }
    m_disposed = true;
    // A running search sees its stop flag at its next wait; the finder goes
    // only once its thread has ended.
    raiseDiscoveryStop();
    stopCapture([this, done = std::move(done)]() mutable {
        retireDiscovery();
        awaitRetired(std::chrono::steady_clock::now() + m_bounds.renderEnd, false, std::move(done));
    });
}

void NdiService::releaseAll()
{
    if (m_finder) {
        m_finder.reset();
        m_sourceArray = nullptr;
        m_sources.clear();
        logSuccess("Destroyed Finder Instance.", LogServices::ndi);
    }
    if (m_findSettings) {
        m_findSettings.reset();
        logSuccess("Released Finder Settings.", LogServices::ndi);
    }
    m_receiverSettings.reset();
    m_receiverName.reset();
    if (m_receiver) {
        m_receiver.reset();
        logSuccess("Destroyed Receiver Instance.", LogServices::ndi);
    }
    if (m_runtimeInitialized) {
        m_library.destroy();
        m_runtimeInitialized = false;
        logSuccess("Library successfully disposed.", LogServices::ndi);
    }
}

} // namespace qrw
