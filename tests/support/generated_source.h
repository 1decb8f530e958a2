#pragma once

#include "ndi_service.h"
#include "support/slot_host.h"

#include <chrono>
#include <cstddef>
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

} // namespace qrw::test
