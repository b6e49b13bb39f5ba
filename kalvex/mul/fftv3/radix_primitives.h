// The butterfly vocabulary of the FFTv3 transforms: stand-alone radix passes
// and small in-place transforms on vector points, lane by lane (no value ever
// moves between lanes), and the leaf kernels that end the recursions. Forward
// forms use e^{+i theta}, inverse forms e^{-i theta}; none scales.
//
// Block layouts: a radix-4 pass of level a works on four quarters of
// 2^(a-2) vector points; a radix-3 (radix-5) pass on three (five) parts of
// 2^M vector points. A "four vector points" primitive works on four
// consecutive vector points.
#pragma once

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {

// E = x0 + w1 x2, F = x0 - w1 x2, G = x1 + w1 x3, H = x1 - w1 x3; quarters
// become (E + w2 G, E - w2 G, F + i w2 H, F - i w2 H). The splitting rule
// takes w2^2 = w1 (a twisted step of the forward drivers).
void radix4_twisted_pass(double* data, uint32_t level, twiddle w1, twiddle w2);
// The inverse combining step of level k over quarters of Q = 2^(k-2): output
// m of position p is sum_j x_rev2(j) e^{-2 pi i j (p + m Q) / (4Q)}, with the
// rows k - 1 and k of the power-of-two twiddle table tw.
void radix4_inverse_pass(const double* tw, double* data, uint32_t level);
void radix4_inverse_pass_split(const double* tw, double* q0, double* q1, double* q2, double* q3, uint32_t level);
// Part m becomes w^{e_m} sum_j x_j omega^{j m}, omega = e^{2 pi i / f},
// w = e^{2 pi i p / (f P)}, e = (0, 1, -1) or (0, 1, 2, -2, -1); the inverse
// passes compute sum_j (x_j w^{-e_j}) omega^{-j m}. M = log2 of the part length.
void radix3_forward_pass(const double* radix3_table, double* data, uint32_t M);
void radix3_inverse_pass(const double* radix3_table, double* data, uint32_t M);
void radix5_forward_pass(const double* radix5_table, double* data, uint32_t M);
void radix5_inverse_pass(const double* radix5_table, double* data, uint32_t M);

// The polynomial sum x_j X^j at X = 1, -1, i, -i.
void cyclic4(double* x);
// ... at X = e^{i pi/4}, e^{5i pi/4}, e^{3i pi/4}, e^{7i pi/4}.
void negacyclic4(double* x);
// ... at X = e^{2 pi i rev(4j + q)}, q = 0 to 3, for even and for odd j.
void twisted4_even(const double* root, double* x, km_u64 j);
void twisted4_odd(const double* root, double* x, km_u64 j);
// Four times the inverse of cyclic4; the _sqr form squares each point first,
// the _mul form multiplies it by y's (y unchanged).
void inverse_cyclic4(double* x);
void inverse_cyclic4_sqr(double* x);
void inverse_cyclic4_mul(double* x, const double* y);

// Forward leaves: 8 (j = 2u) and 16 (j = 4u) vector points of twist index u.
void forward_cyclic_leaf8(double* data);
void forward_negacyclic_leaf8(double* data);
void forward_twisted_even_leaf8(const double* root, double* data, km_u64 j);
void forward_twisted_odd_leaf8(const double* root, double* data, km_u64 j);
void forward_cyclic_leaf16(double* data);
void forward_negacyclic_leaf16(const double* root, double* data);
void forward_twisted_even_leaf16(const double* root, double* data, km_u64 j);
void forward_twisted_odd_leaf16(const double* root, double* data, km_u64 j);

// Inverse leaves: 8 and 16 bit-reversed vector points into natural order.
void inverse_cyclic_leaf8(double* T);
void inverse_cyclic_sqr_leaf8(double* T);
void inverse_cyclic_mul_leaf8(double* T, const double* T2);
void inverse_cyclic_leaf16(double* T);
void inverse_cyclic_sqr_leaf16(double* T);
void inverse_cyclic_mul_leaf16(double* T, const double* T2);

}  // namespace km_FFTv3
