// Parameter objects of products in memory and the memory the front end
// reserves: thread depths, scratch sizes by hand, the estimate covering every
// product it promises.
#include <gtest/gtest.h>

#include <algorithm>

#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/mul/hnt/shape.h"
#include "kalvex/runtime/base/exceptions.h"

namespace parameters_test {

namespace {

// Rounds up to the next multiple of 16 and leaves multiples alone: 136 gives 144, 272 stays 272.
km_u64 round16(km_u64 x) { return (x + 15) & ~km_u64{15}; }

TEST(HntParameters, LayoutByThreads) {
    struct Case {
        km_u64 threads;
        std::int32_t depth;
    };
    // The depth is the smallest d with 2^d >= threads, so 3 threads need depth 2 and 9 need depth
    // 4. Zero threads count as one.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}};
    for (const Case& c : cases) {
        const kmp_HNT_tp p(nullptr, 3'584, c.threads);  // the first row: n = 16, s = 4
        EXPECT_EQ(p.thread_depth, c.depth) << c.threads;
        EXPECT_EQ(p.element_bytes, 68u);
        // One area is 2n + 2 = 34 words at n = 16. All areas are rounded together here: depth 0
        // gives 136 bytes, rounded to 144. The block product scratch below is rounded per area
        // first and then multiplied by 2^depth.
        EXPECT_EQ(p.thread_scratch_bytes, round16(4 * (34u << c.depth))) << c.threads;
        EXPECT_EQ(p.product_scratch_bytes, round16(km_HNT::block_product_scratch(16)) << c.depth) << c.threads;
        // 2^s = 16 elements of n + 1 = 17 words.
        EXPECT_EQ(p.transform_bytes, round16(4 * 17 * 16));
        EXPECT_EQ(p.scratch_bytes, p.thread_scratch_bytes + p.product_scratch_bytes);
    }
}

// Lengths of 100 and 3,584 bits fall on the same first row, so they compare equal although the
// thread counts differ; one bit more moves to another shape.
TEST(HntParameters, SameParametersComparesTheShape) {
    const kmp_HNT_tp a(nullptr, 3'584, 1);
    const kmp_HNT_tp b(nullptr, 100, 4);
    const kmp_HNT_tp c(nullptr, 3'585, 1);
    EXPECT_TRUE(a.same_parameters(b));
    EXPECT_FALSE(a.same_parameters(c));
}

TEST(HntParameters, MemoryCoversEveryProductUpToTheLength) {
    for (const km_u64 bits : {km_u64{1}, km_u64{3'585}, km_u64{1'000'000}, km_u64{100'000'000}}) {
        for (const km_u64 threads : {km_u64{1}, km_u64{6}}) {
            const km_u64 memory = km_HNT::get_memory(bits, threads);
            const kmp_HNT_tp p(nullptr, bits, threads);
            // A product holds two transforms and the scratch at once.
            EXPECT_GE(memory, 2 * p.transform_bytes + p.scratch_bytes) << bits;
        }
    }
    // One bit above the length the algorithm object below is built with: the request throws
    // instead of returning a size.
    EXPECT_THROW(km_HNT::get_memory(8'795'824'586'753, 1), km_exception);
}

// The estimate keeps each thread count's row layouts between calls: asked
// for lengths and thread counts in any order, it gives what laying out the
// rows afresh gives.
TEST(HntParameters, KeptLayoutsGiveWhatAFreshScanGives) {
    const km_u64 lengths[] = {1, 3'585, 1'000'000, 100'000'000, 5'000'000'000};
    // Counts 8 and 1 come back after others were asked for, so a layout kept under the wrong count
    // would show.
    for (const km_u64 threads : {km_u64{8}, km_u64{1}, km_u64{3}, km_u64{8}, km_u64{1}}) {
        for (const km_u64 bits : lengths) {
            const km_u64 fresh =
                std::max(km_HNT::scan_memory(bits, threads, km_HNT::short_table.data(), km_HNT::short_table_rows),
                         km_HNT::scan_memory(bits, threads, km_HNT::long_table.data(), km_HNT::long_table_rows));
            EXPECT_EQ(km_HNT::get_memory(bits, threads), fresh) << bits << " bits, " << threads << " threads";
        }
    }
}

TEST(HntParameters, AlgorithmObjectMakesParametersInItsStorage) {
    const km_HNT::algorithm<unsigned long> c64(8'795'824'586'752, "HNT");
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
    // The length is in 64-bit words, so 1000 of them must give a capacity of at least 64,000 bits.
    const auto* p = static_cast<const kmp_HNT_tp*>(c64.make_parameters(nullptr, storage, 1000, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->capacity_bits, 64'000u);
    EXPECT_EQ(p->thread_depth, 1);
    // Without storage there is no fallback allocation: the result is null.
    EXPECT_EQ(c64.make_parameters(nullptr, nullptr, 1000, 2), nullptr);
    EXPECT_EQ(c64.get_memory(1000, 2), km_HNT::get_memory(64'000, 2));
}

}  // namespace

}  // namespace parameters_test
