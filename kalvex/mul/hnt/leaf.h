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

// A pass of 2^levels elements (levels 1 to 4) with offset b < 4N / 2^levels,
// whose inner roots may also be bit shifts (radix 16 with n not a multiple
// of 8): the written-out steps of the first and last transform passes.
void forward_radix_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch);
void inverse_radix_pass(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch);

// The forward pass above whose elements are filled on demand: load(context,
// i, element) fills element i just before the first butterfly that reads
// it, so that each loaded block is transformed while still in the nearest
// cache.
using LoadElement = void (*)(const void* context, km_u64 i, km_u32* element);
void forward_pass_loaded(km_u32* v, km_u64 n, km_u64 stride, unsigned levels, km_u64 b, km_u32* scratch,
                         const void* context, LoadElement load);

}  // namespace km_HNT
