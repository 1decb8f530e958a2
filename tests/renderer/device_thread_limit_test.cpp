#include "device_thread_limit.h"

#include <gtest/gtest.h>

namespace qrw::renderer {
namespace {

TEST(DeviceThreadLimit, capsOnlyANarrowerAffinityTheUserLeftAlone)
{
    const struct {
        unsigned usable;
        unsigned online;
        bool setByUser;
        std::optional<unsigned> limit;
    } cases[] = {
        {8, 16, false, 8u},
        {1, 16, false, 1u},
        {16, 16, false, std::nullopt},
        // Processors going offline after the affinity was read.
        {16, 12, false, std::nullopt},
        {8, 16, true, std::nullopt},
        {0, 16, false, std::nullopt},
        {8, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceThreadLimit(c.usable, c.online, c.setByUser), c.limit)
            << c.usable << " of " << c.online << (c.setByUser ? ", set by the user" : "");
    }
}

} // namespace
} // namespace qrw::renderer
