#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ndi_abi.h"
#include "source_directory.h"

namespace qrw::ndi {

// One receiving handle. A connection plays its source from the moment of
// connecting: video frame n is due n frame periods later and metadata once a
// second; a caller that falls behind gets the newest due frame, as from a
// live source. One video caller and one metadata caller may capture at once;
// each connection change is reported once to each kind of caller as a status
// change. A mutex guards the state; frames are drawn outside it.
class Receiver {
public:
    using Clock = std::chrono::steady_clock;

    explicit Receiver(std::string name);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    const std::string& name() const { return m_name; }

    // Null, or a name no source has, leaves the receiver unconnected.
    void connect(const SourceDirectory::Entry* entry);

    NDIlib_frame_type_e capture(void* handle, NDIlib_video_frame_v2_t* video, NDIlib_metadata_frame_t* metadata,
                                std::chrono::milliseconds timeout);

    // Wakes captures for good; the handle is gone.
    void close();

    // Takes back the memory of a video frame of `bytes` that was freed, for
    // the next frame of that size: a frame-sized block fresh from the system
    // each frame would fault its pages in on the capturing thread and unmap
    // them again while the renderer's threads run. One is kept.
    void keepVideoBytes(std::unique_ptr<std::uint8_t[]> memory, std::size_t bytes);

private:
    struct Connection {
        const SourceDirectory::Entry* entry = nullptr;
        Clock::time_point start;
        std::int64_t timecodeBase = 0; // 100 ns units since the Unix epoch
    };

    void deliverVideo(void* handle, const Connection& c, std::uint64_t frame, NDIlib_video_frame_v2_t* video);
    std::unique_ptr<std::uint8_t[]> takeVideoBytes(std::size_t bytes);
    void deliverMetadata(void* handle, const Connection& c, std::uint64_t second,
                         NDIlib_metadata_frame_t* metadata) const;

    const std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closed = false;
    Connection m_connection;
    std::uint64_t m_connectionChanges = 0;
    std::uint64_t m_videoToldChanges = 0;
    std::uint64_t m_metadataToldChanges = 0;
    std::uint64_t m_nextVideoFrame = 0;
    std::uint64_t m_nextMetadataSecond = 0;

    std::mutex m_spareMutex; // apart: frames are freed on any thread, outside m_mutex
    std::unique_ptr<std::uint8_t[]> m_spareVideo;
    std::size_t m_spareVideoBytes = 0;
};

} // namespace qrw::ndi
