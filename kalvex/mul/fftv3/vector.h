// The vector of one build's transforms: four doubles (256-bit, AVX2 with FMA)
// or two doubles (128-bit, XOP build with FMA4). Every lane is computed by the
// same sequence of operations in both builds, and each fused multiply-add is
// written out (rounded once), so the two builds give the same bits.
#pragma once

#include <immintrin.h>
#if KALVEX_FFTV3_LANES == 2
#include <x86intrin.h>
#endif

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3::vec {

#if KALVEX_FFTV3_LANES == 4
using vd = __m256d;
// Unaligned forms: the front end hands out working memory aligned to 16
// bytes only, and on aligned data they cost nothing more.
inline vd load(const double* p) { return _mm256_loadu_pd(p); }
inline void store(double* p, vd x) { _mm256_storeu_pd(p, x); }
inline vd set1(double x) { return _mm256_set1_pd(x); }
inline vd add(vd a, vd b) { return _mm256_add_pd(a, b); }
inline vd sub(vd a, vd b) { return _mm256_sub_pd(a, b); }
inline vd mul(vd a, vd b) { return _mm256_mul_pd(a, b); }
// a * b + c, a * b - c, c - a * b: one rounding each.
inline vd fmadd(vd a, vd b, vd c) { return _mm256_fmadd_pd(a, b, c); }
inline vd fmsub(vd a, vd b, vd c) { return _mm256_fmsub_pd(a, b, c); }
inline vd fnmadd(vd a, vd b, vd c) { return _mm256_fnmadd_pd(a, b, c); }
// Negation flips the sign bit: exact, and no rounding mode can touch it.
inline vd negate(vd a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
#else
using vd = __m128d;
inline vd load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, vd x) { _mm_storeu_pd(p, x); }
inline vd set1(double x) { return _mm_set1_pd(x); }
inline vd add(vd a, vd b) { return _mm_add_pd(a, b); }
inline vd sub(vd a, vd b) { return _mm_sub_pd(a, b); }
inline vd mul(vd a, vd b) { return _mm_mul_pd(a, b); }
inline vd fmadd(vd a, vd b, vd c) { return _mm_macc_pd(a, b, c); }
inline vd fmsub(vd a, vd b, vd c) { return _mm_msub_pd(a, b, c); }
inline vd fnmadd(vd a, vd b, vd c) { return _mm_nmacc_pd(a, b, c); }
inline vd negate(vd a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
#endif

}  // namespace km_FFTv3::vec
