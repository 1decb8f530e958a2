// The fifteen C entry points. Each checks its handle through the registry and
// hands the work to the finder or receiver behind it. No exception crosses
// them: a failure inside (memory that ran out) answers as the real runtime
// does when it fails, with no frame, a null handle or false.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "fatal_error.h"
#include "finder.h"
#include "ndi_abi.h"
#include "receiver.h"
#include "runtime_registry.h"
#include "source_directory.h"

namespace {

using namespace qrw::ndi;

// Test-only switches: set to anything but "" or "0" to provoke the two
// start-up refusals of a real runtime. The application never sets them.
constexpr const char* kCpuUnsupportedVariable = "QRW_NDI_TEST_CPU_UNSUPPORTED";
constexpr const char* kRefuseInitializeVariable = "QRW_NDI_TEST_REFUSE_INITIALIZE";

// Test-only: a path; while no file stands there, NDIlib_recv_create_v3
// blocks, as a runtime that waits on its network does. The test that sets
// it makes the file to let the call return.
constexpr const char* kBlockRecvCreateVariable = "QRW_NDI_TEST_BLOCK_RECV_CREATE";
// The same for NDIlib_recv_destroy, as a runtime that waits for its
// connections to close.
constexpr const char* kBlockRecvDestroyVariable = "QRW_NDI_TEST_BLOCK_RECV_DESTROY";
constexpr auto kGatePoll = std::chrono::milliseconds(10);

void waitAtGate(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::error_code error;
    while (!std::filesystem::exists(std::filesystem::path(path), error)) {
        std::this_thread::sleep_for(kGatePoll);
    }
}

bool switchedOn(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

const SourceDirectory::Entry* lookUp(const NDIlib_source_t* source)
{
    if (source == nullptr)
        return nullptr;
    const auto& directory = SourceDirectory::instance();
    if (source->p_ndi_name != nullptr)
        return directory.findByName(source->p_ndi_name);
    if (source->p_url_address != nullptr)
        return directory.findByUrl(source->p_url_address);
    return nullptr;
}

// Runs `body`; on any exception reports it on stderr and answers `failed`.
template <typename Result, typename Body>
Result guarded(const char* function, Result failed, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", function, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s failed\n", function);
    }
    return failed;
}

template <typename Body>
void guardedCall(const char* function, Body&& body) noexcept
{
    guarded(function, 0, [&] {
        body();
        return 0;
    });
}

// What v5_load hands back; callers only test it for null.
constexpr char functionTableMarker[] = "NDI runtime v5 function table";

} // namespace

extern "C" {

const void* NDIlib_v5_load(void)
{
    return functionTableMarker;
}

bool NDIlib_is_supported_CPU(void)
{
    return !switchedOn(kCpuUnsupportedVariable);
}

bool NDIlib_initialize(void)
{
    return guarded("NDIlib_initialize", false, [] {
        if (!switchedOn(kCpuUnsupportedVariable) && !switchedOn(kRefuseInitializeVariable)) {
            SourceDirectory::instance();
            return true;
        }
        return false;
    });
}

const char* NDIlib_version(void)
{
    return "NDI generated-source runtime 5.0.0 (Quarvo)";
}

void NDIlib_destroy(void)
{
    guardedCall("NDIlib_destroy", [] { RuntimeRegistry::instance().checkNothingOutstanding("NDIlib_destroy"); });
}

NDIlib_find_instance_t NDIlib_find_create2(const NDIlib_find_create_t* p_create_settings)
{
    // Groups and extra addresses don't matter: every generated source is public.
    const bool showLocal = p_create_settings == nullptr || p_create_settings->show_local_sources;
    return guarded("NDIlib_find_create2", NDIlib_find_instance_t{nullptr}, [&] {
        return RuntimeRegistry::instance().addFinder(std::make_shared<Finder>(showLocal, Finder::Clock::now()));
    });
}

void NDIlib_find_destroy(NDIlib_find_instance_t p_instance)
{
    guardedCall("NDIlib_find_destroy",
                [&] { RuntimeRegistry::instance().removeFinder(p_instance, "NDIlib_find_destroy")->close(); });
}

bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t p_instance, uint32_t timeout_in_ms)
{
    return guarded("NDIlib_find_wait_for_sources", false, [&] {
        return RuntimeRegistry::instance()
            .finder(p_instance, "NDIlib_find_wait_for_sources")
            ->waitForSources(std::chrono::milliseconds(timeout_in_ms));
    });
}

const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t p_instance, uint32_t* p_no_sources)
{
    return guarded("NDIlib_find_get_current_sources", static_cast<const NDIlib_source_t*>(nullptr), [&] {
        return RuntimeRegistry::instance()
            .finder(p_instance, "NDIlib_find_get_current_sources")
            ->currentSources(p_no_sources);
    });
}

NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t* p_create_settings)
{
    // Frames come in their source's own FourCC whatever colour format is asked
    // for, so every FourCC path of a caller can be exercised.
    return guarded("NDIlib_recv_create_v3", NDIlib_recv_instance_t{nullptr}, [&] {
        waitAtGate(kBlockRecvCreateVariable);
        std::string name = p_create_settings != nullptr && p_create_settings->p_ndi_recv_name != nullptr
                               ? p_create_settings->p_ndi_recv_name
                               : "unnamed receiver";
        auto receiver = std::make_shared<Receiver>(std::move(name));
        if (p_create_settings != nullptr)
            receiver->connect(lookUp(&p_create_settings->source_to_connect_to));
        return RuntimeRegistry::instance().addReceiver(std::move(receiver));
    });
}

void NDIlib_recv_destroy(NDIlib_recv_instance_t p_instance)
{
    guardedCall("NDIlib_recv_destroy", [&] {
        waitAtGate(kBlockRecvDestroyVariable);
        RuntimeRegistry::instance().removeReceiver(p_instance, "NDIlib_recv_destroy")->close();
    });
}

void NDIlib_recv_connect(NDIlib_recv_instance_t p_instance, const NDIlib_source_t* p_src)
{
    guardedCall("NDIlib_recv_connect", [&] {
        RuntimeRegistry::instance().receiver(p_instance, "NDIlib_recv_connect")->connect(lookUp(p_src));
    });
}

uint32_t NDIlib_recv_capture_v3(NDIlib_recv_instance_t p_instance, NDIlib_video_frame_v2_t* p_video_data,
                                NDIlib_audio_frame_v3_t* /*p_audio_data: never sent*/,
                                NDIlib_metadata_frame_t* p_metadata, uint32_t timeout_in_ms)
{
    constexpr auto failed = static_cast<uint32_t>(NDIlib_frame_type_error);
    const uint32_t type = guarded("NDIlib_recv_capture_v3", failed, [&] {
        return RuntimeRegistry::instance()
            .receiver(p_instance, "NDIlib_recv_capture_v3")
            ->capture(p_instance, p_video_data, p_metadata, std::chrono::milliseconds(timeout_in_ms));
    });
    if (type != failed)
        return type;
    // A frame half filled in before the failure is no frame.
    if (p_video_data != nullptr)
        *p_video_data = NDIlib_video_frame_v2_t{};
    if (p_metadata != nullptr)
        *p_metadata = NDIlib_metadata_frame_t{};
    return NDIlib_frame_type_none;
}

void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data)
{
    constexpr const char* function = "NDIlib_recv_free_video_v2";
    if (p_video_data == nullptr)
        fatalError(function, "null frame");
    guardedCall(function, [&] {
        RuntimeRegistry::instance().releaseFrame(FrameKind::video, p_instance, p_video_data->p_data, function);
    });
}

void NDIlib_recv_free_metadata(NDIlib_recv_instance_t p_instance, const NDIlib_metadata_frame_t* p_metadata)
{
    constexpr const char* function = "NDIlib_recv_free_metadata";
    if (p_metadata == nullptr)
        fatalError(function, "null frame");
    guardedCall(function, [&] {
        RuntimeRegistry::instance().releaseFrame(FrameKind::metadata, p_instance, p_metadata->p_data, function);
    });
}

} // extern "C"
