// The shape of one hybrid-NTT transform: a transform of L = 2^s elements of
// the ring Z/(2^N + 1), N = 32 n, each element fed with c = n/2 - 1 operand
// words, so that L products of two blocks (2c = n - 2 words each) add up to
// less than 2^N and every product coefficient is recovered exactly.
//
// Shapes come from two constant tables of {shift s, multiplier m} rows, both
// sorted by capacity: with b = m << s (a multiple of 256 in every row),
// n = b >> 7 and c = (b >> 8) - 1. The root of the transform is sqrt(2)^m,
// since 4N / L = m.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kalvex/bignum/words.h"

namespace km_HNT {

struct TableRow {
    std::int32_t shift;
    std::int32_t multiplier;
};

inline constexpr std::size_t short_table_rows = 255;
inline constexpr std::size_t long_table_rows = 206;

extern const std::array<TableRow, short_table_rows> short_table;
extern const std::array<TableRow, long_table_rows> long_table;

// The longest product, in bits, a row serves: L blocks of c words.
constexpr km_u64 row_capacity(TableRow row) {
    const km_u64 b = static_cast<km_u64>(row.multiplier) << row.shift;
    return (((b >> 8) - 1) << 5) << row.shift;
}
constexpr km_u64 row_ring_words(TableRow row) {
    return (static_cast<km_u64>(row.multiplier) << row.shift) >> 7;
}

}  // namespace km_HNT

struct kmb_HNT_tp {
    // Chooses the first row of the short table, else of the long table, whose
    // capacity reaches bits; km_exception -4 when none does (the record is
    // then left as it was).
    void select(km_u64 bits);
    // The bisection of one table; on success writes shift and multiplier only.
    bool find_row(km_u64 bits, const km_HNT::TableRow* table, std::size_t rows);
    // The four derived fields from shift and multiplier.
    void expand();

    std::int32_t shift = 0;
    std::int32_t multiplier = 0;
    km_u64 ring_words = 0;     // n
    km_u64 element_words = 0;  // n + 1
    km_u64 block_words = 0;    // c
    km_u64 capacity_bits = 0;
};

namespace km_HNT {

// The largest ring size N = 32 n, in bits, of any shape chosen for a product
// of up to bits.
km_u64 get_table_size(km_u64 bits);

}  // namespace km_HNT
