// The merge steps of binary splitting on swap numbers: the numbers of two
// adjacent term ranges (0 the left, 1 the right) become those of their union.
//
// Exact merges (a, c, e, f) form whole products and sums. Chunk merges (b, d,
// g) keep precision p: every transform takes its operand's top p + 2 words,
// every product keeps its top p + 2 words and every sum is truncated to p.
// Where one forward transform serves two products it is made once, in a
// transform file of its own. Outputs are assigned by move (their old files
// are discarded first); inputs are only read. subtract picks - for the
// series' alternating sign.
//
//   a: P = P0 Q1 +- R0 P1, Q = Q0 Q1, R = R0 R1        b: P, Q of a at p
//   c: P = P0 Q1 +- Q0 P1, Q = Q0 Q1                   d: c at p
//   e: P = P0 Q1 +- P1, Q = Q0 Q1
//   f: P = P0 Q1 + Q0 P1, Q = Q0 Q1, R = R0 Q1^2 + R1,
//      T = T0 Q1^3 + R1 P0 Q1 + T1 Q0                  g: Q, R, T of f at p
//
// The series object is the caller's (may be null); the arithmetic does not
// read it.
#pragma once

#include "kalvex/bignum/swap_float.h"

class kx_BSS;

void kxm_series_merge_S_a(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          kof_cdi_GFP& R, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0,
                          const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1, const kof_cdi_GFP& R1, bool subtract);
void kxm_series_merge_S_b(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0, const kof_cdi_GFP& P1,
                          const kof_cdi_GFP& Q1, bool subtract, km_pL p);
void kxm_series_merge_S_c(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract);
void kxm_series_merge_S_d(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract, km_pL p);
void kxm_series_merge_S_e(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          bool subtract);
void kxm_series_merge_S_f(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& P, kof_cdi_GFP& Q,
                          kof_cdi_GFP& R, kof_cdi_GFP& T, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0,
                          const kof_cdi_GFP& R0, const kof_cdi_GFP& T0, const kof_cdi_GFP& P1, const kof_cdi_GFP& Q1,
                          const kof_cdi_GFP& R1, const kof_cdi_GFP& T1);
void kxm_series_merge_S_g(const kx_BSS* series, const kxr_SwapContext& context, kof_cdi_GFP& Q, kof_cdi_GFP& R,
                          kof_cdi_GFP& T, const kof_cdi_GFP& P0, const kof_cdi_GFP& Q0, const kof_cdi_GFP& R0,
                          const kof_cdi_GFP& T0, const kof_cdi_GFP& Q1, const kof_cdi_GFP& R1, const kof_cdi_GFP& T1,
                          km_pL p);
