/*
 * Checks the size and exact tables and the parameter objects built from them against values worked
 * out separately. Expected rows are typed in by hand and lengths come from a small local formula,
 * so an error in the library's decoder cannot hide in the expectation. The lookup tests then probe
 * both sides of capacity boundaries, the error codes for sizes that have no row, and the code
 * helpers.
 */
#include "kalvex/mul/fft/fft_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "kalvex/mul/fft/parameters.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using km_FFTv2::btp_t;

// The size table as (code, bits per point) in row order, typed from the
// design tables; the capacities follow from the lengths.
const std::vector<std::pair<int, int>> expected_size_rows = {
    {24, 21},  {28, 21},  {30, 20},  {32, 20},  {33, 20},  {34, 20},  {36, 19},  {37, 19},  {38, 19},  {40, 19},
    {41, 19},  {42, 19},  {44, 18},  {45, 18},  {46, 18},  {48, 18},  {49, 17},  {50, 17},  {52, 17},  {53, 17},
    {54, 17},  {56, 17},  {57, 16},  {58, 17},  {60, 16},  {61, 16},  {62, 16},  {64, 16},  {65, 15},  {66, 16},
    {68, 15},  {69, 15},  {70, 15},  {72, 15},  {73, 14},  {74, 14},  {76, 14},  {77, 14},  {78, 14},  {80, 14},
    {81, 13},  {82, 13},  {84, 13},  {85, 13},  {86, 13},  {88, 13},  {89, 12},  {90, 12},  {92, 12},  {93, 12},
    {94, 12},  {96, 12},  {97, 11},  {98, 11},  {100, 11}, {101, 11}, {102, 11}, {104, 11}, {105, 10}, {106, 10},
    {108, 10}, {109, 10}, {110, 10}, {112, 9},  {113, 9},  {114, 9},  {116, 9},  {117, 9},  {118, 9},  {120, 8},
    {121, 8},  {122, 8},  {124, 8},
};

// Length of a code computed independently of the decoder: f * 2^s by family.
std::uint64_t length_by_hand(int code) {
    // The quotient sets the power of two and the remainder the odd factor. Code 58 has k = 14 and
    // remainder 2, giving 3 * 2^13 = 24576; code 35 has k = 8 and remainder 3, giving 7 * 2^6 =
    // 448. Remainders 1 and 3 need a code of at least 8 to keep the shift count from going
    // negative.
    const int k = code / 4;
    switch (code % 4) {
        case 0: return std::uint64_t{1} << k;
        case 1: return std::uint64_t{5} << (k - 2);
        case 2: return std::uint64_t{3} << (k - 1);
        default: return std::uint64_t{7} << (k - 2);
    }
}

TEST(FftSizeTable, HoldsTheDesignRowsInOrder) {
    // Fatal on a mismatch, because the loop indexes size_table by the length of the expected list.
    ASSERT_EQ(km_FFTv2::size_table.size(), expected_size_rows.size());
    for (std::size_t i = 0; i < expected_size_rows.size(); ++i) {
        const auto& row = km_FFTv2::size_table[i];
        const auto [code, b] = expected_size_rows[i];
        EXPECT_EQ(row.code, code) << "row " << i;
        EXPECT_EQ(row.point_bits, b) << "row " << i;
        EXPECT_EQ(row.bits, static_cast<std::int64_t>(length_by_hand(code)) * b) << "row " << i;
    }
    EXPECT_EQ(km_FFTv2::size_table.front().bits, 1344);
    EXPECT_EQ(km_FFTv2::size_table.back().bits, std::int64_t{1} << 34);
}

TEST(FftExactTable, HasItsTellingRowsAndDistinctTotals) {
    const auto& table = km_FFTv2::exact_table;
    ASSERT_EQ(table.size(), 385u);
    struct Telling {
        std::int64_t bits;
        std::int64_t code;
        std::int64_t point_bits;
    };
    // The totals are products of length and width: 1344 = 64 * 21 is the widest row of code 24,
    // 1408 = 128 * 11 needs code 28, and 1728 = 192 * 9 and 2240 = 320 * 7 come from the factor 3
    // and 5 families.
    for (const Telling& row : {Telling{448, 24, 7}, Telling{1344, 24, 21}, Telling{1408, 28, 11},
                               Telling{1728, 30, 9}, Telling{2240, 33, 7}}) {
        const int index = km_FFTv2::exact_row_for(static_cast<km_u64>(row.bits));
        // Must stop the test on a negative index, which the casts below would turn into a huge
        // subscript.
        ASSERT_GE(index, 0) << row.bits;
        EXPECT_EQ(table[static_cast<std::size_t>(index)].code, row.code) << row.bits;
        EXPECT_EQ(table[static_cast<std::size_t>(index)].point_bits, row.point_bits) << row.bits;
    }
    EXPECT_EQ(table.front().bits, 448);
    EXPECT_EQ(table.back().bits, std::int64_t{1} << 33);
    EXPECT_EQ(table.back().code, 120);
    EXPECT_EQ(table.back().point_bits, 8);
    for (std::size_t i = 1; i < table.size(); ++i) {
        // Strictly rising totals prove both the order and the absence of duplicates.
        EXPECT_LT(table[i - 1].bits, table[i].bits) << i;
        EXPECT_EQ(table[i].bits % 64, 0) << i;
    }
}

TEST(FftParameters, ChooseTheFirstRowThatCarriesTheProduct) {
    struct Case {
        const char* name;
        km_u64 bits;
        int code;
        int b;
        km_u64 N;
    };
    // The cases sit on capacity edges. Code 58 carries 17 * 24576 = 417792 bits, so that size
    // still selects it, and one bit more moves on to code 60 with 16 * 32768 = 524288. The last
    // case fills the final row exactly.
    const Case cases[] = {
        {"one bit", 1, 24, 21, 64},
        {"first capacity", 1344, 24, 21, 64},
        {"one bit more", 1345, 28, 21, 128},
        {"the narrow 3*2^13 row", 17 * 3 * 8192, 58, 17, 3 * 8192},
        {"one bit past it", 17 * 3 * 8192 + 1, 60, 16, 32768},
        {"largest", km_u64{1} << 34, 124, 8, km_u64{1} << 31},
    };
    for (const Case& c : cases) {
        const btp_t p(nullptr, c.bits);
        EXPECT_EQ(p.size_code, c.code) << c.name;
        EXPECT_EQ(p.point_bits, c.b) << c.name;
        EXPECT_EQ(p.length, c.N) << c.name;
        // The capacity belongs to the chosen row, while bits keeps the requested size; they differ
        // for a one-bit product, with 1344 against 1.
        EXPECT_EQ(p.capacity_bits, c.N * static_cast<km_u64>(c.b)) << c.name;
        EXPECT_EQ(p.bits, c.bits) << c.name;
        EXPECT_EQ(p.transform_bytes, 8 * c.N) << c.name;
        EXPECT_EQ(p.point_bytes, 4 * c.N) << c.name;
    }
}

TEST(FftParameters, TooLargeAProductThrowsMinusFour) {
    try {
        // One bit above the capacity of the last row, 2^31 points of 8 bits.
        const btp_t p(nullptr, (km_u64{1} << 34) + 1);
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -4);
        EXPECT_STREQ(e.name, "Generic Exception");
    }
}

TEST(FftParameters, ExactSizesTakeTheRowWithThatTotal) {
    const btp_t p448 = btp_t::init_exact(448);
    EXPECT_EQ(p448.size_code, 24);
    EXPECT_EQ(p448.point_bits, 7);
    // 1920 is both 128 * 15 and 192 * 10; the table keeps the lower code, 28.
    const btp_t p1920 = btp_t::init_exact(1920);
    EXPECT_EQ(p1920.size_code, 28);
    EXPECT_EQ(p1920.point_bits, 15);
    try {
        (void)btp_t::init_exact(1472);
        // 1472 is a multiple of 64 but has no row: 64 points would need 23 bits, beyond the 21
        // that code 24 reaches, and the longer lengths do not divide it.
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, -3);
    }
}

TEST(FftParameters, DecodeEveryFamily) {
    struct Case {
        int code;
        int factor;
        int power;
        km_u64 N;
    };
    for (const Case& c : {Case{30, 3, 6, 192}, Case{33, 5, 6, 320}, Case{24, 1, 6, 64},
                          Case{124, 1, 31, km_u64{1} << 31}, Case{35, 7, 6, 448}}) {
        // The width is given by the caller here, so code 35 decodes although the factor 7 family
        // has no row in the size table.
        const btp_t p = btp_t::init_code(nullptr, c.code, 10);
        EXPECT_EQ(p.odd_factor, c.factor) << c.code;
        EXPECT_EQ(p.power, c.power) << c.code;
        EXPECT_EQ(p.length, c.N) << c.code;
        EXPECT_EQ(p.length, length_by_hand(c.code)) << c.code;
        EXPECT_EQ(p.bits, c.N * 10) << c.code;
    }
    // 8 bytes for each of 2^31 points, a size that needs 64-bit arithmetic.
    EXPECT_EQ(btp_t::init_code(nullptr, 124, 8).transform_bytes, km_u64{1} << 34);
}

TEST(FftParameters, SameParametersComparesTheCodeOnly) {
    const btp_t a = btp_t::init_code(nullptr, 40, 12);
    // Differs from a in width alone and must still compare equal, while c shares the width of a
    // and differs in code.
    const btp_t b = btp_t::init_code(nullptr, 40, 19);
    const btp_t c = btp_t::init_code(nullptr, 41, 12);
    EXPECT_TRUE(a.same_parameters(b));
    EXPECT_FALSE(a.same_parameters(c));
}

TEST(FftCodeHelpers, FactorsCapacitiesAndExactMaxima) {
    EXPECT_EQ(km_FFTv2::code_from_factor(3, 5), 26);
    EXPECT_EQ(km_FFTv2::code_length(26), 96u);
    // A factor outside 1, 3, 5 and 7 is answered with code 0.
    EXPECT_EQ(km_FFTv2::code_from_factor(9, 5), 0);
    EXPECT_EQ(km_FFTv2::code_from_factor(1, 10), 40);
    EXPECT_EQ(km_FFTv2::code_from_factor(5, 6), 33);
    EXPECT_EQ(km_FFTv2::code_from_factor(7, 6), 35);
    EXPECT_EQ(km_FFTv2::code_bytes(24), 512u);
    EXPECT_EQ(km_FFTv2::code_point_bits(24), 21);
    EXPECT_EQ(km_FFTv2::code_point_bits(35), 20);
    EXPECT_EQ(km_FFTv2::code_capacity(24), 1344u);
    // Below the first total the first row answers; at 1408 bits code 28 has
    // appeared among the rows.
    EXPECT_EQ(km_FFTv2::exact_max_code(100), 24);
    EXPECT_EQ(km_FFTv2::exact_max_code(1408), 28);
    // Above the last total the answer stays at 120, the highest code in the exact table, although
    // the size table goes up to 124.
    EXPECT_EQ(km_FFTv2::exact_max_code(km_u64{1} << 40), 120);
}

}  // namespace
