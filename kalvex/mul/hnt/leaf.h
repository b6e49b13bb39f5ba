// In-place number-theoretic transforms of 2^k ring elements (ring.h).
//
// Element i lies at word offset i * stride (stride >= n + 1). The forward
// transforms (decimation in frequency) take natural order and leave position
// q holding X[r] theta^r, r the k-bit reversal of q, X[r] = sum of x_i w^(i r),
// w = sqrt2^(4N / 2^k), theta = sqrt2^b for a twiddle offset b (1 without one).
// The inverse transforms take that order back to natural order, multiplied by
// 2^k and not scaled back.
//
// Preconditions: 2^k divides 4N; 0 <= b < 4N / 2^k. Scratch: two ring
// elements, 2n + 2 words, holding nothing between calls.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_HNT {

// Fixed radix 4, 8 and 16 with and without an offset (b below N, N/2, N/4).
void forward4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);
void inverse4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);
void forward8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch);
void inverse8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch);
void forward8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);
void inverse8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);
void forward16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch);
void inverse16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch);
void forward16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);
void inverse16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch);

// Any length 2^k, k >= 1.
void forward_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch);
void inverse_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch);
void forward_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch);
void inverse_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch);

}  // namespace km_HNT
