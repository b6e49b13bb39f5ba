// The planning half of the series engine: log-factorial, range sizes, the
// size-balanced split, the chunk-end searches, the parameter table (against a
// plain linear-scan reference of its rule), the memory bounds (worked by hand
// from the rule) and the table printer.
#include "kalvex/constants/series/series_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr double W = kx_nats_per_word;

// A series whose sizes are given by two straight lines: size_per_term nats of
// integers and worth_per_term nats of precision per term. It counts the
// log_size evaluations so that the searches can be watched.
class LinearSeries final : public kx_BSS {
public:
    LinearSeries(double size_per_term, double worth_per_term, km_u64 terms, km_u64 overhead = 8)
        : kx_BSS(false, overhead, 8), size_per_term(size_per_term), worth_per_term(worth_per_term), terms(terms) {}
    km_u64 get_terms(km_u64) const override { return terms; }
    double log_size(double n) const override {
        ++evaluations;
        return size_per_term * n;
    }
    double log_precision(km_u64 a, km_u64 b) const override {
        return worth_per_term * static_cast<double>(b - a);
    }
    double size_per_term;
    double worth_per_term;
    km_u64 terms;
    mutable int evaluations = 0;
};

// log_size(n) = n^2: the split of [0, 100) by size lies where n^2 reaches 5000.
class SquareSeries final : public kx_BSS {
public:
    SquareSeries() : kx_BSS(false, 0, 8) {}
    km_u64 get_terms(km_u64 w) const override { return w; }
    double log_size(double n) const override { return n * n; }
    double log_precision(km_u64, km_u64) const override { return 0; }
};

TEST(LogFactorial, ZeroAtZeroAndOneAndCloseToLnGammaAbove) {
    EXPECT_EQ(kx_log_factorial(0), 0.0);
    EXPECT_EQ(kx_log_factorial(1), 0.0);
    // Stirling's series: ln(x!) = (x + 1/2) ln x - x + ln(2 pi)/2 + 1/(12x) - ...;
    // the formula keeps the first terms (its constant is ln(2 pi)/2 + 1/2 for
    // (x + 1/2)(ln x - 1)), so it is within 1/(12x) of ln(x!) from below... up to
    // the half the constant moves.
    for (const double x : {2.0, 10.0, 1000.0, 1e9}) {
        const double exact = std::lgamma(x + 1);
        EXPECT_NEAR(kx_log_factorial(x), exact, 1.0 / (12 * x) + 1e-9 * exact) << x;
    }
    EXPECT_NEAR(kx_log_factorial(10), 15.096, 0.001);
}

TEST(Conversions, UnsignedIndicesAndWordCounts) {
    EXPECT_EQ(kx_u64_to_double(~km_u64{0}), 18446744073709551616.0);
    EXPECT_EQ(kx_u64_to_double(km_u64{1} << 63), 9223372036854775808.0);
    EXPECT_EQ(kx_u64_to_double(12345), 12345.0);
    EXPECT_EQ(kx_double_to_u64(9223372036854775808.0 + 4096.0), (km_u64{1} << 63) + 4096);
    EXPECT_EQ(kx_double_to_u64(17.9), 17u);
    EXPECT_EQ(kx_double_to_u64(-0.25), 0u);
    EXPECT_EQ(kx_nats_to_words(0), 2u);
    EXPECT_EQ(kx_nats_to_words(2.5 * W), 4u);
}

TEST(RangeSizes, EmptyRangeAndLinearSizes) {
    const LinearSeries series(1.5 * W, 0.3 * W, 1000);
    EXPECT_EQ(series.words_between(7, 7), 2u);
    EXPECT_EQ(series.digits_between(7, 7), 1u);
    // 10 terms of 1.5 words: 15 words (+ 2), and 15 * 64 log10(2) = 288.99 digits.
    EXPECT_EQ(series.words_between(10, 20), 17u);
    EXPECT_EQ(series.digits_between(10, 20), 289u);
}

TEST(FindSplit, AdjacentIndicesNeedNoMidpoint) {
    const LinearSeries series(W, W, 100);
    series.evaluations = 0;
    EXPECT_EQ(series.find_split(41, 42), 42u);
    EXPECT_EQ(series.evaluations, 2);  // the two ends only
    const km_u64 two = series.find_split(41, 43);
    EXPECT_TRUE(two == 42 || two == 43);
}

TEST(FindSplit, BalancesSizesNotTermCounts) {
    EXPECT_EQ(LinearSeries(3.0, 1.0, 100).find_split(0, 100), 50u);
    // 70^2 = 4900 < (0 + 100^2) / 2 <= 71^2.
    EXPECT_EQ(SquareSeries().find_split(0, 100), 71u);
}

TEST(ChunkEnd, StopsAtTheLimitOrWhereThePrecisionStillNeededIsReached) {
    const LinearSeries series(3.0, 1.0, 400);
    // Integers grow by 3 nats a term, the rest up to 400 is worth 1 nat a
    // term: they meet where 3 m = 400 - m.
    EXPECT_EQ(series.find_chunk_end(0, 400, 1e300), 100u);
    // A limit of 150 nats is reached first, at 3 m = 150.
    EXPECT_EQ(series.find_chunk_end(0, 400, 150), 50u);
    // Never beyond the end.
    EXPECT_LE(series.find_chunk_end(395, 400, 1e300), 400u);
    EXPECT_EQ(series.find_size_end(10, 400, 30), 20u);
}

// The rule of kx_BSS_Table::build written out with linear scans.
std::vector<kx_BSS_Chunk> reference_table(const kx_BSS& series, km_u64 words, double reach) {
    const km_u64 N = series.get_terms(words);
    const double limit = static_cast<double>(words) * reach * W;
    auto precision = [&](km_u64 i) {
        return static_cast<km_u64>(series.log_precision(i, N) / (64 * std::log(2.0))) + 2;
    };
    auto size = [&](km_u64 a, km_u64 b) {
        return static_cast<km_u64>((series.log_size(b) - series.log_size(a)) / (64 * std::log(2.0))) + 2;
    };
    std::vector<kx_BSS_Chunk> rows;
    km_u64 a = 0, b = 0;
    for (;;) {
        // The first s > a where min(limit, worth(s)) no longer exceeds grown(s).
        b = a + 1;
        while (b < N && std::min(limit, series.log_precision(b, N)) > series.log_size(b) - series.log_size(a)) ++b;
        rows.push_back({precision(a), size(a, b), precision(b), a, b, 0});
        const km_u64 tail = size(b, N);
        a = b;
        if (!(N - b > 1000 || rows.front().size < tail)) break;
    }
    if (b != N) rows.push_back({precision(b), size(b, N), 0, b, N, 0});
    return rows;
}

struct TableCase {
    const char* name;
    double size_words_per_term;
    double worth_words_per_term;
    km_u64 terms;
    km_u64 words;
    double reach;
};

class TableBuild : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableBuild, FollowsTheRowRule) {
    const TableCase& c = GetParam();
    const LinearSeries series(c.size_words_per_term * W, c.worth_words_per_term * W, c.terms);
    kx_BSS_Table table;
    table.build(series, c.words, c.reach);
    EXPECT_EQ(table.words, c.words);
    EXPECT_EQ(table.first_term, 0u);
    EXPECT_EQ(table.terms, c.terms);
    const std::vector<kx_BSS_Chunk> expected = reference_table(series, c.words, c.reach);
    ASSERT_EQ(table.rows.size(), expected.size());
    km_u64 previous_end = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const kx_BSS_Chunk& row = table.rows[i];
        EXPECT_EQ(row.first, previous_end) << "row " << i;
        EXPECT_EQ(row.first, expected[i].first) << "row " << i;
        EXPECT_EQ(row.end, expected[i].end) << "row " << i;
        EXPECT_EQ(row.precision, expected[i].precision) << "row " << i;
        EXPECT_EQ(row.size, expected[i].size) << "row " << i;
        EXPECT_EQ(row.end_precision, expected[i].end_precision) << "row " << i;
        EXPECT_EQ(row.ASR, 0) << "row " << i;
        previous_end = row.end;
    }
    EXPECT_EQ(previous_end, c.terms);
    EXPECT_LE(table.rows.back().end - table.rows.back().first, 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TableBuild,
    // Per-term values slightly off round numbers, so that no row boundary or
    // precision falls on an exact tie of the two roundings.
    ::testing::Values(TableCase{"many_rows", 1.4999973, 0.3000037, 2995, 10, 1.0},
                      TableCase{"reduced_memory_reach", 1.4999973, 0.3000037, 2995, 10, 0.5},
                      TableCase{"precision_bound", 0.2500013, 0.2499991, 20000, 100000, 1.0},
                      TableCase{"one_row", 0.5000011, 2000.0000037, 500, 100000, 1.0},
                      TableCase{"two_rows", 1.0000001, 3.0000037, 1500, 800, 1.0}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(TableBuildEdges, FewTermsLeftAfterTheFirstRowGiveTwoRowsAndHalfReachEndsEarlier) {
    // The first row stops where its integers reach 800 words (800 terms); the
    // 700 terms left have smaller integers.
    const LinearSeries series(1.0000001 * W, 3.0 * W, 1500);
    kx_BSS_Table table;
    table.build(series, 800, 1.0);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].end, 800u);
    EXPECT_EQ(table.rows[1].end, 1500u);
    EXPECT_EQ(table.rows[1].end_precision, 0u);
    kx_BSS_Table half;
    half.build(series, 800, 0.5);
    EXPECT_EQ(half.rows[0].end, 400u);
    EXPECT_GT(half.rows.size(), table.rows.size());
    // A first row whose integers never outgrow the precision still needed
    // reaches N: one row.
    kx_BSS_Table one;
    one.build(LinearSeries(0.5 * W, 2000.0 * W, 500), 100000, 1.0);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].end, 500u);
}

TEST(TablePrint, HeadingRowsAndPercentagesStillToCome) {
    kx_BSS_Table table;
    table.terms = 2995;
    table.rows = {{900, 12, 898, 0, 7, 0}, {5, 3, 0, 7, 2995, 1}};
    testing::internal::CaptureStdout();
    const km_u64 count = table.print();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out,
              "0 : 2,995\n"
              "   #         Precision                 b             Terms  ASR\n"
              "   0               900                 7                 7   no  99.7663\n"
              "   1                 5              2995              2988  yes  0\n");
}

TEST(PrecisionAtIndex, BaseRefusesAsr) {
    const LinearSeries series(W, W, 10);
    try {
        series.PrecisionAtIndex(3, 10);
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 0);
        EXPECT_STREQ(e.message, "kx_BSS::PrecisionAtIndex() is required to use ASR.");
        EXPECT_STREQ(e.name, "Generic Exception");
    }
}

km_u64 mem(km_u64 length, km_u64 threads) { return km_MULv3::memory_c64(length, threads); }

TEST(MemoryBounds, ParallelAndRecursionBoundsWorkedByHand) {
    const LinearSeries series(W, W, 10, 8);
    // One task: d = 1000/2 + 8 = 508, then 64 halvings plus overhead:
    // 262, 139, 77, 46, 31, 23, 19, 17 and 56 times 16.
    kx_BSS_RecursionMemory one = series.parallel_memory(1000, 1, 1);
    EXPECT_EQ(one.words, 2018u);
    EXPECT_EQ(one.scratch_bytes, mem(1016, 1));
    // Four tasks on two threads: two forked levels (d = 262, 139), then
    // 77, 46, 31, 23, 19, 17 and 58 times 16, doubled per level.
    kx_BSS_RecursionMemory four = series.parallel_memory(1000, 4, 2);
    EXPECT_EQ(four.words, 1280u << 2);
    EXPECT_EQ(four.scratch_bytes,
              std::max({mem(1016, 2), (mem(524, 2) + 16) << 1, (mem(278, 2) + 16) << 2}));
    // One serial level with two threads: 508 words, then the forked
    // recursion of 508 words with four tasks (d = 262, 139, 77; 46, 31, 23,
    // 19, 17 and 59 times 16; times 4).
    kx_BSS_RecursionMemory serial = series.recursion_memory(1000, 1, 2);
    EXPECT_EQ(serial.words, 508u + (1157u << 2));
    EXPECT_EQ(serial.scratch_bytes,
              std::max({mem(1016, 2), mem(524, 2), (mem(278, 2) + 16) << 1, (mem(154, 2) + 16) << 2}));
    // No serial level: the forked bound with twice the threads as tasks.
    EXPECT_EQ(series.recursion_memory(1000, 0, 2).words, series.parallel_memory(1000, 4, 2).words);
    // One thread: no forking at all.
    EXPECT_EQ(series.recursion_memory(1000, 3, 1).words, one.words);
}

TEST(MemoryBounds, ChunkWalkCountsTheLastRowTwice) {
    const LinearSeries series(W, W, 10, 8);
    kx_BSS_Table table;
    table.rows = {{300, 1000, 0, 0, 10, 0}};
    const kx_BSS_Memory memory = series.get_memory(table, 0, 1);
    const kx_BSS_RecursionMemory row = series.recursion_memory(1000, 1, 1);
    EXPECT_EQ(memory.chunk_words, row.words);
    EXPECT_EQ(memory.accumulator_words, std::max<km_u64>(8 + 300, 2 * row.words));
    EXPECT_EQ(memory.scratch_bytes, std::max(mem(2 * ((0 + 1000) / 2 + 8), 1), row.scratch_bytes));

    kx_BSS_Table two;
    two.rows = {{300, 2000, 120, 0, 5, 0}, {120, 500, 0, 5, 10, 0}};
    const kx_BSS_Memory m2 = series.get_memory(two, 0, 1);
    EXPECT_EQ(m2.chunk_words, series.recursion_memory(2000, 1, 1).words);
    EXPECT_EQ(m2.accumulator_words, std::max<km_u64>(308, 2 * series.recursion_memory(500, 1, 1).words));
    EXPECT_EQ(m2.scratch_bytes, std::max({mem(2 * ((120 + 2000) / 2 + 8), 1),
                                          series.recursion_memory(2000, 1, 1).scratch_bytes}));
}

}  // namespace
