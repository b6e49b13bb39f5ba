// The size estimates of every series of the catalogue: how many terms a
// precision needs, how large (in nats) the products over the first n terms
// grow, and how much precision a range of terms is worth. They depend only on
// the series' convergence, so each series' get_terms, log_size and
// log_precision forward here.
//
// S(x) below is Stirling's estimate of ln(x!) (kx_log_factorial); indices and
// precisions are unsigned 64-bit values converted to double as unsigned.
#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"

// A series whose consecutive terms shrink by a constant ratio r:
//   get_terms(p)         = trunc(p * terms_per_word) + 2   (64 ln 2 / ln r)
//   log_precision(a, b)  = (b - a) * log_ratio            (ln r)
//   log_size(n)          = size_per_term * m + factorial_weight * S(m),
//                          m = n + index_shift
struct kx_GeometricEstimate {
    double terms_per_word;
    double log_ratio;
    double size_per_term;
    double factorial_weight;
    double index_shift;
};

// ln(640320^3 / 1728) per term; sizes ln(640320^3 / 24) per term.
inline constexpr kx_GeometricEstimate kx_EST_Pi_Chudnovsky{1.3585106930018276, 32.65445004176851,
                                                           36.93111616078457, 3, 0};
// ln 99^4 per term; sizes ln(396^4 / 8) per term.
inline constexpr kx_GeometricEstimate kx_EST_Pi_Ramanujan{2.413507209966306, 18.38047940053836,
                                                          21.846215303338088, 3, 0};
// ln(2^12 3^3) per term; sizes ln(2^15 3^3) per term, measured at n + 1.
inline constexpr kx_GeometricEstimate kx_EST_Zeta3_AZ2{3.819780944022216, 11.613603032723672,
                                                       13.693044574403508, 8, 1};
// 10 ln 2 per term, measured at n + 1.
inline constexpr kx_GeometricEstimate kx_EST_Zeta3_AZ1{6.3999999999999995, 6.931471805599453,
                                                       6.931471805599453, 5, 1};
// 2 ln 2 per term; sizes 8 ln 2 per term.
inline constexpr kx_GeometricEstimate kx_EST_Catalan_Lupas{32, 1.3862943611198906, 5.545177444479562, 4, 0};
// 6 ln 2 per term; sizes ln(2^36 3^12) per term.
inline constexpr kx_GeometricEstimate kx_EST_Catalan_Huvent{10.666666666666668, 4.1588830833596715,
                                                            38.13664596417535, 18, 0};

// ArcCoth(x): terms shrink by x^2 (log_x_squared = ln x^2); sizes
// (ln 2 + ln x^2) n + S(n).
kx_GeometricEstimate kx_EST_ArcCoth(double log_x_squared);
// ArcSinlemn(p/q): terms shrink by q^4/p^4 (log_ratio); sizes
// (ln 8 + ln q^4) n + 2 S(n).
kx_GeometricEstimate kx_EST_ArcSinlemn(double log_ratio, double log_den4);

km_u64 kx_EST_get_terms(const kx_GeometricEstimate& estimate, km_u64 words);
double kx_EST_log_size(const kx_GeometricEstimate& estimate, double n);
double kx_EST_log_precision(const kx_GeometricEstimate& estimate, km_u64 a, km_u64 b);

// e (terms 1/n!): log_size(n) = S(n), log_precision(a, b) = S(b) - S(a).
double kx_EST_E_log_size(double n);
double kx_EST_E_log_precision(km_u64 a, km_u64 b);

// Brent-McMillan A and B series with n = 2^k (terms grow up to index 2^k and
// fall after it): log_size(n) = 3 (S(n) + ln(64 ln 2)) + 2 (k m ln 2 - S(m)),
// m = min(n, 2^k); log_precision(a, b) = f(max(2^k, a)) - f(b) with
// f(j) = 2 (k j ln 2 - S(j)).
double kx_EST_BM_AB_log_size(std::int32_t k, double n);
double kx_EST_BM_AB_log_precision(std::int32_t k, km_u64 a, km_u64 b);

// Brent-McMillan correction series C with n = 2^k: the term magnitude at index
// x is g(x) = 3 S(2x) - 4 S(x) - 2x (k + 4) ln 2 nats;
// log_size(n) = (2k + 5) ln 2 n + ln(64 ln 2) + S(n); log_precision(a, b) =
// g(a) - g(b); PrecisionAtIndex(i, p) = trunc(p + g(i) / (64 ln 2)) + 2, or 2
// when that value is negative.
double kx_EST_BM_C_term_log(std::int32_t k, double x);
double kx_EST_BM_C_log_size(std::int32_t k, double n);
double kx_EST_BM_C_log_precision(std::int32_t k, km_u64 a, km_u64 b);
km_u64 kx_EST_BM_C_PrecisionAtIndex(std::int32_t k, km_u64 index, km_u64 reference_words);
// The first index where the term magnitude g has fallen below the target
// precision (bisection on [0, 2n]), plus two, at most 2n.
km_u64 kx_EST_BM_C_get_terms(std::int32_t k, km_u64 words);

// ln(64 ln 2), the constant of the Brent-McMillan sizes.
inline constexpr double kx_EST_log_word_nats = 3.7923701627780075;

// True when the ArcCoth range leaf ending at b needs the two-word form: the
// multiplier (2b + 1) x^2 does not fit in 64 bits.
bool kx_EST_ArcCoth_needs_wide(km_u64 b, km_u64 x_squared);
