// Word arithmetic of the series term builders: the numbers of one term are a
// few words long, so they are built in a short fixed array with 64 x 64 -> 128
// bit word products and carries, without the big-number layer, and then copied
// into the recursion's views with their residues modulo 2^61 - 1.
#pragma once

#include <cstdint>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/words.h"

// An unsigned integer of at most `capacity` words; zero has L = 0.
class kx_TermWords {
public:
    // The widest term number: the square of nine factors of up to 68 bits
    // (Catalan by Huvent) is 1224 bits, 20 words; the rest is headroom.
    static constexpr km_u64 capacity = 24;

    kx_TermWords() = default;
    explicit kx_TermWords(km_u64 value) { set(value); }
    // The 128-bit product a * b.
    static kx_TermWords product(km_u64 a, km_u64 b);

    void set(km_u64 value);
    void mul(km_u64 factor);
    void mul(const kx_TermWords& factor);
    void add(km_u64 value);
    void add(const kx_TermWords& value);
    // value must not exceed this number.
    void sub(km_u64 value);
    // this += 2^bit.
    void add_pow2(km_u64 bit);
    void shift_left(km_u64 bits);

    // Only the words below L are defined: a term builds several of these
    // numbers, and clearing the whole array at each one took longer than the
    // term's arithmetic.
    km_u64 w[capacity];
    km_u64 L = 0;

private:
    void trim();
};

// Copies x into the integer view (checking its capacity, reported with text)
// and sets its residue.
void kx_TRM_store(kob_cdi_Int& out, const kx_TermWords& x, const char* text);
// The same into an exact float view at the start of its buffer with exponent
// exp (words).
void kx_TRM_store(kob_cdi_EFPh& out, const kx_TermWords& x, std::int64_t exp, const char* text);
// T = P * m as a schoolbook product of the two word arrays, with its residue.
void kx_TRM_store_product(kob_cdi_Int& T, const kob_cdi_Int& P, const kx_TermWords& m, const char* text);
