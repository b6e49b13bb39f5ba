// The steps that read operand blocks straight into the first pass and store
// the last pass straight into product words: a column of any radix against
// the direct transform of its blocks (GMP), and whole one-thread transforms
// of every depth through their small, column and radix-16 forms, whose
// product words must equal GMP's product.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/block_store.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"
#include "kalvex/mul/hnt/transform.h"

namespace {

using hnt_test::Mpz;
using hnt_test::Ring;

unsigned reverse_bits(km_u64 q, unsigned k) {
    unsigned r = 0;
    for (unsigned i = 0; i < k; ++i) r |= static_cast<unsigned>((q >> i) & 1) << (k - 1 - i);
    return r;
}

// The value of block j of the operand: c words from j c, zero beyond it.
Mpz block_value(const std::vector<km_u32>& operand, km_u64 c, km_u64 j) {
    std::vector<km_u32> words(c, 0);
    for (km_u64 i = 0; i < c && j * c + i < operand.size(); ++i) words[i] = operand[j * c + i];
    return hnt_test::from_words(words.data(), c);
}

struct ColumnCase {
    km_u64 n;
    unsigned r;
    km_u64 a, b;  // first block and block step
};

TEST(HntFusedSteps, ForwardColumnMatchesTheDirectTransformOfItsBlocks) {
    const ColumnCase cases[] = {
        {4, 2, 1, 3},  {12, 2, 0, 1}, {8, 3, 2, 5},  {12, 3, 0, 2}, {8, 4, 1, 2},  {4, 4, 0, 1},
        {12, 4, 3, 1}, {8, 5, 0, 3},  {12, 5, 1, 1}, {8, 6, 2, 1},  {4, 6, 0, 1},  {32, 7, 1, 1},
    };
    std::mt19937_64 rng(61);
    for (const ColumnCase& k : cases) {
        const km_u64 n = k.n;
        const km_u64 c = n / 2 - 1;
        const Ring ring(n);
        const km_u64 count = km_u64{1} << k.r;
        // The operand ends inside block a + (count - 2) b: the last blocks are
        // partly or wholly beyond it.
        std::vector<km_u32> operand((k.a + (count - 2) * k.b) * c + c / 2 + 1);
        for (km_u32& w : operand) w = static_cast<km_u32>(rng());
        const km_HNT::InputBlocks input{operand.data(), operand.size(), c, k.r, n};
        const km_u64 largest = ((128 * n) >> k.r) - 1;
        for (const km_u64 d : {km_u64{0}, km_u64{1}, km_u64{6}, largest}) {
            const std::string label = "n=" + std::to_string(n) + " r=" + std::to_string(k.r) + " d=" +
                                      std::to_string(d);
            const km_u64 stride = 3 * (n + 1);  // elements of a column lie apart
            std::vector<km_u32> T(stride * count, 0xFFFFFFFFu), scratch(2 * n + 2);
            input.forward_column(k.a, k.b, T.data(), n, stride, k.r, d, scratch.data());
            std::vector<Mpz> x;
            for (km_u64 i = 0; i < count; ++i) x.push_back(block_value(operand, c, k.a + i * k.b));
            const km_u64 four_n = 128 * n;
            const km_u64 root = four_n >> k.r;
            for (km_u64 q = 0; q < count; ++q) {
                const unsigned r = reverse_bits(q, k.r);
                Mpz want;
                for (km_u64 i = 0; i < count; ++i) {
                    want = ring.add(want, ring.times_sqrt2_power(x[i], (root * i * r) % four_n));
                }
                want = ring.times_sqrt2_power(want, (d * r) % four_n);
                const std::vector<km_u32> got(T.begin() + q * stride, T.begin() + q * stride + n + 1);
                EXPECT_EQ(got, ring.element(want)) << label << " q=" << q;
                EXPECT_EQ(T[q * stride + n + 1], 0xFFFFFFFFu) << label << " words between elements";
            }
        }
    }
}

std::vector<km_u32> gmp_product(const std::vector<km_u32>& a, const std::vector<km_u32>& b) {
    std::vector<mp_limb_t> x((a.size() + 1) / 2, 0), y((b.size() + 1) / 2, 0), z(x.size() + y.size());
    std::copy(a.begin(), a.end(), reinterpret_cast<km_u32*>(x.data()));
    std::copy(b.begin(), b.end(), reinterpret_cast<km_u32*>(y.data()));
    // GMP wants the longer operand first.
    if (x.size() >= y.size()) {
        mpn_mul(z.data(), x.data(), x.size(), y.data(), y.size());
    } else {
        mpn_mul(z.data(), y.data(), y.size(), x.data(), x.size());
    }
    const auto* words = reinterpret_cast<const km_u32*>(z.data());
    return std::vector<km_u32>(words, words + a.size() + b.size());
}

struct WholeCase {
    km_u64 n;
    unsigned depth;  // below 5: the small forms; 5 on: columns and rows
};

TEST(HntFusedSteps, WholeTransformsGiveTheProduct) {
    const WholeCase cases[] = {{4, 1},  {8, 2},  {12, 3}, {8, 4},  {12, 4}, {4, 5},
                               {8, 5},  {12, 6}, {16, 7}, {8, 8},  {12, 9}, {32, 10}};
    std::mt19937_64 rng(67);
    for (const WholeCase& k : cases) {
        const km_u64 n = k.n;
        const km_u64 c = n / 2 - 1;
        const km_u64 count = km_u64{1} << k.depth;
        const km_u64 total = count * c;
        const Ring ring(n);
        std::vector<km_u32> a(total / 2), b(total - total / 2);
        for (km_u32& w : a) w = static_cast<km_u32>(rng());
        // All ones in b makes every store carry into the next coefficient.
        for (km_u64 i = 0; i < b.size(); ++i) b[i] = i % 5 == 4 ? static_cast<km_u32>(rng()) : 0xFFFFFFFFu;
        const std::vector<km_u32> exact = gmp_product(a, b);

        const km_u64 stride = n + 1;
        std::vector<km_u32> first(stride * count), second(stride * count), scratch(2 * n + 2);
        const km_HNT::InputBlocks input_a{a.data(), a.size(), c, k.depth, n};
        const km_HNT::InputBlocks input_b{b.data(), b.size(), c, k.depth, n};
        const std::pair<km_u64, km_u64> windows[] = {{0, total}, {total / 3 + 1, 2 * total / 3}};
        for (const auto& [start, end] : windows) {
            const std::string label = "n=" + std::to_string(n) + " depth=" + std::to_string(k.depth) +
                                      " window from " + std::to_string(start);
            input_a.forward_whole(first.data(), n, stride, k.depth, scratch.data());
            input_b.forward_whole(second.data(), n, stride, k.depth, scratch.data());
            for (km_u64 j = 0; j < count; ++j) {
                const Mpz p = ring.mul(ring.value(first.data() + j * stride), ring.value(second.data() + j * stride));
                const std::vector<km_u32> e = ring.element(p);
                std::copy(e.begin(), e.end(), first.begin() + j * stride);
            }
            std::vector<km_u32> window(end - start, 0);
            const km_HNT::OutputBlocks output{window.data(), end, start, c, k.depth, n, stride};
            EXPECT_EQ(output.inverse_whole(first.data(), n, stride, k.depth, scratch.data()), 0u) << label;
            const std::vector<km_u32> want(exact.begin() + start, exact.begin() + end);
            EXPECT_EQ(window, want) << label;
        }
    }
}

}  // namespace
