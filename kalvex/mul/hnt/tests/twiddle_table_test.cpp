// The twiddle table the HNT plans serves the exact-length FFT of every row's
// ring size, by the drivers' own depth rule for a size code (a table of
// depth d in a family serves that family's lengths f 2^(d - 1)).
#include <gtest/gtest.h>

#include <utility>

#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/twiddle_table.h"
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/mul/hnt/shape.h"

namespace {

// The drivers need level power + 1 of the length's family, and the power-of-
// two family down to power - 1 for the odd lengths.
bool covers(const km_FFTv2::table_d& plan, int code) {
    const int s = km_FFTv2::code_power(code);
    switch (km_FFTv2::code_odd_factor(code)) {
        case 1: return plan.depth1 >= s + 1;
        case 3: return plan.depth1 >= s - 1 && plan.depth3 >= s + 1;
        case 5: return plan.depth1 >= s - 1 && plan.depth5 >= s + 1;
        default: return false;
    }
}

TEST(HntTwiddleTable, EveryRowsTableCoversItsBlockFft) {
    int fft_rows = 0;
    for (const auto& [table, rows] : {std::pair{km_HNT::short_table.data(), km_HNT::short_table_rows},
                                      std::pair{km_HNT::long_table.data(), km_HNT::long_table_rows}}) {
        for (std::size_t i = 0; i < rows; ++i) {
            const km_u64 n = km_HNT::row_ring_words(table[i]);
            if (n < 32) {
                continue;
            }
            ++fft_rows;
            const int exact = km_FFTv2::exact_row_for(32 * n);
            ASSERT_GE(exact, 0) << "no exact FFT for row " << i;
            const int code = static_cast<int>(km_FFTv2::exact_table[static_cast<std::size_t>(exact)].code);
            km_FFTv2::table_d plan;
            km_HNT::plan_block_twiddles(plan, km_HNT::row_capacity(table[i]));
            EXPECT_TRUE(covers(plan, code)) << "row " << i << " shift " << table[i].shift << " multiplier "
                                            << table[i].multiplier << " code " << code;
        }
    }
    EXPECT_GT(fft_rows, 0);
}

// The ordinary plan of a ring size alone misses some exact lengths: the
// fault the block plan mends.
TEST(HntTwiddleTable, OrdinaryPlanAloneFallsShortSomewhere) {
    bool some_short = false;
    for (std::size_t i = 0; i < km_HNT::short_table_rows && !some_short; ++i) {
        const km_u64 n = km_HNT::row_ring_words(km_HNT::short_table[i]);
        if (n < 32) continue;
        const int exact = km_FFTv2::exact_row_for(32 * n);
        km_FFTv2::table_d ordinary;
        ordinary.plan(km_HNT::get_table_size(km_HNT::row_capacity(km_HNT::short_table[i])));
        some_short = !covers(ordinary, static_cast<int>(km_FFTv2::exact_table[static_cast<std::size_t>(exact)].code));
    }
    EXPECT_TRUE(some_short);
}

}  // namespace
