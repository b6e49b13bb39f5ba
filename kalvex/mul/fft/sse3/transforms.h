// The FFTv2 transform kernels of the two-lane (SSE3) kernel set: twiddle
// sets, the 16/32/64-point leaves, the recursive power-of-two drivers, the
// radix-3 and radix-5 members, and the negacyclic carry wrap.
//
// These kernels are the reference: the SSE4.1 and AVX builds compile this
// same source with their own flags and must agree with it bit for bit. That
// holds only because every product is rounded on its own before it is added
// (no fused multiply-add, -ffp-contract=off, never -ffast-math): the
// convolutions are rounded back to exact integers, and a contracted or
// reassociated sum could move a value across a rounding boundary.
//
// Conventions shared by every member:
// - A buffer of N points (complex doubles) is N/2 `pair_t`, 16-byte aligned;
//   point n is in pair n/2, lane n%2. Input of a forward member is in natural
//   order; the output is in the kernels' own scrambled order, which only the
//   matching inverse-side member undoes (it returns natural order).
// - Plain forward transform: X_k = sum x_n e^{+2 pi i n k / N} (cyclic).
//   Twisted forward transform: X_k = sum x_n e^{+2 pi i n (2k+1) / (2N)}
//   (negacyclic). Inverses use the negative exponent and never scale:
//   inverse(forward(x)) = N x.
// - square_inverse_* squares every point, multiply_inverse_* multiplies
//   every point by the point at the same place of `other` (only read); both
//   then run the inverse, with the same result bit for bit as the pointwise
//   pass followed by the plain inverse member.
// - `table` is always the factor-1 set, the first header of the table memory;
//   set3 / set5 are the factor-3 and factor-5 headers (table + 1, table + 2).
// - No member checks its arguments; the callers check the set depths first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalvex/mul/fft/twiddle_layout.h"

namespace km_FFTv2 {

// Two consecutive points 2b, 2b+1: both real parts, then both imaginary
// parts, so one aligned load gives a two-lane vector of either.
struct alignas(16) pair_t {
    double real[2];
    double imag[2];
};
static_assert(sizeof(pair_t) == 32);

// ---- Leaf kernels, 16/32/64 points (factor-1 rows up to level 7) ----------
void forward_plain16(pair_t* points, const twiddle_set* table);
void forward_plain32(pair_t* points, const twiddle_set* table);
void forward_plain64(pair_t* points, const twiddle_set* table);
void inverse_plain16(pair_t* points, const twiddle_set* table);
void inverse_plain32(pair_t* points, const twiddle_set* table);
void inverse_plain64(pair_t* points, const twiddle_set* table);
void forward_twisted16(pair_t* points, const twiddle_set* table);
void forward_twisted32(pair_t* points, const twiddle_set* table);
void forward_twisted64(pair_t* points, const twiddle_set* table);
void inverse_twisted16(pair_t* points, const twiddle_set* table);
void inverse_twisted32(pair_t* points, const twiddle_set* table);
void inverse_twisted64(pair_t* points, const twiddle_set* table);
void square_inverse_plain16(pair_t* points, const twiddle_set* table);
void square_inverse_plain32(pair_t* points, const twiddle_set* table);
void square_inverse_plain64(pair_t* points, const twiddle_set* table);
void square_inverse_twisted16(pair_t* points, const twiddle_set* table);
void square_inverse_twisted32(pair_t* points, const twiddle_set* table);
void square_inverse_twisted64(pair_t* points, const twiddle_set* table);
void multiply_inverse_plain16(pair_t* points, const pair_t* other, const twiddle_set* table);
void multiply_inverse_plain32(pair_t* points, const pair_t* other, const twiddle_set* table);
void multiply_inverse_plain64(pair_t* points, const pair_t* other, const twiddle_set* table);
void multiply_inverse_twisted16(pair_t* points, const pair_t* other, const twiddle_set* table);
void multiply_inverse_twisted32(pair_t* points, const pair_t* other, const twiddle_set* table);
void multiply_inverse_twisted64(pair_t* points, const pair_t* other, const twiddle_set* table);

// ---- Power-of-two drivers: 2^n points, n >= 4 ------------------------------
// The plain kinds read factor-1 levels up to n, the twisted kinds up to n + 1.
void forward_plain(pair_t* points, std::int32_t n, const twiddle_set* table);
void forward_twisted(pair_t* points, std::int32_t n, const twiddle_set* table);
void inverse_plain(pair_t* points, std::int32_t n, const twiddle_set* table);
void inverse_twisted(pair_t* points, std::int32_t n, const twiddle_set* table);
void square_inverse_plain(pair_t* points, std::int32_t n, const twiddle_set* table);
void square_inverse_twisted(pair_t* points, std::int32_t n, const twiddle_set* table);
void multiply_inverse_plain(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table);
void multiply_inverse_twisted(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table);

// ---- Radix-3: 48-point kernels and the twisted 3 * 2^n driver --------------
// A plain half above 48 points is the caller's: its own radix-3 step, then
// forward_plain (n) on each third; on the way back the plain drivers on each
// third, then its own inverse step. The twisted half always comes here on
// the forward side (n >= 4; n = 4 is forward_twisted48); the factor-3 set
// must reach level n + 1.
void forward_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void forward_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void forward_twisted_radix3(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set3);
void inverse_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void inverse_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void square_inverse_plain48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void square_inverse_twisted48(pair_t* points, const twiddle_set* table, const twiddle_set* set3);
void multiply_inverse_plain48(pair_t* points, const pair_t* other, const twiddle_set* table,
                              const twiddle_set* set3);
void multiply_inverse_twisted48(pair_t* points, const pair_t* other, const twiddle_set* table,
                                const twiddle_set* set3);

// ---- Radix-5: 5 * 2^n points, n >= 4 (n = 4 is the 80-point pass) ---------
// The factor-5 set must reach level n (plain) or n + 1 (twisted).
void forward_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5);
void forward_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5);
void inverse_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5);
void inverse_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table, const twiddle_set* set5);
void square_inverse_plain_radix5(pair_t* points, std::int32_t n, const twiddle_set* table,
                                 const twiddle_set* set5);
void square_inverse_twisted_radix5(pair_t* points, std::int32_t n, const twiddle_set* table,
                                   const twiddle_set* set5);
void multiply_inverse_plain_radix5(pair_t* points, const pair_t* other, std::int32_t n, const twiddle_set* table,
                                   const twiddle_set* set5);
void multiply_inverse_twisted_radix5(pair_t* points, const pair_t* other, std::int32_t n,
                                     const twiddle_set* table, const twiddle_set* set5);
void forward_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void forward_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void inverse_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void inverse_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void square_inverse_plain80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void square_inverse_twisted80(pair_t* points, const twiddle_set* table, const twiddle_set* set5);
void multiply_inverse_plain80(pair_t* points, const pair_t* other, const twiddle_set* table,
                              const twiddle_set* set5);
void multiply_inverse_twisted80(pair_t* points, const pair_t* other, const twiddle_set* table,
                                const twiddle_set* set5);

// ---- Negacyclic carry wrap -------------------------------------------------
// Folds a carry that is left after the first wrap of a product modulo
// 2^(count*bits) + 1 back at the bottom a second time: adds -carry to the
// digits [first, end) (carry != 0). A positive addend runs until absorbed;
// a borrow is followed through at most the first 32 digits and, if still
// alive, means the residue 2^(count*bits): those digits become zero and the
// result is 1. Returns 1 when a carry is left (the residue's top bit), else 0.
std::uint32_t wrap_carry(std::int32_t* first, std::int32_t* end, std::int64_t carry, std::int32_t bits,
                         std::uint32_t mask);

}  // namespace km_FFTv2
