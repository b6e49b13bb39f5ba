// How much working memory (RAM mode) or memory and disk (swap mode) each
// constant needs for a size: upper bounds built as maxima over the phases of a
// computation (series summation, Newton division and square root, final
// products, radix conversion of the result). The per-constant estimates are
// the get_memory_B and get_memory_S operations of the constant classes; this
// header holds the sizing routines they share.
//
// Units: w words of 64 bits, D decimal digits, T threads, B memory budget in
// bytes, I the swap I/O size in bytes. Results are bytes.
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"
#include "kalvex/constants/series/series_engine.h"

// The radix conversion's sizing belongs to the digit layer above this one,
// which registers it here at start-up. Unregistered (or answering "no size"),
// an estimate simply lacks the conversion term.
struct kxr_CBR_Sizing {
    // Bytes of the RAM conversion of length words, or all ones when none.
    km_u64 (*memory_B)(km_u64 radix, km_u64 length, km_u64 threads);
    // Bytes of the conversion's power tables, or all ones.
    km_u64 (*memory_tables)(km_u64 radix, km_u64 length, km_u64 threads);
    // Memory and disk of the swap-mode conversion; 0 on success.
    int (*sizes_S)(km_u64 radix, km_u64 length, km_u64 budget, km_u64 io_bytes, km_u64 threads, km_u64& memory,
                   km_u64& disk);
    // The same for its products: the third output is a memory need, the fourth
    // a disk need; 0 on success.
    int (*sizes_S_mul)(km_u64 radix, km_u64 length, km_u64 budget, km_u64 io_bytes, km_u64 threads, km_u64& out1,
                       km_u64& out2, km_u64& out3, km_u64& out4);
};
extern kxr_CBR_Sizing kxr_CBR_sizing;

// The text of a conversion without a size.
inline constexpr const char* kxr_maximum_size_exceeded = "Internal Error: Maximum Size Exceeded";

// Raises memory by the RAM radix conversion of D digits from a number of
// base_words words; returns kxr_maximum_size_exceeded (leaving memory as it
// is) or null.
const char* kxr_memory_conversion_B(km_u64 base_words, km_u64 digits, km_u64 threads, km_u64& memory);
// Raises memory and disk by the swap-mode radix conversion, on top of
// disk_base bytes already on disk.
const char* kxr_sizes_conversion_S(km_u64 disk_base, km_u64 base_words, km_u64 digits, km_u64 budget,
                                   km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk);

// RAM bytes of a summation (two accumulators, two chunk buffers, scratch)
// followed by the division of the two accumulators.
km_u64 kxr_series_memory_B(const kx_BSS& series, km_u64 words, km_u64 threads);
// Swap-mode memory (starting at the budget) and disk of a summation followed
// by one division.
void kxr_series_sizes_S(const kx_BSS& series, km_u64 words, km_u64 budget, km_u64 io_bytes, km_u64 threads,
                        km_u64& memory, km_u64& disk);

// k(L): the words of the working numbers of one Newton division at length L.
km_u64 kxr_division_words(km_u64 L);
