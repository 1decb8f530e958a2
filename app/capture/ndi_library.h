#pragma once

#include "lazy_symbol.h"

#include <ndi_abi.h>

#include <cstdint>
#include <string>

namespace qrw {

// The application's binding of the NDI runtime: the fifteen functions it
// calls, each resolved by name on its first call. Calls that take a finder or receiver refuse
// a null handle with ArgumentError instead of passing it to the runtime.
// The capture call answers the raw frame type; callers decode it.
// Called from the service's start and teardown threads and the capture workers.
class NdiLibrary {
public:
#if defined(_WIN32)
    static constexpr const char* kPath = "bin/Processing.NDI.Lib.x64.dll";
#else
    static constexpr const char* kPath = "bin/libndi.so.5";
#endif

    static NdiLibrary& instance();

    // Raises when the file cannot be loaded.
    explicit NdiLibrary(std::string path);
    NdiLibrary(const NdiLibrary&) = delete;
    NdiLibrary& operator=(const NdiLibrary&) = delete;

    const void* v5Load();
    bool isSupportedCpu();
    bool initialize();
    const char* version();
    void destroy();

    NDIlib_find_instance_t findCreate2(const NDIlib_find_create_t* settings);
    void findDestroy(NDIlib_find_instance_t finder);
    bool findWaitForSources(NDIlib_find_instance_t finder, std::uint32_t timeoutMs);
    const NDIlib_source_t* findGetCurrentSources(NDIlib_find_instance_t finder, std::uint32_t* count);

    NDIlib_recv_instance_t recvCreateV3(const NDIlib_recv_create_v3_t* settings);
    void recvDestroy(NDIlib_recv_instance_t receiver);
    // A null source disconnects.
    void recvConnect(NDIlib_recv_instance_t receiver, const NDIlib_source_t* source);
    std::uint32_t recvCaptureV3(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* video,
                                NDIlib_metadata_frame_t* metadata, std::uint32_t timeoutMs);
    void recvFreeVideoV2(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t* video);
    void recvFreeMetadata(NDIlib_recv_instance_t receiver, const NDIlib_metadata_frame_t* metadata);

private:
    SharedLibrary m_library;

    LazySymbol<decltype(&NDIlib_v5_load)> m_v5Load{"NDIlib_v5_load"};
    LazySymbol<decltype(&NDIlib_is_supported_CPU)> m_isSupportedCpu{"NDIlib_is_supported_CPU"};
    LazySymbol<decltype(&NDIlib_initialize)> m_initialize{"NDIlib_initialize"};
    LazySymbol<decltype(&NDIlib_version)> m_version{"NDIlib_version"};
    LazySymbol<decltype(&NDIlib_destroy)> m_destroy{"NDIlib_destroy"};
    LazySymbol<decltype(&NDIlib_find_create2)> m_findCreate2{"NDIlib_find_create2"};
    LazySymbol<decltype(&NDIlib_find_destroy)> m_findDestroy{"NDIlib_find_destroy"};
    LazySymbol<decltype(&NDIlib_find_wait_for_sources)> m_findWaitForSources{"NDIlib_find_wait_for_sources"};
    LazySymbol<decltype(&NDIlib_find_get_current_sources)> m_findGetCurrentSources{"NDIlib_find_get_current_sources"};
    LazySymbol<decltype(&NDIlib_recv_create_v3)> m_recvCreateV3{"NDIlib_recv_create_v3"};
    LazySymbol<decltype(&NDIlib_recv_destroy)> m_recvDestroy{"NDIlib_recv_destroy"};
    LazySymbol<decltype(&NDIlib_recv_connect)> m_recvConnect{"NDIlib_recv_connect"};
    LazySymbol<decltype(&NDIlib_recv_capture_v3)> m_recvCaptureV3{"NDIlib_recv_capture_v3"};
    LazySymbol<decltype(&NDIlib_recv_free_video_v2)> m_recvFreeVideoV2{"NDIlib_recv_free_video_v2"};
    LazySymbol<decltype(&NDIlib_recv_free_metadata)> m_recvFreeMetadata{"NDIlib_recv_free_metadata"};
};

} // namespace qrw
