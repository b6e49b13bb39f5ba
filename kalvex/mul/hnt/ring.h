// Elements of the ring Z/(2^N + 1), N = 32 n, and the kernels that every
// transform step is built from.
//
// An element is n + 1 little-endian 32-bit words: the low part (words 0 to
// n - 1) and a top word that is 1 only for 2^N = -1, whose low part is then
// zero. Every kernel takes canonical elements and writes canonical ones. n is
// a multiple of 4 and at least 4.
//
// Every root of unity of the transforms is a power of two or of
// sqrt2 = 2^(3N/4) - 2^(N/4), whose square is 2: multiplying by a root is a
// shift, and an odd power of sqrt2 is the difference of two shifted copies.
// Twiddle exponents count half-bits: e means sqrt2^e, 0 <= e < 4N.
//
// Outputs never overlap inputs, except where a kernel writes its first result
// over its first input ("in place"); inputs not named as results stay as
// they are.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_HNT {

// Butterflies without twiddle.
void add_sub(km_u32* x, km_u32* y, km_u64 n);                    // x := x + y; y := x - y
void add_sub_out(km_u32* x, const km_u32* y, km_u64 n, km_u32* o);  // x := x + y; o := x - y

// Decimation in frequency: sum and difference, then the twiddle.
// x := x + y; o := (x - y) 2^(32k), 0 <= k < n.
void dif_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o);
// o1 := x + y; o2 := (x - y) 2^(32k).
void dif_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2);
// x := x + y; o := (x - y) 2^s, 0 < s < N, s not a multiple of 32.
void dif_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o);
// o1 := (x + y) 2^(32 k1); o2 := (x - y) 2^(32 k2): k1 <= k2 < n (wrap: k1 < n <= k2 < 2n).
void dif_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2);
void dif_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2);
// The same in bits: s1 <= s2 < N (wrap: s1 < N <= s2 < 2N), neither a multiple of 32.
void dif_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2);
void dif_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2);

// Decimation in time: the inverse twiddle, then sum and difference. Each undoes
// its forward twin up to a factor 2.
// t := y 2^(-32k); x := x + t; o := x - t.
void dit_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o);
// t := y 2^(-32k); o1 := x + t; o2 := x - t.
void dit_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2);
// t := y 2^(-s); x := x + t; o := x - t.
void dit_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o);
// a := x 2^(-32 k1), b := y 2^(-32 k2); o1 := a + b; o2 := a - b.
void dit_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2);
void dit_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2);
void dit_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2);
void dit_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2);

// Single-operand shifts: dst := (-)src 2^(32k), 0 <= k < n; dst := (-)src 2^s,
// 0 < s < N, s not a multiple of 32.
void shift_words(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst);
void shift_words_negate(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst);
void shift_bits(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst);
void shift_bits_negate(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst);

// dst := src 2^E (2^(N/2) - 1) with E = quarter start + r: quarter q covers
// E in [q N/2, (q + 1) N/2); the word kernels take r in words (0 <= r < n/2),
// the bit kernels in bits (0 < r < N/2, not a multiple of 32).
void sqrt2_words_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_words_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_words_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_words_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_bits_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_bits_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_bits_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);
void sqrt2_bits_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst);

// dst := src sqrt2^b and dst := src sqrt2^(-b), 0 <= b < 4N.
void twiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst);
void untwiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst);

}  // namespace km_HNT
