// The operand-facing transforms at a size where the first and last passes
// split their columns over threads: the product words, and windows of them,
// against GMP for thread depths 0 to 3 (the seams between the threads' runs
// of columns are where the carries must be added afterwards).
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/transform.h"
#include "kalvex/mul/hnt/tests/test_memory.h"

namespace transform_test {

namespace {

// n = 256, depth 10: 256 columns of 256 words in the last pass.
constexpr km_u64 n = 256;
constexpr unsigned depth = 10;
constexpr km_u64 c = n / 2 - 1;
constexpr km_u64 count = km_u64{1} << depth;

std::vector<km_u32> gmp_product(const std::vector<km_u32>& a, const std::vector<km_u32>& b) {
    std::vector<mp_limb_t> x((a.size() + 1) / 2, 0), y((b.size() + 1) / 2, 0), z(x.size() + y.size());
    std::copy(a.begin(), a.end(), reinterpret_cast<km_u32*>(x.data()));
    std::copy(b.begin(), b.end(), reinterpret_cast<km_u32*>(y.data()));
    mpn_mul(z.data(), x.data(), x.size(), y.data(), y.size());
    const auto* words = reinterpret_cast<const km_u32*>(z.data());
    return std::vector<km_u32>(words, words + a.size() + b.size());
}

// Two operands of total product words, the first random, the second in long
// runs of all-ones words (they make carries cross the seams), and GMP's
// product of them.
struct SeamOperands {
    std::vector<km_u32> a;
    std::vector<km_u32> b;
    std::vector<km_u32> exact;
};

SeamOperands seam_operands(km_u64 total, std::mt19937_64& rng) {
    SeamOperands o{std::vector<km_u32>(total / 2), std::vector<km_u32>(total - total / 2), {}};
    for (km_u32& w : o.a) w = static_cast<km_u32>(rng());
    for (km_u64 i = 0; i < o.b.size(); ++i) o.b[i] = i % 1000 < 900 ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
    o.exact = gmp_product(o.a, o.b);
    return o;
}

TEST(HntTransform, ThreadedPassesAndTheirSeams) {
    std::mt19937_64 rng(83);
    const km_u64 total = count * c;
    const auto [a, b, exact] = seam_operands(total, rng);

    km_HNT::BlockProduct product;
    km_HNT::make_karatsuba_product(product, n);
    const km_u64 stride = n + 1;
    for (int thread_depth = 0; thread_depth <= 3; ++thread_depth) {
        hnt_test::Aligned first(4 * stride * count), second(4 * stride * count);
        hnt_test::Aligned scratch(4 * ((2 * n + 2) << thread_depth));
        hnt_test::Aligned block_scratch((km_HNT::karatsuba_block_scratch(n) + 16) << thread_depth);
        const std::pair<km_u64, km_u64> windows[] = {{0, total}, {total / 3, total / 3 + 5000}};
        for (const auto& [start, end] : windows) {
            const std::string label = "thread depth " + std::to_string(thread_depth) + " window " +
                                      std::to_string(start);
            km_HNT::forward_operand(a.data(), a.size(), c, first.words(), n, stride, depth, scratch.words(),
                                    thread_depth);
            km_HNT::forward_operand(b.data(), b.size(), c, second.words(), n, stride, depth, scratch.words(),
                                    thread_depth);
            km_HNT::multiply_blocks(first.words(), second.words(), n, stride, count, block_scratch.get(), product,
                                    thread_depth);
            std::vector<km_u32> window(end - start);
            const km_u32 flags = km_HNT::inverse_to_product(window.data(), end, start, c, first.words(), n, stride,
                                                            depth, scratch.words(), thread_depth);
            EXPECT_EQ(flags, 0u) << label;
            if (start == 0) {
                EXPECT_EQ(window, exact) << label;
            } else {
                // Above the lowest word the window is exact.
                EXPECT_TRUE(std::equal(window.begin() + 1, window.end(),
                                       exact.begin() + static_cast<long>(start) + 1))
                    << label;
            }
        }
    }
}

// A transform made on any number of threads combines with one made on any
// other: a parameter object checks only the shape. So every thread depth must
// make the very words of the one-thread transform, also where the threads
// make it another way (16 elements: radix-4 columns and rows instead of one
// radix-16 step), and every thread depth's inverse of the one-thread
// transforms must give GMP's product.
TEST(HntTransform, EveryThreadDepthMakesTheOneThreadTransform) {
    struct Shape {
        const char* name;
        km_u64 n;
        unsigned depth;
    };
    // 16 elements whose columns are shared by two and by four workers, and
    // one of 16 elements too small to share at all; 32 and 1,024 elements.
    const Shape shapes[] = {{"n896 depth 4", 896, 4},
                            {"n1792 depth 4", 1792, 4},
                            {"n128 depth 4", 128, 4},
                            {"n1024 depth 5", 1024, 5},
                            {"n256 depth 10", 256, 10}};
    std::mt19937_64 rng(89);
    for (const Shape& shape : shapes) {
        const km_u64 sn = shape.n;
        const km_u64 sc = sn / 2 - 1;
        const km_u64 elements = km_u64{1} << shape.depth;
        const km_u64 stride = sn + 1;
        const km_u64 total = elements * sc;
        const auto [a, b, exact] = seam_operands(total, rng);
        km_HNT::BlockProduct product;
        km_HNT::make_karatsuba_product(product, sn);

        hnt_test::Aligned one_a(4 * stride * elements), one_b(4 * stride * elements);
        hnt_test::Aligned one_scratch(4 * (2 * sn + 2));
        km_HNT::forward_operand(a.data(), a.size(), sc, one_a.words(), sn, stride, shape.depth,
                                one_scratch.words(), 0);
        km_HNT::forward_operand(b.data(), b.size(), sc, one_b.words(), sn, stride, shape.depth,
                                one_scratch.words(), 0);
        const std::vector<km_u32> want_a(one_a.words(), one_a.words() + stride * elements);
        const std::vector<km_u32> want_b(one_b.words(), one_b.words() + stride * elements);
        for (int thread_depth = 1; thread_depth <= 3; ++thread_depth) {
            const std::string label = std::string(shape.name) + " thread depth " + std::to_string(thread_depth);
            hnt_test::Aligned first(4 * stride * elements), second(4 * stride * elements);
            hnt_test::Aligned scratch(4 * ((2 * sn + 2) << thread_depth));
            hnt_test::Aligned block_scratch((km_HNT::karatsuba_block_scratch(sn) + 16) << thread_depth);
            km_HNT::forward_operand(a.data(), a.size(), sc, first.words(), sn, stride, shape.depth, scratch.words(),
                                    thread_depth);
            EXPECT_TRUE(std::equal(want_a.begin(), want_a.end(), first.words())) << label;
            // The one-thread transforms, multiplied and inverted on the threads.
            std::copy(want_a.begin(), want_a.end(), first.words());
            std::copy(want_b.begin(), want_b.end(), second.words());
            km_HNT::multiply_blocks(first.words(), second.words(), sn, stride, elements, block_scratch.get(),
                                    product, thread_depth);
            std::vector<km_u32> words(total);
            const km_u32 flags = km_HNT::inverse_to_product(words.data(), total, 0, sc, first.words(), sn, stride,
                                                            shape.depth, scratch.words(), thread_depth);
            EXPECT_EQ(flags, 0u) << label;
            EXPECT_EQ(words, exact) << label;
        }
    }
}

TEST(HntTransform, SplitBlocksAndLoadBlock) {
    const km_u64 ring = 8, blocks = 4, gap = ring + 3;
    std::vector<km_u32> source = {1, 2, 3, 4};
    std::vector<km_u32> T(blocks * gap, 0xEEEEEEEEu);
    km_HNT::split_blocks(T.data(), ring, gap, blocks, source.data(), source.size(), 3);
    // One block of 3 words and one of 1, zero up to every top word, and
    // everything after the last block zeroed, gaps included.
    std::vector<km_u32> want(blocks * gap, 0);
    want[0] = 1, want[1] = 2, want[2] = 3;
    for (km_u64 i = ring + 1; i < gap; ++i) want[i] = 0xEEEEEEEEu;
    want[gap] = 4;
    EXPECT_EQ(T, want);

    const km_HNT::InputBlocks input{source.data(), source.size(), 3, 2, ring};
    std::vector<km_u32> element(ring + 1, 0xEEEEEEEEu);
    input.load_block(element.data(), 5);  // wholly beyond the operand
    EXPECT_EQ(element, std::vector<km_u32>(ring + 1, 0));
}

}  // namespace

}  // namespace transform_test
