// The RAM runs of the constants: each strings series summations, word
// multiplications, additions, Newton divisions and inverse square roots and
// transform products into its constant at the computation's precision, then
// hands the binary result to the digit output and frees it.
//
// Every buffer comes from the computation's working heap and goes back to it
// before the run returns. A non-zero status of a Newton step, a summation or a
// product is the fatal stop "Computation Failed".
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"
#include "kalvex/constants/logn_generator.h"

class kxr_Computation;
class kx_BSS_P2B3_Type0;
class Series_ArcSinlemn;

// Sqrt(n) = n / sqrt(n), n the computation's parameter.
void kxf_Sqrt_B(kxr_Computation& computation);
// (1 + sqrt(5)) / 2.
void kxf_GoldenRatio_B(kxr_Computation& computation);
// e = 2 + sum over k >= 2 of 1/k!, or 1 / (sum over k >= 2 of (-1)^k / k!).
void kxf_E_Taylor_B(kxr_Computation& computation, bool exp_minus_one);
// Pi = B Q / ((A Q -/+ T) sqrt(C)) from the Chudnovsky or Ramanujan sum.
void kxf_Pi_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, bool subtract, km_u64 A, km_u64 B,
              km_u64 C);
// (T + A Q) / (B Q): Zeta(3) and Catalan by Lupas.
void kxf_Constant_P2B3_Type0_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, km_u64 A, km_u64 B,
                               const char* label);
// ArcCoth(n), n the computation's parameter.
void kxf_ArcCoth_constant_B(kxr_Computation& computation);
// Log(n) = sum of c_j ArcCoth(x_j) over a Machin-like formula.
void kxf_Log_Machin_B(kxr_Computation& computation, const kxr_LogTermList& formula);
// 8 ArcSinlemn(first) +/- 4 ArcSinlemn(second).
void kxf_Lemniscate_B(kxr_Computation& computation, const Series_ArcSinlemn& first, const Series_ArcSinlemn& second,
                      bool subtract);
// Catalan by Huvent: (469137217 Q + 1334025 T) / (512265600 Q).
void kxf_Catalan_Huvent_B(kxr_Computation& computation);
// Euler-Mascheroni by Brent-McMillan with n = 2^k: plain, and refined by the
// correction series C.
void kxf_EulerGamma_BM_B(kxr_Computation& computation, std::int32_t k);
void kxf_EulerGamma_BMR_B(kxr_Computation& computation, std::int32_t k);
