#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "luma_coefficients.h"
#include "ndi_abi.h"

namespace qrw::ndi {

// One generated source: what it is called, where it claims to live and what
// it sends. The catalogue is fixed so tests and benchmarks can name sources.
struct SourceProfile {
    std::string_view name;    // the part in brackets of "MACHINE (name)"
    std::string_view machine; // empty: this machine, a local source
    std::string_view address; // IP part of the URL
    int port;
    NDIlib_FourCC_video_type_e fourCC;
    int width;
    int height;
    int frameRateN;
    int frameRateD;
    float pictureAspectRatio;
    LumaCoefficients coefficients; // Y'CbCr formats only
    bool sendsVideo;
    int wave; // 0: announced at once, 1: announced later

    bool isLocal() const { return machine.empty(); }
};

// Seconds after a finder's creation at which the later wave appears.
inline constexpr double kSecondWaveDelaySeconds = 2.0;
// Metadata frames per second of every source.
inline constexpr int kMetadataFramesPerSecond = 1;

std::span<const SourceProfile> sourceCatalogue();

// The catalogue entry with that short name, or null.
const SourceProfile* findSourceProfile(std::string_view name);

// Bytes of one tightly packed frame and of one row of its first plane.
std::size_t frameBytes(const SourceProfile& profile);
int lineStrideBytes(const SourceProfile& profile);

} // namespace qrw::ndi
