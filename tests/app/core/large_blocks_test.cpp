#include "large_blocks.h"

#include "support/resident_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qrw {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A block of `bytes` with every page touched, as a frame is.
void* touchedBlock(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        std::memset(block, 1, bytes);
    }
    // Kept from the optimiser, which may drop a block nobody reads.
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// A source switch as glibc sees it: a 2160p frame is freed, then frames of
// 1080p come and go while one stays held. Without a fixed threshold the
// smaller blocks come from the heap, and those freed beneath the held one
// stay resident.
TEST(LargeBlocks, FreedFrameSizedBlocksGoBackToTheSystem)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#endif
    mapLargeBlocksApart();
    std::free(touchedBlock(16 * kMiB));
    const double before = test::residentMiB();
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(touchedBlock(8 * kMiB));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        std::free(blocks[i]);
    }
    const double held = test::residentMiB() - before;
    std::free(blocks.back());
    EXPECT_LT(held, 8.0 + 4.0) << "MiB resident for the one block still held";
}

} // namespace
} // namespace qrw
