#include <gtest/gtest.h>

#include <vector>

#include "qrw_host/texture_image_pool.h"

namespace qrw::host {
namespace {

std::unique_ptr<TextureImage> filled(TextureImagePool& pool, std::size_t count)
{
    auto image = pool.take(count);
    const std::vector<std::uint8_t> rgba(count * 4, 255);
    image->assignRgba(rgba.data(), count, 1);
    return image;
}

using Counts = std::vector<std::size_t>;

TEST(TextureImagePool, ReusesStoresOfTheSizeInUseAndKeepsAFew)
{
    TextureImagePool pool;
    auto first = filled(pool, 16);
    const TextureImage* store = first.get();
    pool.give(std::move(first));
    EXPECT_EQ(pool.spareCounts(), Counts{16});
    auto again = filled(pool, 16);
    EXPECT_EQ(again.get(), store) << "a spare of the size in use was not reused";
    EXPECT_TRUE(pool.spareCounts().empty());

    // A copy: the assertions bind references, and a DLL's class exports no static constant.
    constexpr std::size_t kMaxSpare = TextureImagePool::kMaxSpare;
    std::vector<std::unique_ptr<TextureImage>> held;
    for (std::size_t i = 0; i < kMaxSpare + 2; ++i)
        held.push_back(filled(pool, 16));
    for (auto& image : held)
        pool.give(std::move(image));
    EXPECT_EQ(pool.spareCounts(), Counts(kMaxSpare, 16));
    pool.give(nullptr);
    EXPECT_EQ(pool.spareCounts().size(), kMaxSpare);
}

// A source switches from one frame size to another and back: no store of the
// size before stays, also one that a reader gives back after the switch.
TEST(TextureImagePool, KeepsNoStoreOfASizeNoLongerInUse)
{
    TextureImagePool pool;
    auto small = filled(pool, 16);
    auto lateSmall = filled(pool, 16);
    pool.give(std::move(small));
    ASSERT_EQ(pool.spareCounts(), Counts{16});

    auto large = filled(pool, 64);
    EXPECT_TRUE(pool.spareCounts().empty()) << "the spares of the size before survived the switch";
    pool.give(std::move(lateSmall));
    EXPECT_TRUE(pool.spareCounts().empty()) << "kept a store of the size before that came back late";
    auto nextLarge = filled(pool, 64);
    pool.give(std::move(large));
    pool.give(std::move(nextLarge));
    EXPECT_EQ(pool.spareCounts(), (Counts{64, 64}));

    auto back = filled(pool, 16);
    EXPECT_TRUE(pool.spareCounts().empty());
    pool.give(std::move(back));
    EXPECT_EQ(pool.spareCounts(), Counts{16});
}

} // namespace
} // namespace qrw::host
