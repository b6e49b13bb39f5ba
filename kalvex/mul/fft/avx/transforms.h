// The FFTv2 transform kernels of the four-lane (AVX) kernel set. It replaces
// the two-lane set as a whole in the AVX build: its own twiddle layout, its
// own entry points (fft/drivers.h) and its own size tables, which leave out
// the odd-factor lengths below 3 * 2^7 and 5 * 2^7 points.
//
// Conventions shared by every kernel:
// - A buffer of n complex points is n/4 blocks of eight doubles: the real
//   parts of points 4b .. 4b+3, then their imaginary parts.
// - Cyclic forward transform: X_k = sum x_j e^(+2 pi i jk/n); negacyclic:
//   X_k = sum x_j e^(+i pi j(2k+1)/n). Outputs are in the set's own order,
//   which only the matching inverse-side kernel reads; inverse-side kernels
//   use the negative exponent, return natural order and never scale:
//   inv(fwd(x)) = n x.
// - Square and multiply kernels apply the pointwise square or product (other
//   is only read) before their inverse work.
// - table is the table memory (the factor-1 family header first); family is
//   the factor-3 or factor-5 header. Kernels do not check their arguments:
//   the entry points check the family depths first.
#pragma once

#include <cstdint>

// The family header layout the table plan and the two-lane set share.
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {

// ---- Twiddle families: level j holds the quarter circle of e^(2 pi i d /
// (m 2^j)) in point layout, m 2^(j-1) doubles after base; levels 4 .. depth.
void kmh_FFTv2_twiddles_AVX(twiddle_set* header, double* data, std::int32_t m, std::int32_t depth);
// Family 3 or 5, then its butterfly constants in the first blocks below level 4.
void kmh_FFTv2_twiddles3_AVX(twiddle_set* header, double* data, std::int32_t depth);
void kmh_FFTv2_twiddles5_AVX(twiddle_set* header, double* data, std::int32_t depth);

// ---- Leaves: 16 and 32 points ----------------------------------------------
void kmh_FFTv2_fwd16_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_fwd16_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_fwd32_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_fwd32_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_inv16_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_inv16_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_inv32_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_inv32_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_sqr16_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_sqr16_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_sqr32_cyc_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_sqr32_neg_AVX(double* points, const twiddle_set* table);
void kmh_FFTv2_mul16_cyc_AVX(double* points, const double* other, const twiddle_set* table);
void kmh_FFTv2_mul16_neg_AVX(double* points, const double* other, const twiddle_set* table);
void kmh_FFTv2_mul32_cyc_AVX(double* points, const double* other, const twiddle_set* table);
void kmh_FFTv2_mul32_neg_AVX(double* points, const double* other, const twiddle_set* table);

// ---- Recursive drivers: 2^L points, L >= 4 (cyclic kinds read family 1 up
// to level L, negacyclic kinds up to level L + 1) ----------------------------
void kmh_FFTv2_fwd_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_fwd_neg_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_inv_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_inv_neg_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_sqr_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_sqr_neg_AVX(double* points, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_mul_cyc_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table);
void kmh_FFTv2_mul_neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table);

// ---- Odd-radix passes: R * 2^L points, R = 3 or 5, L >= 5 (they read level
// L - 1 of their family); each part of 2^L points goes to the cyclic driver.
void kmh_FFTv2_fwd_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_fwd_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_fwd_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_inv_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_inv_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_inv_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_sqr_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_sqr_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_sqr_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family);
void kmh_FFTv2_mul_r3neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family);
void kmh_FFTv2_mul_r5cyc_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family);
void kmh_FFTv2_mul_r5neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family);

// The cyclic radix-3 pass that the entry points run on the first half of a
// length with the odd factor 3 (3 * 2^L points): forward before the parts'
// drivers, inverse after them.
void kmh_FFTv2_r3cyc_forward_pass_AVX(double* points, std::int32_t L, const twiddle_set* family);
void kmh_FFTv2_r3cyc_inverse_pass_AVX(double* points, std::int32_t L, const twiddle_set* family);

}  // namespace km_FFTv2
