// Parameter objects and the memory the front end reserves: thread depths,
// scratch sizes by hand, the in-memory estimate covering every product it
// promises, and the forward-transform layout with its memory estimate.
#include <gtest/gtest.h>

#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/mul/hnt/parameters.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

km_u64 round16(km_u64 x) { return (x + 15) & ~km_u64{15}; }

TEST(HntParameters, LayoutByThreads) {
    struct Case {
        km_u64 threads;
        std::int32_t depth;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}};
    for (const Case& c : cases) {
        const kmp_HNT_tp p(nullptr, 3'584, c.threads);  // the first row: n = 16, s = 4
        EXPECT_EQ(p.thread_depth, c.depth) << c.threads;
        EXPECT_EQ(p.element_bytes, 68u);
        EXPECT_EQ(p.thread_scratch_bytes, round16(4 * (34u << c.depth))) << c.threads;
        EXPECT_EQ(p.product_scratch_bytes, round16(km_HNT::block_product_scratch(16)) << c.depth) << c.threads;
        EXPECT_EQ(p.transform_bytes, round16(4 * 17 * 16));
        EXPECT_EQ(p.scratch_bytes, p.thread_scratch_bytes + p.product_scratch_bytes);
    }
}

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
            EXPECT_GE(memory, 2 * p.transform_bytes + p.scratch_bytes) << bits;
        }
    }
    EXPECT_THROW(km_HNT::get_memory(8'795'824'586'753, 1), km_exception);
}

TEST(HntParameters, AlgorithmObjectMakesParametersInItsStorage) {
    const km_HNT::algorithm<unsigned long> c64(8'795'824'586'752, "HNT");
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
    const auto* p = static_cast<const kmp_HNT_tp*>(c64.make_parameters(nullptr, storage, 1000, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->capacity_bits, 64'000u);
    EXPECT_EQ(p->thread_depth, 1);
    EXPECT_EQ(c64.make_parameters(nullptr, nullptr, 1000, 2), nullptr);
    EXPECT_EQ(c64.get_memory(1000, 2), km_HNT::get_memory(64'000, 2));
}

TEST(HntForwardShape, SplitAndSizes) {
    // s = 12, m = 28 (n = 896): k = 5 with a budget of 2^20 bytes.
    km_HNT::ForwardShape f;
    f.init_from_row(12, 28, 5, 1 << 20, 1);
    EXPECT_EQ(f.inner_levels, 5);
    EXPECT_EQ(f.ring_words, 896u);
    EXPECT_EQ(f.element_bytes, 4u * 897);
    // Budget test: 3588 << i >> 1 < 2^20 for i up to 9, so r falls to 4.
    EXPECT_EQ(f.max_pass_levels, 4);
    // 7 outer levels in 2 passes of 3.
    EXPECT_EQ(f.passes, 2);
    EXPECT_EQ(f.pass_levels, 3);
    EXPECT_EQ(f.pass_buffer_bytes, round16(4u * 897 << 3));
    EXPECT_EQ(f.inner_buffer_bytes, round16(4u * 897 << 7));
    EXPECT_EQ(f.working_bytes,
              f.product_scratch_bytes + f.pass_buffer_bytes + f.thread_scratch_bytes + f.inner_buffer_bytes);
}

TEST(HntForwardShape, DepthThreeRowsTakeNoThreads) {
    // s = 3 gives k = 1 and two pass levels: min(k - 2, k / 2) is -1.
    km_HNT::ForwardShape f;
    f.init_from_row(3, 1024, 4, 1 << 20, 8);
    EXPECT_EQ(f.inner_levels, 1);
    EXPECT_EQ(f.thread_depth, 0);
    EXPECT_EQ(f.thread_scratch_bytes, round16(4u * (2 * 64 + 2)));
}

TEST(HntForwardShape, MakeGrowsPastDepthThreeAndKeepsKWithinTheLimit) {
    km_HNT::ForwardShape f;
    f.make(7'936, ~km_u64{0}, 1 << 20, 1);  // first choice: the short table's s = 3 row
    EXPECT_GE(f.shift, 4);
    km_HNT::ForwardShape small;
    small.make(1'000'000'000, 1, 1 << 20, 1);  // nothing fits the limit: k stays 4
    EXPECT_EQ(small.inner_levels, 4);
}

TEST(HntForwardShape, MemoryEstimateWalksEveryRowUpToTheLength) {
    km_u64 transform = 0, working = 0;
    // With 8 threads the walk passes the depth-3 rows of the short table.
    km_HNT::get_memory_f(transform, working, 1'000'000, 1 << 20, 8);
    km_HNT::ForwardShape chosen;
    chosen.init_from_row(km_HNT::short_table[0].shift, km_HNT::short_table[0].multiplier, 4, 1 << 20, 8);
    EXPECT_GE(working, chosen.working_bytes);
    EXPECT_GE(transform, 2 * chosen.stored_transform_bytes);
    EXPECT_THROW(km_HNT::get_memory_f(transform, working, 8'795'824'586'753, 1 << 20, 1), km_exception);
}

}  // namespace
