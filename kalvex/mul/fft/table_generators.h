// Developer routines that regenerate the FFT size table and exact-length table
// by their rule and print them as array initialisers, ready to paste into the
// source. Nothing in the program calls them.
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"

namespace km_FFTv2 {

// A growable list of {code, bits per point, total bits} rows.
struct TableRows {
    struct Row {
        std::int32_t code;
        std::int32_t point_bits;
        std::int64_t total_bits;
    };
    static_assert(sizeof(Row) == 16);

    // Capacity 1, no rows.
    void init();
    void release();
    void append(int code, int point_bits);
    // By total bits, ties by code.
    void sort();
    // Of consecutive rows with equal totals keeps the first.
    void unique();
    // "Table Size = " count, then "{", one "total, code, bits," line per row
    // and "};".
    void print() const;

    Row* rows = nullptr;
    km_u64 count = 0;
    km_u64 capacity = 0;
};

void print_size_table();
// Every width from first_bits up to the one the next length uses.
void print_exact_table(int first_bits);

}  // namespace km_FFTv2
