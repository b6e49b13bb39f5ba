// The version-1 parameter rows, the choice of a row, and the thread plan and
// memory of the product parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "kalvex/mul/vst/v1/parameters.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using km_VST::ctp_t;
using km_VST::mtp_t;

// Checks the parameter table and what is derived from it. A ctp_t is loaded by index, selected by
// length or filled by hand, and an mtp_t built from it gives the depths, thread count and buffer
// sizes. Selection by first fit relies on the strict ascent of the rows, which is tested first.
// get_memory is then compared with sizes computed from such plans.
TEST(VstParameters, RowsAscendAndTheTellingRowsHoldTheirLengths) {
    std::int64_t previous = 0;
    for (int i = 0; i < km_VST::parameter_row_count; ++i) {
        ctp_t row;
        row.load_row(i);
        EXPECT_GT(row.max_bits, previous) << i;
        previous = row.max_bits;
        const std::int32_t leaf[] = {0, 6, 0, 5, 0, 4, 0, 4};
        EXPECT_EQ(row.leaf_log2, leaf[row.odd_factor]) << i;
    }
    struct Telling {
        int row;
        std::int64_t max_bits;
    };
    for (const Telling t : {Telling{0, 1'179'648}, Telling{5, 2'752'512}, Telling{161, 184'717'953'466'368},
                            Telling{168, 633'318'697'598'976}}) {
        ctp_t row;
        row.load_row(t.row);
        EXPECT_EQ(row.max_bits, t.max_bits) << t.row;
    }
}

TEST(VstParameters, SelectTakesTheFirstRowThatReachesTheLength) {
    struct Row {
        std::uint64_t bits;
        int prime_count, odd_factor, outer_log2;
    };
    // The limit of a row is inclusive: 1,179,648 bits still take row 0, and one bit more moves on
    // to 4/5/8, which reaches 5 * 2^12 * 72 = 1,474,560.
    for (const Row r : {Row{1, 4, 1, 8}, Row{1'179'648, 4, 1, 8}, Row{1'179'649, 4, 5, 8},
                        Row{633'318'697'598'976, 4, 1, 37}}) {
        ctp_t row;
        row.select(r.bits);
        EXPECT_EQ(row.prime_count, r.prime_count) << r.bits;
        EXPECT_EQ(row.odd_factor, r.odd_factor) << r.bits;
        EXPECT_EQ(row.outer_log2, r.outer_log2) << r.bits;
    }
    ctp_t row;
    try {
        row.select(633'318'697'598'977);
        ADD_FAILURE() << "no row should serve one bit more";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
    // For the same length that makes select throw, get_memory reports the largest 64-bit value
    // instead.
    EXPECT_EQ(km_VST::get_memory(633'318'697'598'977, 1), ~std::uint64_t{0});
}

TEST(VstParameters, ThreadPlanAndWorkDepth) {
    struct Row {
        const char* name;
        std::int32_t prime_count, odd_factor, outer_log2;
        std::uint64_t threads_asked;
        std::int32_t inner_depth, outer_split;
        std::uint64_t threads;
    };
    // The expected inner depths equal half the outer levels, rounded up, unless the 768 KiB limit
    // is lower: 9 levels give 5, but 18 give 8 and not 9. Threads are capped at 16 in the k2 = 8
    // row, and 3 stay 3 without rounding to a power of two.
    const Row rows[] = {
        // 4 primes, e 1: blocks of 2,048 bytes, 2^8 of them within 768 KiB
        // when the levels allow.
        {"4/1/9, one thread", 4, 1, 9, 1, 5, 4, 1},
        {"no threads behave as one", 4, 1, 8, 0, 4, 4, 1},
        {"64 threads on k2 = 8", 4, 1, 8, 64, 4, 4, 16},
        {"4/1/18", 4, 1, 18, 4, 8, 8, 4},
        // 8 primes, e 7: blocks of 7,168 bytes, 2^6 of them within 768 KiB.
        {"8/7/20, 3 threads", 8, 7, 20, 3, 6, 6, 3},
    };
    for (const Row& r : rows) {
        ctp_t row;
        row.prime_count = r.prime_count;
        row.odd_factor = r.odd_factor;
        row.leaf_log2 = r.odd_factor == 1 ? 6 : r.odd_factor == 3 ? 5 : 4;
        row.outer_log2 = r.outer_log2;
        // The shape is set by hand, so max_bits has to be derived from it before the row goes to
        // the plan.
        row.update_max_bits();
        const mtp_t p(nullptr, row, r.threads_asked);
        EXPECT_EQ(p.inner_depth, r.inner_depth) << r.name;
        EXPECT_EQ(p.outer_split, r.outer_split) << r.name;
        EXPECT_EQ(p.threads, r.threads) << r.name;
        // The logarithm rounded up: 3 threads give 64 - clz(2) = 2, and 16 give 4. One thread is
        // split off because clz of zero is undefined.
        EXPECT_EQ(p.thread_log2, p.threads < 2 ? 0 : 64 - __builtin_clzll(p.threads - 1)) << r.name;
        EXPECT_EQ(p.transform_bytes, p.packed_block_bytes << p.outer_log2) << r.name;
        // A 64-bit double is packed into 48 bits, so a block of 2,048 bytes takes 1,536.
        EXPECT_EQ(p.packed_block_bytes, 3 * p.block_bytes / 4) << r.name;
        EXPECT_EQ(p.scratch_bytes, p.pass_buffer_bytes + p.point_buffer_bytes + p.column_buffer_bytes + p.carry_bytes)
            << r.name;
    }
    // 768 KiB hold 384 blocks of 2,048 bytes, hence 2^8. The next two calls are limited by their
    // levels, and the last fills the 768 KiB exactly with 2^4 blocks.
    EXPECT_EQ(km_VST::work_depth(2048, 20), 8);
    EXPECT_EQ(km_VST::work_depth(2048, 6), 6);
    EXPECT_EQ(km_VST::work_depth(2048, 4), 4);
    EXPECT_EQ(km_VST::work_depth(786'432 / 16, 20), 4);
}

TEST(VstParameters, MemoryIsTheLargestNeedOfTheRowsUpToTheLength) {
    // The scratch area plus one transform for each of two operands.
    const auto need = [](int i, std::uint64_t threads) {
        ctp_t row;
        row.load_row(i);
        const mtp_t p(nullptr, row, threads);
        return p.scratch_bytes + 2 * p.transform_bytes;
    };
    EXPECT_EQ(km_VST::get_memory(1000, 2), need(0, 2));
    ctp_t row10;
    row10.load_row(10);
    std::uint64_t largest = 0;
    for (int i = 0; i <= 10; ++i) largest = std::max(largest, need(i, 2));
    // The maximum runs over the shorter rows too, since a row further down the table could need
    // more than the one selected.
    EXPECT_EQ(km_VST::get_memory(static_cast<std::uint64_t>(row10.max_bits) - 5, 2), largest);
}

}  // namespace
