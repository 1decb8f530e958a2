#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "finder.h"
#include "receiver.h"

namespace qrw::ndi {

enum class FrameKind { video, metadata };

// Every live handle and every frame handed out, so that a dead handle, a
// double free or a leak at shutdown is caught and named. Handles are tokens
// that are never reused, so a stale one can't alias a new object.
class RuntimeRegistry {
public:
    static RuntimeRegistry& instance();

    void* addFinder(std::shared_ptr<Finder> finder);
    std::shared_ptr<Finder> finder(void* handle, const char* function);
    std::shared_ptr<Finder> removeFinder(void* handle, const char* function);

    void* addReceiver(std::shared_ptr<Receiver> receiver);
    std::shared_ptr<Receiver> receiver(void* handle, const char* function);
    std::shared_ptr<Receiver> removeReceiver(void* handle, const char* function);

    // Takes the frame's bytes (`byteCount` of them); they live until
    // releaseFrame, which hands a video frame's back to its receiver.
    void addFrame(FrameKind kind, void* receiverHandle, std::unique_ptr<std::uint8_t[]> bytes,
                  std::size_t byteCount = 0);
    void releaseFrame(FrameKind kind, void* receiverHandle, const void* data, const char* function);

    // Aborts naming every finder, receiver and frame still alive.
    void checkNothingOutstanding(const char* function);

private:
    RuntimeRegistry() = default;

    struct Frame {
        FrameKind kind;
        void* receiverHandle;
        std::string receiverName;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t byteCount;
    };

    template <typename T>
    using Live = std::map<void*, std::shared_ptr<T>>;

    void* nextHandle();
    [[noreturn]] void deadHandle(void* handle, const char* kind, const char* function);

    // What finders and receivers share; `kind` names the handle when it is
    // dead.
    template <typename T>
    void* addLive(Live<T>& live, std::shared_ptr<T> object);
    template <typename T>
    std::shared_ptr<T> findLive(Live<T>& live, void* handle, const char* kind, const char* function);
    template <typename T>
    std::shared_ptr<T> removeLive(Live<T>& live, void* handle, const char* kind, const char* function);

    std::mutex m_mutex;
    std::uint64_t m_handlesIssued = 0;
    Live<Finder> m_finders;
    Live<Receiver> m_receivers;
    std::map<const void*, Frame> m_frames;
};

} // namespace qrw::ndi
