/*
 * Estimates from logarithms alone how many terms a precision takes, how large the integers of a
 * range grow and how much precision a range is worth. Series with a constant term ratio share one
 * model, while e and the Brent-McMillan series build on Stirling's formula and find their term
 * counts by bisection. The member functions at the end forward to the free functions or run such a
 * search, using no state beyond the series' own parameters.
 */
#include "kalvex/constants/series/series_estimates.h"

#include <algorithm>
#include <cmath>

#include "kalvex/constants/series/series_engine.h"
#include "kalvex/constants/series/series_recursion.h"

namespace {

constexpr double ln2 = 0.6931471805599453;
// ln 8: the per-term growth of the ArcSinlemn denominators besides q^4.
constexpr double ln8 = 2.0794415416798357;

double S(double x) { return kx_log_factorial(x); }

double two_to(std::int32_t k) { return std::ldexp(1.0, k); }

// f(j) = 2 (k j ln 2 - S(j)): nats of the B term at index j.
double bm_ab_term_log(std::int32_t k, double j) { return 2 * (k * j * ln2 - S(j)); }

}  // namespace

// log_x_squared must be positive, as it is the divisor. For x = 3 it is 2.197, giving 20.19 terms
// per word, so 100 words take 2018 + 2 = 2020 terms.
kx_GeometricEstimate kx_EST_ArcCoth(double log_x_squared) {
    return {kx_nats_per_word / log_x_squared, log_x_squared, ln2 + log_x_squared, 1, 0};
}

kx_GeometricEstimate kx_EST_ArcSinlemn(double log_ratio, double log_den4) {
    return {kx_nats_per_word / log_ratio, log_ratio, ln8 + log_den4, 2, 0};
}

km_u64 kx_EST_get_terms(const kx_GeometricEstimate& estimate, km_u64 words) {
    return kx_double_to_u64(estimate.terms_per_word * kx_u64_to_double(words)) + 2;
}

double kx_EST_log_size(const kx_GeometricEstimate& estimate, double n) {
    const double m = n + estimate.index_shift;
    return estimate.size_per_term * m + estimate.factorial_weight * S(m);
}

double kx_EST_log_precision(const kx_GeometricEstimate& estimate, km_u64 a, km_u64 b) {
    // The subtraction is unsigned, so a must not exceed b; otherwise it wraps to an enormous
    // count.
    return kx_u64_to_double(b - a) * estimate.log_ratio;
}

double kx_EST_E_log_size(double n) { return S(n); }

double kx_EST_E_log_precision(km_u64 a, km_u64 b) { return kx_log_factorial_u64(b) - kx_log_factorial_u64(a); }

double kx_EST_BM_AB_log_size(std::int32_t k, double n) {
    // The B terms peak at 2^k, so beyond it the largest term stays that of the peak while the
    // factorial part keeps growing.
    const double m = std::min(n, two_to(k));
    return 3 * (S(n) + kx_EST_log_word_nats) + bm_ab_term_log(k, m);
}

double kx_EST_BM_AB_log_precision(std::int32_t k, km_u64 a, km_u64 b) {
    // A range that starts before the peak still has to carry the peak term, so its precision is
    // measured from there and does not change with a until a passes 2^k.
    const double u = std::max(two_to(k), kx_u64_to_double(a));
    return bm_ab_term_log(k, u) - bm_ab_term_log(k, kx_u64_to_double(b));
}

double kx_EST_BM_C_term_log(std::int32_t k, double x) { return 3 * S(2 * x) - 4 * S(x) - 2 * x * (k + 4) * ln2; }

double kx_EST_BM_C_log_size(std::int32_t k, double n) {
    return (2 * k * ln2 + 5 * ln2) * n + kx_EST_log_word_nats + S(n);
}

double kx_EST_BM_C_log_precision(std::int32_t k, km_u64 a, km_u64 b) {
    return kx_EST_BM_C_term_log(k, kx_u64_to_double(a)) - kx_EST_BM_C_term_log(k, kx_u64_to_double(b));
}

// The term's logarithm is negative once terms are below 1 and then lowers the precision. With 100
// reference words and a term at -2240 nats, v = 100 - 50.49 = 49.51 and the result is 51.
km_u64 kx_EST_BM_C_PrecisionAtIndex(std::int32_t k, km_u64 index, km_u64 reference_words) {
    const double v = kx_u64_to_double(reference_words) + kx_EST_BM_C_term_log(k, kx_u64_to_double(index)) *
                                                             kx_words_per_nat;
    if (v < 0) return 2;
    return kx_double_to_u64(v) + 2;
}

bool kx_EST_ArcCoth_needs_wide(km_u64 b, km_u64 x_squared) {
    // 2b + 1 is formed in 64 bits before widening, so b must be below 2^63. With x_squared = 2^32,
    // b = 2^31 - 1 still fits, while b = 2^31 gives 2^64 + 2^32 and needs the wide form.
    const unsigned __int128 multiplier = static_cast<unsigned __int128>(2 * b + 1) * x_squared;
    return (multiplier >> 64) != 0;
}

// ---- The size functions of the series defined with the recursions --------------

double Series_E_Taylor::log_size(double n) const { return kx_EST_E_log_size(n); }

double Series_E_Taylor::log_precision(km_u64 a, km_u64 b) const { return kx_EST_E_log_precision(a, b); }

km_u64 Series_E_Taylor::get_terms(km_u64 words) const {
    // The first n with ln(n!) at least the target, plus two.
    const double target = kx_nats_per_word * kx_u64_to_double(words) + 1;
    km_u64 hi = 1;
    while (kx_log_factorial_u64(hi) < target) hi *= 2;
    // From here ln(lo!) is below the target and ln(hi!) is not. For one word the target is 45.36:
    // doubling stops at 32, bisection at 21 (45.38), and the result is 23.
    km_u64 lo = 0;
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        if (kx_log_factorial_u64(mid) >= target) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi + 2;
}

double Series_EulerGamma_BM_AB::log_size(double n) const { return kx_EST_BM_AB_log_size(log2_n, n); }

double Series_EulerGamma_BM_AB::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_BM_AB_log_precision(log2_n, a, b);
}

Series_EulerGamma_BM_AB::LogSizes Series_EulerGamma_BM_AB::log_sizes(double n) const {
    const double r = std::min(n, two_to(log2_n));
    return {S(n), kx_EST_log_word_nats, bm_ab_term_log(log2_n, r)};
}

km_u64 Series_EulerGamma_BM_AB::get_terms(km_u64 words) const {
    // Past the peak at n = 2^k0 the B terms fall; the series ends where they
    // have fallen by the target precision below the peak.
    const km_u64 n = km_u64{1} << log2_n;
    const double limit = bm_ab_term_log(log2_n, kx_u64_to_double(n)) -
                         (kx_nats_per_word * kx_u64_to_double(words) + 1);
    km_u64 hi = 2 * n;
    while (bm_ab_term_log(log2_n, kx_u64_to_double(hi)) > limit) hi *= 2;
    // The search starts at the peak because terms before it are small too and would break the
    // bisection. For log2_n = 3 and one word the limit is 12.08 - 45.36 = -33.28; index 33 gives
    // -32.86 and 34 gives -35.76, so the result is 36.
    km_u64 lo = n;
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        if (bm_ab_term_log(log2_n, kx_u64_to_double(mid)) <= limit) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi + 2;
}

km_u64 kx_EST_BM_C_get_terms(std::int32_t k, km_u64 words) {
    // The slope of the term logarithm is about 2 ln(x / 2n), negative up to 2n and positive after
    // it, so bisection is valid only on this bracket.
    const km_u64 two_n = km_u64{2} << k;
    const double target = -(kx_nats_per_word * kx_u64_to_double(words) + 1);
    km_u64 lo = 0;
    km_u64 hi = two_n;
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        if (kx_EST_BM_C_term_log(k, kx_u64_to_double(mid)) <= target) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    // hi starts at 2n untested, so a target that is not reached earlier also yields 2n, and the
    // cap keeps the two extra terms from passing it.
    return std::min(two_n, hi + 2);
}
