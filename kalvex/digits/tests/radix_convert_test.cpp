#include "kalvex/digits/radix_convert.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/tests/radix_oracle.h"
#include "kalvex/testing/child_process.h"

namespace radix_convert_test {

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// The baseline build's tables multiply with Karatsuba and need no twiddle tables.
const km_MULv3::TwiddleTables no_tables{};
constexpr km_u64 decimal_radix = 10'000'000'000'000'000'000ULL;
// 3^40: an odd radix, so no zero words are ever stripped from its powers.
constexpr km_u64 odd_radix = 12'157'665'459'056'928'801ULL;

using kalvex_test::oracle_words;
using kalvex_test::random_fraction;

struct ConvertCase {
    const char* name;
    km_u64 R;
    km_u64 N;
    km_u64 threads;
};

// Lengths around the leaf size, the first split, and a tree deep enough for
// parallel branches (L = 10 with 4 threads forks twice).
const ConvertCase convert_cases[] = {
    {"one_word", decimal_radix, 1, 1},         {"leaf_15", decimal_radix, 15, 1},
    {"first_split_16", decimal_radix, 16, 1},  {"split_17", decimal_radix, 17, 1},
    {"odd_length_101", decimal_radix, 101, 1}, {"thousand", decimal_radix, 1000, 1},
    {"thousand_4_threads", decimal_radix, 1000, 4}, {"forking_8000", decimal_radix, 8000, 4},
    {"radix_10", 10, 700, 1},                  {"radix_16", 16, 500, 1},
    {"odd_radix", odd_radix, 600, 1},           {"radix_2", 2, 300, 1},
};

TEST(RadixConvert, MatchesGmpOnRandomFractions) {
    std::mt19937_64 random(20261216);
    for (const ConvertCase& c : convert_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<km_u64> fraction = random_fraction(c.R, c.N, random);
        const std::int64_t bytes = kxr_CBR_memory_B(c.R, c.N, c.threads);
        ASSERT_GT(bytes, 0);
        void* block = std::aligned_alloc(64, (static_cast<size_t>(bytes) + 63) & ~size_t{63});
        std::vector<km_u64> words(c.N, ~km_u64{0});
        km_u64 overlap = 0;
        const int result = kxr_CBR_convert_B(&no_tables, c.R, words.data() + c.N, c.N, &overlap,
                                             fraction.data() + fraction.size(), fraction.size(), block, c.threads,
                                             nullptr);
        std::free(block);
        ASSERT_EQ(result, 0);
        const std::vector<km_u64> expected = oracle_words(fraction, c.R, c.N);
        // The lowest word carries the truncation error of the fraction's
        // window; every word above it is exact.
        for (km_u64 i = c.N - 1; i >= 1; i--) {
            ASSERT_EQ(words[i], expected[i]) << "word " << i << " of " << c.N;
        }
        EXPECT_LE(words[0] > expected[0] ? words[0] - expected[0] : expected[0] - words[0], 1u);
    }
}

// Canary words behind a block of exactly the planned size.
constexpr km_u64 block_canary = 0x5EA1ED0FF1CE0B1Dull;
constexpr std::size_t block_canary_words = 64;

// The conversion through this build's own products (twiddle tables built as
// a computation builds them) at 1, 2, 3 and 8 threads, on exactly the block
// the estimate counts: lengths whose trees fork right below the first
// product, so that branches of every depth run side by side from the top,
// and lengths whose transforms leave no room for that. Every thread count
// gives the same words, GMP's words.
TEST(RadixConvert, ThreadCountsGiveGmpWordsInThePlannedBlock) {
    const km_u64 lengths[] = {20'000, 70'001, 100'003};
    const km_u64 thread_counts[] = {1, 2, 3, 8};
    const km_u64 largest = 100'003;
    const km_u64 table_bits = (largest * 2 + 100) * 128;
    std::vector<unsigned char> table_storage(kxr_table_memory(table_bits) + 32);
    km_MULv3::TwiddleTables tables{};
    void* table_block = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(table_storage.data()) + 31) &
                                                ~std::uintptr_t{31});
    kxr_build_tables(tables, table_block, table_bits);

    std::mt19937_64 random(20261218);
    int forked_at_top = 0;
    for (const km_u64 N : lengths) {
        SCOPED_TRACE(N);
        const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
        const std::vector<km_u64> expected = oracle_words(fraction, decimal_radix, N);
        std::vector<km_u64> first_words;
        for (const km_u64 threads : thread_counts) {
            SCOPED_TRACE(threads);
            kmp_CBRv2_ci_btrf_ap plan;
            ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, &tables, decimal_radix, N, threads, threads), 0);
            if (threads > 1 && plan.fork_depth[plan.levels - 2] == 1) forked_at_top++;
            const std::int64_t bytes = kxr_CBR_memory_B(decimal_radix, N, threads);
            ASSERT_GT(bytes, 0);
            const std::size_t block_words = (static_cast<std::size_t>(bytes) + 7) / 8;
            std::vector<km_u64> block(block_words + block_canary_words + 1, block_canary);
            // 16-byte alignment, as the heap gives it, with the canaries right behind the block.
            km_u64* start = block.data() + ((reinterpret_cast<std::uintptr_t>(block.data()) & 15) != 0 ? 1 : 0);
            std::vector<km_u64> words(N, ~km_u64{0});
            const int result = kxr_CBR_convert_B(&tables, decimal_radix, words.data() + N, N, nullptr,
                                                 fraction.data() + fraction.size(), fraction.size(), start, threads,
                                                 nullptr);
            ASSERT_EQ(result, 0);
            for (std::size_t i = 0; i < block_canary_words; i++) {
                ASSERT_EQ(start[block_words + i], block_canary) << "canary " << i;
            }
            if (first_words.empty()) {
                first_words = words;
                for (km_u64 i = N - 1; i >= 1; i--) {
                    ASSERT_EQ(words[i], expected[i]) << "word " << i;
                }
                EXPECT_LE(words[0] > expected[0] ? words[0] - expected[0] : expected[0] - words[0], 1u);
            } else {
                EXPECT_TRUE(words == first_words);
            }
        }
    }
    // Both kinds of tree ran.
    EXPECT_GT(forked_at_top, 0);
    EXPECT_LT(forked_at_top, 3 * 3);
}

TEST(RadixConvert, ShortFractionIsPaddedWithZeros) {
    // 0.5 in one word: every decimal digit after the first 5 is 0.
    const std::vector<km_u64> fraction = {km_u64{1} << 63};
    const km_u64 N = 40;
    std::vector<km_u64> words(N);
    const std::int64_t bytes = kxr_CBR_memory_B(decimal_radix, N, 1);
    void* block = std::aligned_alloc(64, (static_cast<size_t>(bytes) + 63) & ~size_t{63});
    ASSERT_EQ(kxr_CBR_convert_B(&no_tables, decimal_radix, words.data() + N, N, nullptr, fraction.data() + 1, 1,
                                block, 1, nullptr),
              0);
    std::free(block);
    EXPECT_EQ(words[N - 1], 5'000'000'000'000'000'000ULL);
    for (km_u64 i = 0; i + 1 < N; i++) EXPECT_EQ(words[i], 0u) << i;
}

TEST(RadixConvertPlan, LevelsOfSmallLengths) {
    kmp_CBRv2_ci_btrf_ap plan;
    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, 1, 16, 1, 1), -3);
    EXPECT_EQ(kxr_CBR_memory_B(0, 16, 1), -1);

    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, decimal_radix, 15, 1, 1), 0);
    EXPECT_EQ(plan.levels, 0);
    EXPECT_EQ(plan.base_size, 15u);
    EXPECT_EQ(plan.radix_zeros, 19u);
    EXPECT_NEAR(plan.words_per_digit, 0.9861974031696857, 1e-15);
    EXPECT_NEAR(plan.odd_words_per_digit, 0.6893224031696857, 1e-15);

    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, decimal_radix, 16, 1, 1), 0);
    EXPECT_EQ(plan.levels, 1);
    EXPECT_EQ(plan.base_size, 8u);
    EXPECT_EQ(plan.window[0], 11u);
    EXPECT_EQ(plan.power_zeros[0], 2u);
    EXPECT_EQ(plan.product_length[0], 20u);
    EXPECT_EQ(plan.base_power_zeros, 2u);

    // 10^(19 * 8) by GMP: the base power is exact.
    mpz_t power;
    mpz_init(power);
    mpz_ui_pow_ui(power, decimal_radix, 8);
    std::vector<km_u64> expected(16);
    size_t count = 0;
    mpz_export(expected.data(), &count, -1, sizeof(km_u64), 0, 0, power);
    mpz_clear(power);
    EXPECT_EQ(plan.base_power_zeros + plan.base_power_length, count);
    for (size_t i = 0; i < count; i++) EXPECT_EQ(plan.base_power[i], expected[i]) << i;
}

TEST(RadixConvertPlan, ThousandWordsOnOneThread) {
    kmp_CBRv2_ci_btrf_ap plan;
    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, decimal_radix, 1000, 1, 1), 0);
    const km_u64 windows[] = {11, 19, 35, 67, 130, 256, 508};
    const km_u64 zeros[] = {2, 4, 9, 19, 38, 76, 152};
    ASSERT_EQ(plan.levels, 7);
    EXPECT_EQ(plan.base_size, 8u);
    EXPECT_EQ(plan.ram_levels, 7);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(plan.window[i], windows[i]) << i;
        EXPECT_EQ(plan.power_zeros[i], zeros[i]) << i;
        EXPECT_EQ(plan.fork_depth[i], 0) << i;
    }
}

TEST(RadixConvertPlan, BillionDigitsOnEightThreads) {
    kmp_CBRv2_ci_btrf_ap plan;
    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, decimal_radix, 52'631'581, 8, 8), 0);
    ASSERT_EQ(plan.levels, 22);
    EXPECT_EQ(plan.base_size, 13u);
    EXPECT_EQ(plan.thread_depth, 3);
    // The block is laid out for forks below the top three levels, the ram
    // levels starting where the third fork has been made. The conversion may
    // fork higher where the block holds the products: never lower, one fork
    // a level, each halving the threads of a product, the first product
    // always on all of them.
    EXPECT_EQ(plan.ram_levels, 17);
    EXPECT_EQ(plan.fork_depth[21], 0);
    EXPECT_EQ(plan.level_threads[21], 8u);
    for (int i = 0; i < 22; i++) {
        SCOPED_TRACE(i);
        const int block_depth = i >= 19 ? 0 : i == 18 ? 1 : i == 17 ? 2 : 3;
        EXPECT_GE(plan.fork_depth[i], block_depth);
        EXPECT_LE(plan.fork_depth[i], 3);
        if (i < 21) {
            EXPECT_LE(plan.fork_depth[i] - plan.fork_depth[i + 1], 1);
            EXPECT_GE(plan.fork_depth[i], plan.fork_depth[i + 1]);
        }
        EXPECT_EQ(plan.level_threads[i], km_u64{8} >> plan.fork_depth[i]);
    }
}

// The block a conversion takes is what the output's memory estimate counts.
// The values (of the tests' build) are those of the schedule that forks
// below the top three levels, which every estimate so far was made with.
TEST(RadixConvertPlan, BlockSizesAreThoseOfTheEstimates) {
    const std::pair<ConvertCase, std::int64_t> cases[] = {
        {{"thousand_1", decimal_radix, 1000, 1}, 106'160},
        {{"pi_2_23_words_8", decimal_radix, 441'507, 8}, 48'138'880},
        {{"pi_2_23_words_3", decimal_radix, 441'507, 3}, 35'560'192},
        {{"pi_1e8_words_8", decimal_radix, 5'263'159, 8}, 439'757'824},
        {{"billion_8", decimal_radix, 52'631'581, 8}, 3'903'421'024},
    };
    for (const auto& [c, bytes] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kxr_CBR_memory_B(c.R, c.N, c.threads), bytes);
    }
}

TEST(RadixConvertPlan, OddRadixStripsNoZeros) {
    kmp_CBRv2_ci_btrf_ap plan;
    ASSERT_EQ(kmp_CBRv2_ci_btrf_ap_make(plan, nullptr, odd_radix, 5000, 1, 1), 0);
    EXPECT_EQ(plan.radix_zeros, 0u);
    for (int i = 0; i < plan.levels; i++) EXPECT_EQ(plan.power_zeros[i], 0u) << i;
}

// The overlap repair on a top part of three digits (lowest first).
struct RepairCase {
    const char* name;
    km_u64 C;
    km_u64 D;
    std::vector<km_u64> before;
    std::vector<km_u64> after;
    int result;
};

TEST(RadixConvertOverlap, RepairTable) {
    constexpr km_u64 R = 10;
    const RepairCase cases[] = {
        {"equal", 4, 4, {1, 2, 3}, {1, 2, 3}, 0},
        {"top_too_small", R - 1, 0, {R - 1, R - 1, 5}, {0, 0, 6}, 0},
        {"top_too_large", 0, R - 1, {0, 7, 1}, {R - 1, 6, 1}, 0},
        {"one_above", 6, 5, {1, 2, 3}, {1, 2, 3}, 0},
        {"one_below", 4, 5, {1, 2, 3}, {1, 2, 3}, 0},
        {"mismatch", 5, 9, {1, 2, 3}, {1, 2, 3}, kmp_CBR_overlap_mismatch},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<km_u64> digits = c.before;
        const auto run = run_in_child("", [&] {
            return std::to_string(kmp_CBR_repair_overlap(R, digits.data(), 3, c.C, c.D, 1234, "who"));
        });
        EXPECT_EQ(run.result, std::to_string(c.result));
        kmp_CBR_repair_overlap(R, digits.data(), 3, c.C, c.D, 1234, "quiet");
        EXPECT_EQ(digits, c.after);
        if (c.result != 0) {
            const std::string text = strip_colours(run.output);
            EXPECT_NE(text.find("who(): Overlap Mismatch\n"), std::string::npos) << text;
            EXPECT_NE(text.find("RL       = 1,234\nExpected = 9\nActual   = 5\n"), std::string::npos) << text;
        }
    }
}

TEST(RadixConvertOverlap, RadixTwoRepairsRatherThanAccepts) {
    std::vector<km_u64> digits = {1, 0};
    EXPECT_EQ(kmp_CBR_repair_overlap(2, digits.data(), 2, 1, 0, 4, "who"), 0);
    EXPECT_EQ(digits, (std::vector<km_u64>{0, 1}));
}

// Adds one to the top digit of every leaf: the overlap of some split sees it.
void corrupt_leaf(km_u64* digits_end, km_u64 RL) {
    if (RL > 0) digits_end[-1] = (digits_end[-1] + 5) % decimal_radix;
}

TEST(RadixConvert, CorruptedLeafIsReportedAsFailure) {
    const auto run = run_in_child("", [] {
        std::mt19937_64 random(7);
        const km_u64 N = 200;
        const std::vector<km_u64> fraction = random_fraction(decimal_radix, N, random);
        std::vector<km_u64> words(N);
        const std::int64_t bytes = kxr_CBR_memory_B(decimal_radix, N, 1);
        void* block = std::aligned_alloc(64, (static_cast<size_t>(bytes) + 63) & ~size_t{63});
        kxr_CBR_leaf_fault = corrupt_leaf;
        const int result = kxr_CBR_convert_B(&no_tables, decimal_radix, words.data() + N, N, nullptr,
                                             fraction.data() + fraction.size(), fraction.size(), block, 1, nullptr);
        std::free(block);
        return std::to_string(result);
    });
    EXPECT_EQ(run.result, std::to_string(kmp_CBR_overlap_mismatch));
    EXPECT_NE(strip_colours(run.output).find("kmh_CBRv2_ci_btrf_L(): Overlap Mismatch"), std::string::npos);
}

}  // namespace

}  // namespace radix_convert_test
