// Size codes, point widths and the parameter tables of the floating-point FFT.
//
// A size code c names the transform length N = (4 + c mod 4) * 2^(c/4 - 2):
// consecutive codes step N by quarter octaves. Only the factor-1, factor-5 and
// factor-3 families (c mod 4 = 0, 1, 2) are ever produced; the factor-7
// family is named but has no transform.
//
// A product of B bits is carried by N points of b bits each, N * b >= B. The
// width b stays below the limit W(N) at which the rounding error of a length-N
// convolution of b-bit points could reach one half: that bound is what makes
// the rounded result exact, so the tables never exceed it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kalvex/bignum/words.h"

namespace km_FFTv2 {

// One row of either parameter table: the product bits it carries, its size
// code and its point width.
struct TableRow {
    std::int64_t bits;
    std::int64_t code;
    std::int64_t point_bits;
};

inline constexpr int smallest_code_f1 = 24;  // N = 64
inline constexpr int smallest_code_f3 = 30;  // N = 192
inline constexpr int smallest_code_f5 = 33;  // N = 320

// Decoding of a size code.
constexpr int code_odd_factor(int code) {
    constexpr int factors[4] = {1, 5, 3, 7};
    return factors[code & 3];
}
constexpr int code_power(int code) {
    constexpr int power_offsets[4] = {0, 2, 1, 2};
    return (code >> 2) - power_offsets[code & 3];
}
constexpr km_u64 code_length(int code) {
    return static_cast<km_u64>(code_odd_factor(code)) << code_power(code);
}
constexpr km_u64 code_bytes(int code) { return 8 * code_length(code); }

// The size code of f * 2^power; 0 for a factor that has no family.
constexpr int code_from_factor(int odd_factor, int power) {
    switch (odd_factor) {
        case 1: return 4 * power;
        case 3: return 4 * power + 6;
        case 5: return 4 * power + 9;
        case 7: return 4 * power + 11;
        default: return 0;
    }
}

// W(N) of a length of the three families, by the family's own power index;
// 0 outside the lists (the factor-7 family has none).
struct WidthLimits {
    static constexpr int first_power = 6;
    static constexpr std::array<int, 26> pow2 = {22, 22, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16,
                                                 15, 15, 14, 14, 13, 13, 12, 12, 11, 10, 10, 9,  9};
    static constexpr std::array<int, 24> times3 = {21, 21, 20, 20, 19, 18, 18, 18, 17, 17, 16, 15,
                                                   15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9};
    static constexpr std::array<int, 23> times5 = {21, 20, 20, 19, 18, 18, 17, 17, 16, 16, 15, 15,
                                                   14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9};
};

// W(N) of the length of a size code; 0 when the code has no limit.
constexpr int point_width_limit(int code) {
    const int index = code_power(code) - WidthLimits::first_power;
    auto pick = [index](const auto& list) {
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : 0;
    };
    switch (code & 3) {
        case 0: return pick(WidthLimits::pow2);
        case 1: return pick(WidthLimits::times5);
        case 2: return pick(WidthLimits::times3);
        default: return 0;
    }
}

// The width the size table uses for a code: W(N) - 1 (20 for factor 7).
constexpr int code_point_bits(int code) { return (code & 3) == 3 ? 20 : point_width_limit(code) - 1; }
constexpr km_u64 code_capacity(int code) {
    return code_length(code) * static_cast<km_u64>(code_point_bits(code));
}

// The first codes of the factor-3 and factor-5 families in a kernel set's
// tables. The two-lane set runs every family from its smallest length; the
// four-lane set's odd-radix passes read the level below their parts' own, and
// level 4 is its lowest, so its two odd families start one octave later
// (3 * 2^7 and 5 * 2^7 points).
struct OddFamilyStarts {
    int f3;
    int f5;
};
inline constexpr OddFamilyStarts two_lane_starts{smallest_code_f3, smallest_code_f5};
inline constexpr OddFamilyStarts four_lane_starts{smallest_code_f3 + 4, smallest_code_f5 + 4};

inline constexpr std::size_t size_table_rows = 73;
inline constexpr std::size_t exact_table_rows = 385;
inline constexpr std::size_t four_lane_size_table_rows = 71;
inline constexpr std::size_t four_lane_exact_table_rows = 372;

// Every length of the three lists with its widest point: sorted by capacity,
// ties by code.
extern const std::array<TableRow, size_table_rows> two_lane_size_table;
extern const std::array<TableRow, four_lane_size_table_rows> four_lane_size_table;
// Every length up to the second-largest of each list with every width from 7
// up to the one the next length of its family uses; sorted by total bits, of
// equal totals only the smallest code kept.
extern const std::array<TableRow, exact_table_rows> two_lane_exact_table;
extern const std::array<TableRow, four_lane_exact_table_rows> four_lane_exact_table;

// The tables of the kernel set this program links: each set's folder defines
// them, so products only ever pick codes that set can run.
extern const std::span<const TableRow> size_table;
extern const std::span<const TableRow> exact_table;

// The row of the size table for a product of bits: code 24 (b = 21) up to 1344
// bits, else the first row of capacity >= bits. -1 when none fits.
int size_row_for(km_u64 bits);
// The row of the exact table whose total is bits; -1 when none is.
int exact_row_for(km_u64 bits);
// The largest code among the exact rows up to the last with total <= bits
// (the first row when none is).
int exact_max_code(km_u64 bits);

}  // namespace km_FFTv2
