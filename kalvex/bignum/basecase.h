#pragma once

#include "kalvex/bignum/words.h"

// Schoolbook products and squares. A product of lengths m and n writes exactly
// m + n words (the top one may be 0), a square of n words writes 2n words; the
// output is never read before it is written and must not overlap an input.
// Lengths are at least 1.
//
// The c32 kernels scan operands (one row per word of the shorter operand, a
// running carry in a 64-bit sum); the c64 kernels scan products (one column per
// output word, the 128-bit products split into 32-bit pieces over four
// accumulators so that a column of up to 2^32 products cannot overflow).

void kmi_MULB_c32_sqr_basecase(km_u32* out, const km_u32* x, km_pL n);
void kmi_MULB_c32_elm_basecase(km_u32* out, const km_u32* x, const km_u32* y, km_pL n);
void kmi_MULB_c32_mul_basecase(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn);
// out[0..n] = x * w (n + 1 words).
void kmi_MULB_c32_mul_word(const km_u32* x, km_pL n, km_u32 w, km_u32* out);

void kmb_MULB_c64i_sqrB(km_u64* out, const km_u64* x, km_pL n);
void kmb_MULB_c64i_elmB(km_u64* out, const km_u64* x, const km_u64* y, km_pL n);
void kmb_MULB_c64i_mulB(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn);
