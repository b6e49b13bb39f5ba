#include "kalvex/constants/memory_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr km_u64 all_ones = ~km_u64{0};

// A stand-in for the digit layer's conversion sizing with fixed answers, put
// in place for one test and taken out again.
class FakeConversion {
public:
    FakeConversion(km_u64 memory, km_u64 tables) {
        answer_memory = memory;
        answer_tables = tables;
        kxr_CBR_sizing = {[](km_u64, km_u64, km_u64) { return answer_memory; },
                          [](km_u64, km_u64, km_u64) { return answer_tables; },
                          [](km_u64, km_u64, km_u64, km_u64, km_u64, km_u64& m, km_u64& d) {
                              m = answer_memory;
                              d = answer_tables;
                              return 0;
                          },
                          [](km_u64, km_u64, km_u64, km_u64, km_u64, km_u64& o1, km_u64& o2, km_u64& o3,
                             km_u64& o4) {
                              o1 = o2 = 0;
                              o3 = answer_memory;
                              o4 = answer_tables;
                              return 0;
                          }};
    }
    ~FakeConversion() { kxr_CBR_sizing = {nullptr, nullptr, nullptr, nullptr}; }

    static inline km_u64 answer_memory = 0;
    static inline km_u64 answer_tables = 0;
};

TEST(MemoryModel, SqrtAtOneThousandWords) {
    // MUL(1108) + 8 (2 * 1000 + 209) = MUL(1108) + 17,672 bytes.
    const std::unique_ptr<kxr_Constant> sqrt2(kxr_make_constant(kxr_constant_id_sqrt, 2, 1000));
    km_u64 memory = 0;
    ASSERT_TRUE(sqrt2->get_memory_B(0, 1000, 19000, 1, memory));
    EXPECT_EQ(memory, km_MULv3::memory_c64(1108, 1) + 17'672);

    // With a conversion: m = max(m, x + 8 L + 8 dw, y + 8 L), L = 1100 base
    // words and dw = 19000 / 19 + 3 = 1003 decimal words.
    {
        const FakeConversion conversion(50'000'000, 10);
        ASSERT_TRUE(sqrt2->get_memory_B(0, 1000, 19000, 1, memory));
        EXPECT_EQ(memory, 50'000'000u + 8 * 1100 + 8 * 1003);
    }
    {
        const FakeConversion conversion(10, 60'000'000);
        ASSERT_TRUE(sqrt2->get_memory_B(0, 1000, 19000, 1, memory));
        EXPECT_EQ(memory, 60'000'000u + 8 * 1100);
    }
    // A conversion without a size leaves the estimate without its term.
    {
        const FakeConversion conversion(all_ones, 10);
        ASSERT_TRUE(sqrt2->get_memory_B(0, 1000, 19000, 1, memory));
        EXPECT_EQ(memory, km_MULv3::memory_c64(1108, 1) + 17'672);
    }
}

TEST(MemoryModel, ConversionTermUsesEachConstantsBaseWords) {
    // ArcCoth, Zeta(3), the lemniscate and Catalan convert from w words, the
    // others from w + 100; a conversion far above every other phase shows it.
    const km_u64 w = 500;
    const km_u64 digits = 9500;
    const km_u64 dw = digits / 19 + 3;
    const km_u64 huge = 1'000'000'000;
    const FakeConversion conversion(huge, 0);
    const struct {
        std::int32_t id;
        std::uint64_t parameter;
        km_u64 base_words;
    } cases[] = {{0, 2, w + 100}, {1, 0, w + 100}, {2, 0, w + 100}, {3, 0, w + 100}, {4, 10, w},
                 {5, 10, w + 100}, {6, 0, w},      {7, 0, w},       {8, 0, w},       {9, 0, w + 100},
                 {10, 12, w + 100}};
    for (const auto& c : cases) {
        const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(c.id, c.parameter, w));
        for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
            SCOPED_TRACE(constant->get_name() + " " + std::to_string(algorithm));
            km_u64 memory = 0;
            ASSERT_TRUE(constant->get_memory_B(algorithm, w, digits, 2, memory));
            EXPECT_EQ(memory, huge + 8 * c.base_words + 8 * dw);
        }
    }
}

TEST(MemoryModel, UnknownAlgorithmAddsOnlyTheConversion) {
    const FakeConversion conversion(1000, 0);
    const std::unique_ptr<kxr_Constant> pi(kxr_make_constant(kxr_constant_id_pi, 0, 100));
    km_u64 memory = 0;
    ASSERT_TRUE(pi->get_memory_B(5, 100, 1900, 1, memory));
    EXPECT_EQ(memory, 1000u + 8 * 200 + 8 * 103);
}

TEST(MemoryModel, EstimatesGrowWithTheSize) {
    for (std::int32_t id = 0; id <= 10; ++id) {
        const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(id, id == 10 ? 12 : 7, 1000));
        for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
            SCOPED_TRACE(constant->get_name() + " " + std::to_string(algorithm));
            km_u64 small = 0;
            km_u64 large = 0;
            ASSERT_TRUE(constant->get_memory_B(algorithm, 100, 1900, 1, small));
            ASSERT_TRUE(constant->get_memory_B(algorithm, 10'000, 190'000, 1, large));
            // At least the result itself, and more for the larger size.
            EXPECT_GE(small, 8 * 100u);
            EXPECT_GT(large, small);
        }
    }
}

TEST(MemoryModel, SwapBudgetAboveEveryNeedIsTheAnswer) {
    const km_u64 budget = km_u64{1} << 40;
    for (std::int32_t id = 0; id <= 10; ++id) {
        const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(id, id == 10 ? 12 : 7, 1000));
        for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
            SCOPED_TRACE(constant->get_name() + " " + std::to_string(algorithm));
            km_u64 memory = 0;
            km_u64 disk = 0;
            try {
                ASSERT_TRUE(constant->get_memory_S(algorithm, 1000, 19000, budget, 1 << 20, 2, memory, disk));
                EXPECT_EQ(memory, budget);
                EXPECT_GT(disk, 8 * 1000u);
                // The minimum: what the computation needs with no budget.
                ASSERT_TRUE(constant->get_memory_S(algorithm, 1000, 19000, 0, 1 << 20, 2, memory, disk));
                EXPECT_LT(memory, budget);
            } catch (const km_exception& e) {
                // A build whose swap-mode transform rows are still missing
                // reports that no row covers the length, through the estimate.
                EXPECT_EQ(e.code, -4);
            }
        }
    }
}

// Every row follows the one before it, the first starts at 0 and the last
// ends at N.
void expect_partition(const kx_BSS_Table& table) {
    ASSERT_FALSE(table.rows.empty());
    EXPECT_EQ(table.rows.front().first, 0u);
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
        EXPECT_EQ(table.rows[i].first, table.rows[i - 1].end) << "row " << i;
        EXPECT_LT(table.rows[i].first, table.rows[i].end) << "row " << i;
    }
    EXPECT_EQ(table.rows.back().end, table.terms);
    EXPECT_EQ(table.rows.back().end_precision, 0u);
}

TEST(BuildASR, LastRowAlwaysReachesTheLastTerm) {
    // With no memory budget every row after the first is an ASR row. Small
    // sizes end the walk right after the switch to ASR rows, where a table
    // could stop at the switching chunk and leave the last terms unsummed.
    int switched_at_the_end = 0;
    for (std::int32_t k = 3; k <= 14; ++k) {
        const Series_EulerGamma_BM_C series(false, 15, 8, k);
        for (km_u64 words = 1; words <= 400; words += 7) {
            SCOPED_TRACE("k " + std::to_string(k) + " words " + std::to_string(words));
            kx_BSS_Table table;
            table.build_ASR(series, words, 0, 2, 1.0);
            EXPECT_EQ(table.terms, series.get_terms(words));
            EXPECT_EQ(table.words, words);
            expect_partition(table);
            for (std::size_t i = 1; i < table.rows.size(); ++i) {
                EXPECT_EQ(table.rows[i].ASR, 1) << "row " << i;
            }
            if (table.rows.size() == 2) {
                ++switched_at_the_end;
            }
        }
    }
    EXPECT_GT(switched_at_the_end, 0);
}

TEST(BuildASR, WithoutRoomForAnASRRowItIsTheExactTable) {
    // A budget of one byte never holds a row's recursion: the rows are those
    // of the exact table.
    for (std::int32_t k = 4; k <= 12; k += 4) {
        const Series_EulerGamma_BM_C series(false, 15, 8, k);
        for (km_u64 words : {5u, 60u, 300u}) {
            SCOPED_TRACE("k " + std::to_string(k) + " words " + std::to_string(words));
            kx_BSS_Table exact;
            exact.build(series, words, 1.0);
            kx_BSS_Table asr;
            asr.build_ASR(series, words, 1, 2, 1.0);
            ASSERT_EQ(asr.rows.size(), exact.rows.size());
            for (std::size_t i = 0; i < asr.rows.size(); ++i) {
                EXPECT_EQ(asr.rows[i].first, exact.rows[i].first);
                EXPECT_EQ(asr.rows[i].end, exact.rows[i].end);
                EXPECT_EQ(asr.rows[i].size, exact.rows[i].size);
                EXPECT_EQ(asr.rows[i].precision, exact.rows[i].precision);
                EXPECT_EQ(asr.rows[i].end_precision, exact.rows[i].end_precision);
                EXPECT_EQ(asr.rows[i].ASR, 0);
            }
        }
    }
}

}  // namespace
