// Transforms of depth 9 and more, split into columns and rows and over
// threads, give the elements of the one-call leaf transform (itself checked
// against a direct transform), and the inverse gives back 2^depth x.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/leaf.h"
#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace recursion_test {

namespace {

// One transform of 2^depth elements of n + 1 words, with the work split over up to 2^thread_depth
// areas.
struct Case {
    const char* name;
    km_u64 n;
    unsigned depth;
    km_u64 offset;
    int thread_depth;
};

// 2^depth divides 4N = 128 n in every case.
const Case cases[] = {
    {"n4 depth 9", 4, 9, 0, 0},          {"n12 depth 9 offset", 12, 9, 1, 0},
    {"n8 depth 10", 8, 10, 0, 0},        {"n64 depth 12 threads 3", 64, 12, 0, 3},
    {"n64 depth 12 offset threads 2", 64, 12, 1, 2}, {"n32 depth 12 threads 1", 32, 12, 0, 1},
};

// Elements lie back to back at a stride of n + 1 words. Every seventh is -1, whose residue 2^N
// uses the top word, so the split passes also meet that edge case.
std::vector<km_u32> random_vector(km_u64 n, unsigned depth, std::mt19937_64& rng) {
    std::vector<km_u32> v((n + 1) << depth, 0);
    for (km_u64 i = 0; i < (km_u64{1} << depth); ++i) {
        const hnt_test::Kind kind = i % 7 == 2 ? hnt_test::Kind::minus_one : hnt_test::Kind::random;
        const std::vector<km_u32> e = hnt_test::make_element(n, kind, rng);
        std::copy(e.begin(), e.end(), v.begin() + static_cast<long>(i * (n + 1)));
    }
    return v;
}

TEST(HntRecursion, SplitTransformsEqualTheLeafTransform) {
    std::mt19937_64 rng(67);
    for (const Case& c : cases) {
        const km_u64 stride = c.n + 1;
        const std::vector<km_u32> x = random_vector(c.n, c.depth, rng);
        // Sixteen areas of 2n + 2 words, more than the 2^3 = 8 that the largest thread depth in
        // the table asks for.
        std::vector<km_u32> scratch((2 * c.n + 2) << 4);
        std::vector<km_u32> leaf = x;
        // The reference uses the same input and offset, so the split transform has to match it
        // word for word, including the order of the outputs.
        km_HNT::forward_leaf_offset(leaf.data(), c.n, stride, c.depth, c.offset, scratch.data());
        std::vector<km_u32> split = x;
        km_HNT::forward_offset_parallel(split.data(), c.n, stride, c.depth, c.offset, scratch.data(), c.thread_depth);
        EXPECT_EQ(split, leaf) << c.name;
        km_HNT::inverse_offset_parallel(split.data(), c.n, stride, c.depth, c.offset, scratch.data(), c.thread_depth);
        const hnt_test::Ring ring(c.n);
        // The step is odd and the length a power of two, so the samples fall into different
        // columns and rows. At depth 9 they are elements 0, 97, 194, 291, 388 and 485.
        for (km_u64 i = 0; i < (km_u64{1} << c.depth); i += 97) {
            const std::vector<km_u32> got(split.begin() + static_cast<long>(i * stride),
                                          split.begin() + static_cast<long>(i * stride + stride));
            EXPECT_EQ(got, ring.element(ring.shifted(ring.value(x.data() + i * stride), c.depth))) << c.name;
        }
    }
}

TEST(HntRecursion, BatchesAndColumns) {
    std::mt19937_64 rng(71);
    const km_u64 n = 16, stride = n + 1;
    const unsigned depth = 9;
    const km_u64 count = 4;
    // Depth plus 2 gives 4 x 2^9 = 2,048 elements, read below either as four transforms in a row
    // or as four interleaved columns.
    const std::vector<km_u32> x = random_vector(n, depth + 2, rng);
    std::vector<km_u32> scratch((2 * n + 2) << 3);
    std::vector<km_u32> one_by_one = x;
    for (km_u64 i = 0; i < count; ++i) {
        // The product is formed before the shift, so this is word i x 17 x 512: transform 1 starts
        // at word 8,704.
        km_HNT::forward(one_by_one.data() + (i * stride << depth), n, stride, depth, scratch.data());
    }
    std::vector<km_u32> batch = x;
    // Thread depth 3 allows eight workers for four transforms; the scratch above has the eight
    // areas this needs.
    km_HNT::forward_batch_checked(batch.data(), n, stride, depth, scratch.data(), count, 3);
    EXPECT_EQ(batch, one_by_one);
    // Runs of fewer transforms than workers share their columns and rows;
    // each thread depth gives the one-by-one transforms, and their inverses
    // 2^depth x, with the scratch of 2^thread depth areas.
    const hnt_test::Ring ring(n);
    for (const km_u64 few : {km_u64{1}, km_u64{2}, km_u64{3}}) {
        for (const int thread_depth : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(few) + " transforms, thread depth " + std::to_string(thread_depth));
            std::vector<km_u32> shared = x;
            std::vector<km_u32> areas((2 * n + 2) << thread_depth);
            km_HNT::forward_batch(shared.data(), n, stride, depth, areas.data(), few, thread_depth);
            const long done = static_cast<long>((few * stride) << depth);
            EXPECT_TRUE(std::equal(shared.begin(), shared.begin() + done, one_by_one.begin()));
            // Transforms beyond the first few must still hold their input, so a worker that runs
            // past its share is noticed.
            EXPECT_TRUE(std::equal(shared.begin() + done, shared.end(), x.begin() + done));
            km_HNT::inverse_batch(shared.data(), n, stride, depth, areas.data(), few, thread_depth);
            for (km_u64 i = 0; i < (few << depth); i += 37) {
                EXPECT_EQ(std::vector<km_u32>(shared.begin() + static_cast<long>(i * stride),
                                              shared.begin() + static_cast<long>((i + 1) * stride)),
                          ring.element(ring.shifted(ring.value(x.data() + i * stride), depth)))
                    << "element " << i;
            }
        }
    }
    // Columns of a 4 x 2^9 block: column j (elements j, j + 4, ...) with offset
    // 1 + j, below 4N / 2^9 = 4 as every offset of depth 9 must be.
    std::vector<km_u32> columns = x;
    // Reference for the columns: the same input, transformed one column at a time by the
    // single-threaded call.
    std::vector<km_u32> serial = x;
    // Columns are one element apart and the elements of a column four apart. Offsets start at 1
    // and grow by 1 over three columns, which gives column j the offset 1 + j used in the loop
    // below.
    km_HNT::forward_columns(columns.data(), n, stride, 4 * stride, depth, 1, 1, 3, scratch.data(), 2);
    for (km_u64 j = 0; j < 3; ++j) {
        km_HNT::forward_offset(serial.data() + j * stride, n, 4 * stride, depth, 1 + j, scratch.data());
    }
    // Compares the whole block, so column 3 must be unchanged as well.
    EXPECT_EQ(columns, serial);
    // Takes the same offsets as the forward call; with others the inputs would not come back.
    km_HNT::inverse_columns(columns.data(), n, stride, 4 * stride, depth, 1, 1, 3, scratch.data(), 2);
    // Undoes with thread depth 0 what was transformed with depth 3, so the result must not depend
    // on how the work was split.
    km_HNT::inverse_batch(batch.data(), n, stride, depth, scratch.data(), count, 0);
    // The step of 101 leaves remainder 1 modulo 4, so successive samples go through all four
    // columns: 0, 101, 202 and 303 lie in columns 0, 1, 2 and 3.
    for (km_u64 i = 0; i < (count << depth); i += 101) {
        const std::vector<km_u32> want = ring.element(ring.shifted(ring.value(x.data() + i * stride), depth));
        EXPECT_EQ(std::vector<km_u32>(batch.begin() + static_cast<long>(i * stride),
                                      batch.begin() + static_cast<long>((i + 1) * stride)),
                  want);
        // Column 3 was not transformed.
        const std::vector<km_u32> original(x.begin() + static_cast<long>(i * stride),
                                           x.begin() + static_cast<long>((i + 1) * stride));
        EXPECT_EQ(std::vector<km_u32>(columns.begin() + static_cast<long>(i * stride),
                                      columns.begin() + static_cast<long>((i + 1) * stride)),
                  i % 4 == 3 ? original : want);
    }
}

TEST(HntRecursion, SplitLevels) {
    struct Row {
        unsigned depth;
        km_u64 n;
        unsigned levels;
    };
    // Blocks of 2^c + 2 elements of 4 (n + 1) bytes within 1,572,863 bytes.
    const Row rows[] = {{4, 16, 2}, {5, 16, 2}, {6, 16, 3}, {7, 16, 3}, {20, 16, 10},
                        {20, 1000, 8}, {12, 1000, 6}, {20, 40'000, 2}, {20, 39'000, 3}};
    // The result is the smaller of depth / 2, rounded down, and the largest c that fits. At n =
    // 1000 an element has 4,004 bytes: 258 of them take 1,033,032 bytes and fit, 514 take
    // 2,058,056 and do not, so depth 20 gives 8 while depth 12 stops at 6. At n = 40,000 ten
    // elements take 1,600,040 bytes, too many, which leaves 2; at 39,000 they take 1,560,040 and 3
    // is reached.
    for (const Row& r : rows) {
        EXPECT_EQ(km_HNT::split_levels(r.depth, r.n, r.n + 1), r.levels) << r.depth << " " << r.n;
    }
}

}  // namespace

}  // namespace recursion_test
