// The block store: scaling by the transform length, the coefficient check,
// the carry words passed from position to position, and the window edges.
// Expected words are worked out with GMP from the coefficients.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kalvex/mul/hnt/block_store.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace {

using hnt_test::Mpz;
using hnt_test::Ring;

constexpr km_u64 n = 8;
constexpr km_u64 c = 3;   // n = 2c + 2
constexpr unsigned depth = 2;
constexpr km_u64 positions = 4;
constexpr km_u64 stride = n + 1;

// Elements holding 2^depth z_j for random coefficients below 2^(32(n-1)).
struct Stored {
    explicit Stored(unsigned seed) : ring(n), elements(positions * stride, 0) {
        std::mt19937_64 rng(seed);
        for (km_u64 j = 0; j < positions; ++j) {
            std::vector<km_u32> z(n - 1);
            for (km_u32& w : z) w = static_cast<km_u32>(rng());
            coefficients.push_back(hnt_test::from_words(z.data(), z.size()));
            const std::vector<km_u32> e = ring.element(ring.shifted(coefficients.back(), depth));
            std::copy(e.begin(), e.end(), elements.begin() + static_cast<long>(j * stride));
        }
    }
    // Words [start, end) of the sum of z_j 2^(32 c j) over j >= first.
    std::vector<km_u32> words(km_u64 first, km_u64 start, km_u64 end) const {
        Mpz sum;
        for (km_u64 j = first; j < positions; ++j) {
            Mpz t;
            mpz_mul_2exp(t.value, coefficients[j].value, 32 * c * j);
            mpz_add(sum.value, sum.value, t.value);
        }
        const std::vector<km_u32> all = hnt_test::to_words(sum, 64);
        return std::vector<km_u32>(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end));
    }
    // Stores all positions in order into the window.
    std::vector<km_u32> store(km_u64 start, km_u64 end, km_u32& flags) {
        std::vector<km_u32> window(end - start, 0xDEADBEEFu);
        const km_HNT::OutputBlocks out{window.data(), end, start, c, depth, n, stride};
        std::vector<km_u32> scratch(n + 1);
        flags = 0;
        for (km_u64 j = 0; j < positions; ++j) {
            flags |= out.store_block(elements.data() + j * stride, j, j == 0 ? 0 : stride, scratch.data());
        }
        return window;
    }

    Ring ring;
    std::vector<Mpz> coefficients;
    std::vector<km_u32> elements;
};

TEST(HntBlockStore, WholeWindowIsTheExactSum) {
    Stored s(41);
    km_u32 flags = 1;
    const std::vector<km_u32> got = s.store(0, positions * c, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(got, s.words(0, 0, positions * c));
}

TEST(HntBlockStore, WindowsInsideTheProduct) {
    struct Window {
        const char* name;
        km_u64 start, end;
        km_u64 first_contributing;  // positions with j c + n < start add nothing
    };
    const Window windows[] = {
        {"ends inside a position", 0, 7, 0},
        {"starts inside the first position", 2, 12, 0},
        {"starts past the first element's reach", 10, 12, 1},
    };
    for (const Window& w : windows) {
        Stored s(43);
        km_u32 flags = 1;
        const std::vector<km_u32> got = s.store(w.start, w.end, flags);
        EXPECT_EQ(flags, 0u) << w.name;
        EXPECT_EQ(got, s.words(w.first_contributing, w.start, w.end)) << w.name;
    }
}

TEST(HntBlockStore, CoefficientThatDoesNotFit) {
    Stored s(47);
    // Word n - 1 of the scaled element set: the coefficient is too large.
    std::vector<km_u32> e(n + 1, 0);
    e[n - 1] = 1u << depth;
    std::copy(e.begin(), e.end(), s.elements.begin());
    std::vector<km_u32> window(4, 0x12345678u);
    const km_HNT::OutputBlocks out{window.data(), 4, 0, c, depth, n, stride};
    std::vector<km_u32> scratch(n + 1);
    EXPECT_EQ(out.store_block(s.elements.data(), 0, 0, scratch.data()), 1u);
    EXPECT_EQ(window, std::vector<km_u32>(4, 0x12345678u));
}

TEST(HntBlockStore, PositionsOutsideTheWindow) {
    Stored s(53);
    std::vector<km_u32> window(2, 0x12345678u);
    std::vector<km_u32> scratch(n + 1);
    // idx >= end: nothing read or written.
    const std::vector<km_u32> before = s.elements;
    const km_HNT::OutputBlocks early{window.data(), 3, 1, c, depth, n, stride};
    EXPECT_EQ(early.store_block(s.elements.data() + stride, 1, stride, scratch.data()), 0u);
    EXPECT_EQ(s.elements, before);
    // idx + n < start <= idx + n + c: the carry words are cleared.
    const km_HNT::OutputBlocks late{window.data(), 12, 10, c, depth, n, stride};
    EXPECT_EQ(late.store_block(s.elements.data(), 0, 0, scratch.data()), 0u);
    for (km_u64 i = 0; i < n - c; ++i) EXPECT_EQ(s.elements[i], 0u);
    EXPECT_EQ(window, std::vector<km_u32>(2, 0x12345678u));
}

}  // namespace
