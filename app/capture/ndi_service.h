#pragma once

#include "ndi_library.h"
#include "ndi_source.h"

#include <ndi_abi.h>

#include <functional>
#include <memory>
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
// shutdown. Construction is the initialisation: it completes or raises.
// UI thread only; the workers get the finder and receiver as plain handles.
class NdiService {
public:
    static constexpr const char* kReceiverName = "Quarvo NDI Receiver";

    // Created on first use with NdiLibrary::instance().
    static NdiService& instance();

    explicit NdiService(NdiLibrary& library);
    ~NdiService();
    NdiService(const NdiService&) = delete;
    NdiService& operator=(const NdiService&) = delete;

    // Fills the settings blocks and creates finder and receiver. A runtime
    // that answers a null handle raises std::runtime_error.
    void createFinderAndReceiver();

    // Takes the finder's current array: every entry is copied into an
    // NdiSource at once, so the array is not read again afterwards.
    void replaceSources(const NDIlib_source_t* array, std::uint32_t count);
    // The source at position `index` of the last list; ArgumentError when out of range.
    NdiSource sourceAt(std::size_t index) const;
    const std::vector<NdiSource>& sources() const { return m_sources; }

    // Completes once every worker has stopped.
    void stopCapture(std::function<void()> done);
    void stopAudioCapture(std::function<void()> done);

    // Stops the workers, then destroys finder, receiver and the runtime; calls
    // `done` at the end. Runs once; later calls only call `done`.
    void dispose(std::function<void()> done = {});
    bool disposed() const { return m_disposed; }

    NDIlib_recv_instance_t receiver() const { return m_receiver; }
    NDIlib_find_instance_t finder() const { return m_finder; }
    const NDIlib_find_create_t* findSettings() const { return m_findSettings.get(); }
    const NDIlib_recv_create_v3_t* receiverSettings() const { return m_receiverSettings.get(); }
    const NDIlib_source_t* sourceArray() const { return m_sourceArray; }
    NdiLibrary& library() { return m_library; }

private:
    void initialize();
    void checkSupportedCpu();
    void logVersion();
    void releaseAll();

    NdiLibrary& m_library;
    NDIlib_recv_instance_t m_receiver = nullptr;
    NDIlib_find_instance_t m_finder = nullptr;
    std::unique_ptr<NDIlib_find_create_t> m_findSettings;
    std::unique_ptr<NDIlib_recv_create_v3_t> m_receiverSettings;
    std::unique_ptr<std::string> m_receiverName;
    const NDIlib_source_t* m_sourceArray = nullptr;
    std::vector<NdiSource> m_sources;
    bool m_disposed = false;
    bool m_runtimeInitialized = false;
};

} // namespace qrw
