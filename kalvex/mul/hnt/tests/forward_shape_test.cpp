// The forward-transform parameters of swap mode: the split of a row's levels
// into passes and in-memory levels, the byte sizes, the choice of k under a
// memory limit, and the memory estimate over the rows. Expected values are
// worked by hand from the row (b = m << s, n = b >> 7, E = 4 (n + 1)); only
// the block-product workspace is taken from the block products themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr km_u64 budget_1mib = km_u64{1} << 20;
constexpr km_u64 no_limit = ~km_u64{0};
constexpr km_u64 longest_bits = 8'795'824'586'752;

km_u64 round16(km_u64 x) { return (x + 15) & ~km_u64{15}; }

km_u64 product_scratch(km_u64 n, std::int32_t depth) {
    return round16(round16(km_HNT::block_product_scratch(n)) << depth);
}

struct SplitCase {
    const char* name;
    std::int32_t shift;
    std::int32_t multiplier;
    std::int32_t k_asked;
    km_u64 budget;
    km_u64 threads;
    // Expected, by hand:
    std::int32_t inner_levels;
    std::int32_t max_pass_levels;
    std::int32_t passes;
    std::int32_t pass_levels;
    std::int32_t thread_depth;
    km_u64 thread_scratch_bytes;
    km_u64 pass_buffer_bytes;
    km_u64 inner_buffer_bytes;
    km_u64 stored_bytes;
};

// s = 20, m = 1: n = 8192, E = 32,772, E/2 = 16,386; the stored transform is
// trunc(E 2^20 * 1.0316849148941514) + 3,519,503, rounded down to 16.
const SplitCase split_cases[] = {
    // n = 16, E = 68: k = 4 >= s - 1 falls to 2; two outer levels in one pass.
    {"first row, k lowered to s - 2", 4, 128, 4, budget_1mib, 1, 2, 2, 1, 2, 0, 144, 272, 1088, 3'520'624},
    // n = 120, E = 484: k = 3; 8 threads ask depth 3, min(3 - 2, 3 / 2) = 1.
    {"s = 5, k = 3, threads limited", 5, 480, 4, budget_1mib, 8, 3, 3, 1, 2, 1, 1'936, 1'936, 15'488, 3'535'472},
    // n = 64, E = 260: k = 1, two pass levels: the limit min(-1, 0) is below
    // zero; the shape takes no threads instead of a shift by -1.
    {"depth 3, negative thread limit", 3, 1024, 4, budget_1mib, 8, 1, 1, 2, 2, 0, 528, 1'040, 2'080, 3'521'648},
    // 16 outer levels in 4 passes of 4: k - 4 = 0 leaves no threads.
    {"large row, k = 4", 20, 1, 4, budget_1mib, 4, 4, 4, 4, 4, 0, 65'552, 524'352, 2'097'408, 35'456'270'448},
    {"budget below E/2 keeps k", 20, 1, 7, 1'000, 16, 7, 7, 2, 6, 1, 131'088, 2'097'408, 16'779'264,
     35'456'270'448},
    {"budget exactly E/2 keeps k", 20, 1, 9, 16'386, 1, 9, 9, 2, 5, 0, 65'552, 1'048'704, 67'117'056,
     35'456'270'448},
    {"budget just above E/2 takes one level", 20, 1, 9, 16'387, 1, 9, 8, 2, 5, 0, 65'552, 1'048'704, 67'117'056,
     35'456'270'448},
    // (E << 4) / 2 = 262,176 reaches the budget with r = 5.
    {"budget stops the bound at 5", 20, 1, 9, 200'000, 1, 9, 5, 3, 3, 0, 65'552, 262'176, 67'117'056,
     35'456'270'448},
    {"large budget: bound 4", 20, 1, 9, budget_1mib, 1, 9, 4, 3, 3, 0, 65'552, 262'176, 67'117'056, 35'456'270'448},
    // 64 threads ask depth 6; min(10 - 3, 10 / 2) = 5.
    {"thread depth limited by k / 2", 20, 1, 10, budget_1mib, 64, 10, 4, 3, 3, 5, 2'097'408, 262'176, 134'234'112,
     35'456'270'448},
    // One pass of 9 levels: min(11 - 9, 5) = 2.
    {"thread depth limited by k - pass", 20, 1, 11, 1'000, 64, 11, 11, 1, 9, 2, 262'176, 16'779'264, 268'468'224,
     35'456'270'448},
    // n = 896, E = 3,588: 7 outer levels in 2 passes of 3.
    {"middle row", 12, 28, 5, budget_1mib, 1, 5, 4, 2, 3, 0, 7'184, 28'704, 459'264, 18'681'600},
};

TEST(HntForwardParameters, RowSplitAndSizesByHand) {
    for (const SplitCase& c : split_cases) {
        SCOPED_TRACE(c.name);
        kmf_HNT_tp f(nullptr);
        f.init_from_row(c.shift, c.multiplier, c.k_asked, c.budget, c.threads);
        const km_u64 n = (static_cast<km_u64>(c.multiplier) << c.shift) >> 7;
        EXPECT_EQ(f.ring_words, n);
        EXPECT_EQ(f.element_bytes, 4 * (n + 1));
        EXPECT_EQ(f.pass_budget, c.budget);
        EXPECT_EQ(f.inner_levels, c.inner_levels);
        EXPECT_EQ(f.max_pass_levels, c.max_pass_levels);
        EXPECT_EQ(f.passes, c.passes);
        EXPECT_EQ(f.pass_levels, c.pass_levels);
        EXPECT_EQ(f.thread_depth, c.thread_depth);
        EXPECT_EQ(f.thread_scratch_bytes, c.thread_scratch_bytes);
        EXPECT_EQ(f.product_scratch_bytes, product_scratch(n, c.thread_depth));
        EXPECT_EQ(f.pass_buffer_bytes, c.pass_buffer_bytes);
        EXPECT_EQ(f.inner_buffer_bytes, c.inner_buffer_bytes);
        EXPECT_EQ(f.buffer_bytes, c.thread_scratch_bytes + c.pass_buffer_bytes + c.inner_buffer_bytes +
                                      product_scratch(n, c.thread_depth));
        EXPECT_EQ(f.transform_bytes, c.stored_bytes);
    }
}

struct ShapeCase {
    const char* name;
    km_u64 bits;
    std::int32_t shift;
    std::int32_t multiplier;
    std::int32_t inner_levels;
};

TEST(HntForwardParameters, ConstructorChoosesTheRowAndTheLargestK) {
    // With no memory limit k grows until the split lowers it: k = s - 2.
    const ShapeCase cases[] = {
        {"first row: s = 4, k = 2", 3'584, 4, 128, 2},
        {"first s = 5 row, by its capacity: k = 3", 60'416, 5, 480, 3},
        // 7,936 bits choose s = 3, m = 1024; the length grows by sixteenths
        // (8,432, 8,959, ..., 15,455) until the row s = 4, m = 512.
        {"depth 3 grows to depth 4", 7'936, 4, 512, 2},
        {"long table row", 137'405'399'040, 20, 1, 18},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const kmf_HNT_tp f(c.bits, no_limit, budget_1mib, 1, nullptr);
        EXPECT_EQ(f.shift, c.shift);
        EXPECT_EQ(f.multiplier, c.multiplier);
        EXPECT_EQ(f.inner_levels, c.inner_levels);
        EXPECT_EQ(f.pass_budget, budget_1mib);
        EXPECT_EQ(f.tables, nullptr);
    }
}

TEST(HntForwardParameters, MemoryLimitStopsTheKSearch) {
    // s = 20, m = 1; k from 5 on while the working bytes stay within the limit.
    constexpr km_u64 bits = 137'405'399'040;
    const auto working_at = [](std::int32_t k) {
        kmf_HNT_tp row(nullptr);
        row.init_from_row(20, 1, k, budget_1mib, 2);
        return row.buffer_bytes;
    };
    struct LimitCase {
        const char* name;
        km_u64 limit;
        std::int32_t k;
    };
    const LimitCase cases[] = {
        {"limit of exactly k = 7", working_at(7), 7},
        {"one byte below k = 7", working_at(7) - 1, 6},
        {"one byte below k = 5: k stays 4", working_at(5) - 1, 4},
        {"limit below everything: k stays 4", 1, 4},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const kmf_HNT_tp f(bits, c.limit, budget_1mib, 2, nullptr);
        EXPECT_EQ(f.inner_levels, c.k);
        EXPECT_EQ(f.buffer_bytes, working_at(c.k));
    }
}

TEST(HntForwardParameters, BeyondBothTablesThrows) {
    try {
        const kmf_HNT_tp f(longest_bits + 1, no_limit, budget_1mib, 1, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
    const kmf_HNT_tp last(longest_bits, no_limit, budget_1mib, 1, nullptr);
    EXPECT_EQ(last.capacity_bits, longest_bits);
}

TEST(HntForwardParameters, ObjectInFrontEndStorage) {
    const km_MULv3::TwiddleTables tables{};
    km_MULv3::TransformHolder holder{};
    holder.params = new (holder.storage) kmf_HNT_tp(1'000'000, no_limit, budget_1mib, 2, &tables);
    EXPECT_EQ(holder.params->tables, &tables);
    const kmf_HNT_tp same(1'000'000, 1, 1, 8, nullptr);
    const kmf_HNT_tp other(10'000'000, no_limit, budget_1mib, 2, nullptr);
    EXPECT_TRUE(holder.params->same_parameters(same));
    EXPECT_FALSE(holder.params->same_parameters(other));
    // Without a buffer the operations refuse before any file is touched.
    km_MULv3::FileRegion region{nullptr, 0};
    try {
        holder.params->forward_c32(region, region, 10, nullptr, 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 1 << 28);
    }
    EXPECT_THROW(holder.params->pointwise_sqr(region, region, nullptr, 0, nullptr), km_exception);
    EXPECT_THROW(holder.params->pointwise_mul(region, region, nullptr, 0, nullptr), km_exception);
    EXPECT_THROW(holder.params->inverse_c32(region, region, 0, 10, nullptr, 0, nullptr), km_exception);
}

TEST(HntForwardParameters, AlgorithmObjectMakesTheForwardTransform) {
    // 1,000 64-bit words: products of 64,000 bits.
    const km_HNT::algorithm<unsigned long> c64(longest_bits, "HNT");
    const km_MULv3::TwiddleTables tables{};
    km_MULv3::TransformHolder holder{};
    holder.params = c64.make_ftp(&tables, holder.storage, 1'000, no_limit, budget_1mib, 2);
    ASSERT_EQ(static_cast<void*>(holder.params), static_cast<void*>(holder.storage));
    const kmf_HNT_tp direct(64'000, no_limit, budget_1mib, 2, &tables);
    const auto& made = static_cast<const kmf_HNT_tp&>(*holder.params);
    EXPECT_EQ(made.tables, &tables);
    EXPECT_EQ(made.shift, direct.shift);
    EXPECT_EQ(made.multiplier, direct.multiplier);
    EXPECT_EQ(made.inner_levels, direct.inner_levels);
    EXPECT_EQ(made.buffer_bytes, direct.buffer_bytes);
    EXPECT_EQ(c64.make_ftp(&tables, nullptr, 1'000, no_limit, budget_1mib, 2), nullptr);

    km_u64 disk = 0;
    km_u64 ram = 0;
    c64.get_memory_f(disk, ram, 1'000, budget_1mib, 2);
    km_u64 transform = 0;
    km_u64 working = 0;
    km_HNT::get_memory_f(transform, working, 64'000, budget_1mib, 2);
    EXPECT_EQ(disk, transform);
    EXPECT_EQ(ram, working);
}

// Rows of the two tables in capacity order, as the memory estimate walks
// them; hand values with k = 4, 8 threads and a budget of 1 MiB.
struct WalkedRow {
    km_u64 n;
    std::int32_t thread_depth;
    km_u64 thread_scratch_bytes;
    km_u64 pass_buffer_bytes;
    km_u64 inner_buffer_bytes;
    km_u64 stored_bytes;
};
const WalkedRow short_rows[] = {
    {16, 0, 144, 272, 1'088, 3'520'624},    // s = 4, m = 128: 3,584 bits
    {20, 0, 176, 336, 1'344, 3'520'880},    // s = 4, m = 160: 4,608 bits
    {24, 0, 208, 400, 1'600, 3'521'152},    // s = 4, m = 192: 5,632 bits
    {64, 0, 528, 1'040, 2'080, 3'521'648},  // s = 3, m = 1024: 7,936 bits; thread limit -1
    {80, 0, 656, 1'296, 2'592, 3'522'176},  // s = 3, m = 1280: 9,984 bits; thread limit -1
    {84, 0, 688, 1'360, 2'720, 3'522'304},  // s = 3, m = 1344: 10,496 bits; thread limit -1
    {96, 0, 784, 1'552, 3'104, 3'522'704},  // s = 3, m = 1536: 12,032 bits; thread limit -1
    {120, 0, 976, 1'936, 3'872, 3'523'488}, // s = 3, m = 1920: 15,104 bits; thread limit -1
    {64, 0, 528, 1'040, 4'160, 3'523'792},  // s = 4, m = 512: 15,872 bits
};
const WalkedRow long_rows[] = {
    {4, 0, 48, 320, 1'280, 3'524'784},  // s = 8, m = 2: 8,192 bits
    {4, 2, 160, 80, 1'280, 3'530'064},  // s = 9, m = 1: 16,384 bits
};

TEST(HntForwardParameters, MemoryEstimateWalksBothTables) {
    struct EstimateCase {
        const char* name;
        km_u64 bits;
        std::size_t short_walked;
        std::size_t long_walked;
    };
    const EstimateCase cases[] = {
        {"1 bit: the first row of each table", 1, 1, 1},
        {"up to s = 4, m = 192", 5'632, 3, 1},
        // The first choice, s = 3, m = 1024, makes a forward transform of the
        // row s = 4, m = 512: the walk goes on to that row's capacity.
        {"depth 3 first: on to the row the transform takes", 7'936, 9, 2},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.name);
        km_u64 largest_working = 0;
        km_u64 largest_stored = 0;
        const auto take = [&](const WalkedRow& row) {
            largest_working = std::max(largest_working, row.thread_scratch_bytes + row.pass_buffer_bytes +
                                                            row.inner_buffer_bytes +
                                                            product_scratch(row.n, row.thread_depth));
            largest_stored = std::max(largest_stored, row.stored_bytes);
        };
        std::for_each(short_rows, short_rows + c.short_walked, take);
        std::for_each(long_rows, long_rows + c.long_walked, take);
        km_u64 transform = 0;
        km_u64 working = 0;
        km_HNT::get_memory_f(transform, working, c.bits, budget_1mib, 8);
        EXPECT_EQ(transform, 2 * largest_stored);
        EXPECT_EQ(working, largest_working);
    }
}

TEST(HntForwardParameters, MemoryEstimateCoversTheTransformMade) {
    // Lengths in steps of about a tenth across both tables, the rows of
    // depth 3 included; a transform made within the estimated memory fits
    // the estimate.
    for (km_u64 bits = 1'000; bits <= longest_bits; bits += bits / 10 + 1) {
        for (const km_u64 threads : {km_u64{1}, km_u64{8}}) {
            km_u64 transform = 0;
            km_u64 working = 0;
            km_HNT::get_memory_f(transform, working, bits, budget_1mib, threads);
            const kmf_HNT_tp f(bits, working, budget_1mib, threads, nullptr);
            EXPECT_LE(f.buffer_bytes, working) << bits << " bits, " << threads << " threads";
            EXPECT_LE(2 * f.transform_bytes, transform) << bits << " bits, " << threads << " threads";
        }
    }
}

TEST(HntForwardParameters, MemoryEstimateThrowsBeyondBothTables) {
    km_u64 transform = 0;
    km_u64 working = 0;
    km_HNT::get_memory_f(transform, working, longest_bits, budget_1mib, 1);
    EXPECT_GT(transform, 0u);
    try {
        km_HNT::get_memory_f(transform, working, longest_bits + 1, budget_1mib, 1);
        ADD_FAILURE() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
    }
}

}  // namespace
