// The block store: scaling by the transform length, the coefficient check,
// the carry words passed from position to position, and the window edges.
// Expected words are worked out with GMP from the coefficients.
#include <gtest/gtest.h>

#include <random>
#include <string>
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

// One coefficient stored after the previous position's carry words, at
// transform depths from 1 to 31: elements 2^d z of coefficients that fit
// below word n - 1 (random, all ones up to that word so that the carry words
// ripple into it), and elements that do not fit: some of the low d bits set
// (2^(-d) then wraps to the top), -1, and 2^(32(n - 1)) itself. A fitting
// coefficient's words and carry words are z plus the carry words; one that
// does not fit leaves the window and the element as they were.
TEST(HntBlockStore, EveryDepthFitsOrRefusesTheCoefficient) {
    const Ring ring(n);
    std::mt19937_64 rng(61);
    std::vector<km_u32> carry_words(n - c);
    for (km_u32& w : carry_words) w = static_cast<km_u32>(rng());
    const Mpz carries = hnt_test::from_words(carry_words.data(), carry_words.size());
    Mpz below_top;  // 2^(32(n - 1))
    mpz_setbit(below_top.value, 32 * (n - 1));
    Mpz all_ones = below_top;
    mpz_sub_ui(all_ones.value, all_ones.value, 1);
    std::vector<km_u32> random_words(n - 1);
    for (km_u32& w : random_words) w = static_cast<km_u32>(rng());
    const Mpz random = hnt_test::from_words(random_words.data(), random_words.size());
    for (const unsigned d : {1u, 2u, 5u, 17u, 31u}) {
        Mpz low_bits_set = ring.shifted(random, d);
        mpz_add_ui(low_bits_set.value, low_bits_set.value, 1);
        Mpz minus_one = ring.modulus;
        mpz_sub_ui(minus_one.value, minus_one.value, 1);
        struct Case {
            const char* name;
            Mpz element;
            bool fits;
        };
        const Case cases[] = {
            {"random", ring.shifted(random, d), true},
            {"all ones below word n - 1", ring.shifted(all_ones, d), true},
            {"low bits set", low_bits_set, false},
            {"minus one", minus_one, false},
            {"2^(32(n - 1))", ring.shifted(below_top, d), false},
        };
        for (const Case& k : cases) {
            // The previous position's element holds the carry words, then this one.
            std::vector<km_u32> elements(2 * stride, 0);
            std::copy(carry_words.begin(), carry_words.end(), elements.begin());
            const std::vector<km_u32> e = ring.element(k.element);
            std::copy(e.begin(), e.end(), elements.begin() + stride);
            const std::vector<km_u32> before = elements;
            std::vector<km_u32> window(2 * c, 0xDEADBEEFu);
            const km_HNT::OutputBlocks out{window.data(), 2 * c, c, c, d, n, stride};
            std::vector<km_u32> scratch(n + 1);
            const km_u32 refused = out.store_block(elements.data() + stride, 1, stride, scratch.data());
            const std::string at = std::string(k.name) + ", depth " + std::to_string(d);
            if (!k.fits) {
                EXPECT_EQ(refused, 1u) << at;
                EXPECT_EQ(window, std::vector<km_u32>(2 * c, 0xDEADBEEFu)) << at;
                EXPECT_EQ(elements, before) << at;
                continue;
            }
            EXPECT_EQ(refused, 0u) << at;
            // z 2^(-d) 2^d = z: the coefficient, plus the carry words.
            Mpz sum = ring.shifted(k.element, 64 * n - d);
            mpz_add(sum.value, sum.value, carries.value);
            const std::vector<km_u32> words = hnt_test::to_words(sum, n);
            EXPECT_EQ(std::vector<km_u32>(window.begin(), window.begin() + c),
                      std::vector<km_u32>(words.begin(), words.begin() + c))
                << at;
            EXPECT_EQ(std::vector<km_u32>(window.begin() + c, window.end()), std::vector<km_u32>(c, 0xDEADBEEFu))
                << at;
            EXPECT_EQ(std::vector<km_u32>(elements.begin() + stride, elements.begin() + stride + (n - c)),
                      std::vector<km_u32>(words.begin() + c, words.end()))
                << at;
        }
    }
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

// After a final pass stored in separate runs of columns, the carry words of
// the element before each seam are added into the window, by any number of
// workers. The window must hold the sum GMP makes of its words and every
// seam's carry words from the window's start on (the words below start are
// not in the window, nor is their carry), truncated to the window; all-ones
// words make the carries run through a seam's own words, the words beyond
// and on into the next seam's. Transforms of 32 positions, and of 2,048,
// whose seams at every position or every second one take more than one
// batch of carries.
class HntSeams : public ::testing::TestWithParam<unsigned> {};

TEST_P(HntSeams, SharedByWorkersAddEverySeamsCarryWords) {
    constexpr km_u64 seam_n = 16, seam_c = 7, seam_stride = seam_n + 1, overlap = seam_n - seam_c;
    const unsigned seam_depth = GetParam();
    const km_u64 seam_positions = km_u64{1} << seam_depth, words = seam_positions * seam_c;
    constexpr km_u64 p = 9 * seam_c;  // the first word of position 9, a seam in every split below
    struct Window {
        const char* name;
        km_u64 start, end;
    };
    const Window windows[] = {
        {"whole product", 0, words},
        {"starts inside a seam's own words", p + 3, words},
        {"starts where a seam's own words end", p + seam_c, words},
        {"starts inside the words beyond", p + seam_c + 1, words},
        {"ends inside a seam's own words", 0, p + 2},
        {"ends inside the words beyond", 0, p + seam_c + 1},
        {"one seam's reach", p + 1, p + overlap},
    };
    std::mt19937_64 rng(59);
    for (const bool all_ones : {false, true}) {
        std::vector<km_u32> T(seam_positions * seam_stride), product(words);
        for (km_u32& w : T) w = all_ones ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
        for (km_u32& w : product) w = all_ones ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
        // Seams at every position, every second one and every 2^(depth - 2)th.
        for (const unsigned e : {seam_depth, seam_depth - 1, 2u}) {
            const km_u64 group = seam_positions >> e;
            for (const Window& w : windows) {
                const km_u64 length = w.end - w.start;
                Mpz sum = hnt_test::from_words(product.data() + w.start, length);
                for (km_u64 q = group; q < seam_positions; q += group) {
                    const km_u64 at = q * seam_c;
                    if (at >= w.end || at + overlap <= w.start) continue;
                    const km_u64 from = at >= w.start ? 0 : w.start - at;
                    Mpz carry = hnt_test::from_words(T.data() + (q - 1) * seam_stride + from, overlap - from);
                    mpz_mul_2exp(carry.value, carry.value, 32 * (at + from - w.start));
                    mpz_add(sum.value, sum.value, carry.value);
                }
                mpz_tdiv_r_2exp(sum.value, sum.value, 32 * length);
                const std::vector<km_u32> want = hnt_test::to_words(sum, length);
                for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                    std::vector<km_u32> window(product.begin() + static_cast<long>(w.start),
                                               product.begin() + static_cast<long>(w.end));
                    const km_HNT::OutputBlocks out{window.data(), w.end,      w.start,    seam_c,
                                                   seam_depth,    seam_n, seam_stride};
                    out.fix_boundaries(T.data(), e, workers);
                    EXPECT_EQ(window, want) << w.name << (all_ones ? ", all ones" : ", random") << ", e " << e
                                            << ", workers " << workers;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, HntSeams, ::testing::Values(5u, 11u));

}  // namespace
