#pragma once

#include "ndi_service.h"
#include "support/slot_host.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace qrw::test {

// Searches for the stand-in runtime's sources and answers the index of the
// one whose name contains `name` ("HOST (Bars 1080p59.94)"), or none.
inline std::optional<std::size_t> discoverSource(NdiService& service, std::string_view name,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(90))
{
    service.setSearchTime(std::chrono::milliseconds(1500));
    bool searched = false;
    service.updateSources({}, [&searched] { searched = true; });
    if (!pumpEvents([&searched] { return searched; }, limit)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < service.sources().size(); ++i) {
        if (service.sources()[i].name().find(name) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

// A service over the stand-in runtime whose video worker hands its images to
// the slots of `registry`.
inline std::unique_ptr<NdiService> serviceIntoSlots(TextureRegistry& registry)
{
    auto service = std::make_unique<NdiService>(NdiLibrary::instance());
    service->setSlotUpdate([&registry](int slot, std::uint8_t* buffer, std::int32_t w, std::int32_t h) {
        registry.updateFrame(slot, buffer, w, h);
    });
    return service;
}

// Starts the video worker on the source at `index` with the luma waveform
// alone; `frames` counts the frames it delivers.
inline void startCountingFrames(NdiService& service, std::size_t index, int& frames)
{
    VideoRenderState render;
    render.scopeTypes = {ScopeTypes::luma};
    service.startVideoWorker(
        service.sourceAt(index), [&frames](const LiveFrame&) { ++frames; }, render);
}

} // namespace qrw::test
