#pragma once

#include "kalvex/bignum/words.h"

// Karatsuba products and squares. Below their switch point
// (kmi_MULB_switch_points) they fall to the schoolbook kernels by themselves, so
// any length of at least 1 may be passed. Each takes one scratch region laid out
// level after level; its size in words follows from the *_scratch functions.
// Outputs are written whole and must not overlap inputs or the scratch.

void kmi_MULB_c32_sqr_karatsuba(km_u32* out, const km_u32* x, km_pL n, km_u32* scr);
void kmi_MULB_c32_mul_karatsuba(km_u32* out, const km_u32* x, const km_u32* y, km_pL n, km_u32* scr);
void kmi_MULB_c32_mul_general(km_u32* out, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn, km_u32* scr);

void kmb_MULB_c64i_sqr(km_u64* out, const km_u64* x, km_pL n, km_u64* scr);
void kmb_MULB_c64i_elm(km_u64* out, const km_u64* x, const km_u64* y, km_pL n, km_u64* scr);
void kmb_MULB_c64i_mul(km_u64* out, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn, km_u64* scr);

// Building blocks of the recursion (counts in 32-bit words).
// 1 when low (ln words) >= high (hn words, hn = ln or ln - 1), else 0.
int kmi_MULB_c32_compare_halves(const km_u32* low, km_pL ln, const km_u32* high, km_pL hn);
// out[0..ln) = |low - high| for low = x[0..ln), high = x[ln..ln + hn).
void kmi_MULB_c32_abs_diff(const km_u32* x, int low_ge_high, km_pL ln, km_pL hn, km_u32* out);
// The same for two operands at once, each with its own flag and output.
void kmi_MULB_c32_abs_diff2(const km_u32* x, int x_low_ge_high, const km_u32* y, int y_low_ge_high, km_pL ln, km_pL hn,
                            km_u32* x_out, km_u32* y_out);
// With low^2 in out[0..2ln), high^2 in out[2ln..2n) and d^2 in d2[0..2ln), adds
// low^2 + high^2 - d^2 (or + d^2) into out at word ln and propagates the carries.
void kmi_MULB_c32_karatsuba_merge_sub(km_u32* out, const km_u32* d2, km_pL ln, km_pL n);
void kmi_MULB_c32_karatsuba_merge_add(km_u32* out, const km_u32* d2, km_pL ln, km_pL n);

// Scratch sizes in words of each kernel's width, from the switch points in force:
// S(n) = 0 below the switch point T, else 2 ceil(n/2) + S(ceil(n/2)); the
// any-length product with shorter length a needs 0 below T, else 2a + S(a).
km_pL kmi_MULB_c32_sqr_scratch(km_pL n);
km_pL kmi_MULB_c32_mul_scratch(km_pL xn, km_pL yn);
km_pL kmb_MULB_c64i_sqr_scratch(km_pL n);
km_pL kmb_MULB_c64i_mul_scratch(km_pL xn, km_pL yn);
