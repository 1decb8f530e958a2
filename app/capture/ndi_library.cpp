/*
 * Forwards each call to the NDI runtime's export. A method gets the address from its LazySymbol,
 * which looks it up in m_library on first use, and calls it; those taking a finder or receiver run
 * requireHandle() first. No handles are tracked here, so their lifetime and the order of calls are
 * up to the callers.
 */
#include "ndi_library.h"

#include "app_errors.h"

#include <utility>

namespace qrw {

namespace {

// Builds messages such as "Null NDI finder handle passed to NDIlib_find_destroy". Only null is
// detected, so a handle must not be used once destroyed.
void requireHandle(const void* handle, const char* kind, const char* function)
{
    if (handle == nullptr) {
        throw ArgumentError(std::string("Null NDI ") + kind + " handle passed to " + function);
    }
}

} // namespace

NdiLibrary& NdiLibrary::instance()
{
    // Loaded on the first call, with concurrent first callers waiting. If loading throws, the next
    // call tries again.
    static NdiLibrary library(kPath);
    return library;
}

// The path is UTF-8; the library stays mapped until the process ends, so
// nothing it handed out (texts, callbacks, driver state) outlives its code.
NdiLibrary::NdiLibrary(std::string path)
    : m_library(std::filesystem::path(std::u8string(path.begin(), path.end())), SharedLibrary::Lifetime::wholeProcess)
{}

const void* NdiLibrary::v5Load()
{
    return m_v5Load.get(m_library)();
}

bool NdiLibrary::isSupportedCpu()
{
    return m_isSupportedCpu.get(m_library)();
}

bool NdiLibrary::initialize()
{
    return m_initialize.get(m_library)();
}

const char* NdiLibrary::version()
{
    return m_version.get(m_library)();
}

void NdiLibrary::destroy()
{
    m_destroy.get(m_library)();
}

// A null result is passed on unchanged; using it as a finder later throws in requireHandle().
NDIlib_find_instance_t NdiLibrary::findCreate2(const NDIlib_find_create_t* settings)
{
    return m_findCreate2.get(m_library)(settings);
}

void NdiLibrary::findDestroy(NDIlib_find_instance_t finder)
{
    // name() needs no lookup, so a null handle is refused before the export is resolved.
    requireHandle(finder, "finder", m_findDestroy.name());
    m_findDestroy.get(m_library)(finder);
}

bool NdiLibrary::findWaitForSources(NDIlib_find_instance_t finder, std::uint32_t timeoutMs)
{
    requireHandle(finder, "finder", m_findWaitForSources.name());
    return m_findWaitForSources.get(m_library)(finder, timeoutMs);
}

// The returned array belongs to the finder and is valid only until the next such call on it or its
// destruction.
const NDIlib_source_t* NdiLibrary::findGetCurrentSources(NDIlib_find_instance_t finder, std::uint32_t* count)
{
    requireHandle(finder, "finder", m_findGetCurrentSources.name());
    return m_findGetCurrentSources.get(m_library)(finder, count);
}

NDIlib_recv_instance_t NdiLibrary::recvCreateV3(const NDIlib_recv_create_v3_t* settings)
{
    return m_recvCreateV3.get(m_library)(settings);
}

void NdiLibrary::recvDestroy(NDIlib_recv_instance_t receiver)
{
    requireHandle(receiver, "receiver", m_recvDestroy.name());
    m_recvDestroy.get(m_library)(receiver);
}

void NdiLibrary::recvConnect(NDIlib_recv_instance_t receiver, const NDIlib_source_t* source)
{
    requireHandle(receiver, "receiver", m_recvConnect.name());
    m_recvConnect.get(m_library)(receiver, source);
}

// The null argument is the audio frame, which is not captured. A received video or metadata frame
// must go back through the matching free call with the same receiver.
std::uint32_t NdiLibrary::recvCaptureV3(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* video,
                                        NDIlib_metadata_frame_t* metadata, std::uint32_t timeoutMs)
{
    requireHandle(receiver, "receiver", m_recvCaptureV3.name());
    return m_recvCaptureV3.get(m_library)(receiver, video, nullptr, metadata, timeoutMs);
}

void NdiLibrary::recvFreeVideoV2(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t* video)
{
    requireHandle(receiver, "receiver", m_recvFreeVideoV2.name());
    m_recvFreeVideoV2.get(m_library)(receiver, video);
}

void NdiLibrary::recvFreeMetadata(NDIlib_recv_instance_t receiver, const NDIlib_metadata_frame_t* metadata)
{
    requireHandle(receiver, "receiver", m_recvFreeMetadata.name());
    m_recvFreeMetadata.get(m_library)(receiver, metadata);
}

} // namespace qrw
