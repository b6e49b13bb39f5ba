/*
 * Supplies the exact integers of single terms for five series with fixed formulas and for one
 * whose formula depends on an argument, together with their size estimates. The estimate methods
 * forward to the kx_EST functions with the model of their series. A leaf hands its own term
 * builder and a sign flag to kx_TRM_leaf_range, which calls for the terms of the range. A builder
 * forms its factors in local kx_TermWords and then stores them into the caller's views, so it
 * keeps no state between calls. The stored numbers carry no sign; alternation reaches the sum
 * through the flag alone.
 */
#include "kalvex/constants/series/series_classes.h"

#include "kalvex/constants/series/series_estimates.h"
#include "kalvex/constants/series/series_leaf_range.h"
#include "kalvex/constants/series/series_term_words.h"

namespace {

// p(k) a(k) into T once P holds p(k).
void store_term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, const kx_TermWords& p, const kx_TermWords& q,
                const kx_TermWords& a, const char* text) {
    // P has to be stored before T, because T is built from the words of P; Q depends on neither.
    kx_TRM_store(P, p, text);
    kx_TRM_store(Q, q, text);
    kx_TRM_store_product(T, P, a, text);
}

// c[0] k^n + c[1] k^(n-1) + ... + c[n] by Horner's rule.
template <std::size_t count>
kx_TermWords horner(const km_u64 (&coefficients)[count], km_u64 k) {
    // Coefficients run from the highest degree down. With {205, 250, 77} and k = 2 the value goes
    // 205, 410 + 250 = 660, 1320 + 77 = 1397.
    kx_TermWords value(coefficients[0]);
    for (std::size_t i = 1; i < count; ++i) {
        value.mul(k);
        value.add(coefficients[i]);
    }
    return value;
}

// The power grows in kx_TermWords, not in a km_u64, where a cube would already wrap for k above
// 2642245. An exponent of 0 gives 1.
kx_TermWords power(km_u64 base, int exponent) {
    kx_TermWords value(1);
    for (int i = 0; i < exponent; ++i) value.mul(base);
    return value;
}

}  // namespace

// ---- Pi, Chudnovsky -----------------------------------------------------------

km_u64 Series_Pi_Chudnovsky::get_terms(km_u64 words) const { return kx_EST_get_terms(kx_EST_Pi_Chudnovsky, words); }
double Series_Pi_Chudnovsky::log_size(double n) const { return kx_EST_log_size(kx_EST_Pi_Chudnovsky, n); }
double Series_Pi_Chudnovsky::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Pi_Chudnovsky, a, b);
}

// For k = 1 this gives P = 1 * 1 * 5 = 5, Q = 10939058860032000, a = 558731543 and T = 5 *
// 558731543 = 2793657715.
void Series_Pi_Chudnovsky::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) {
    // 640320^3 / 24
    constexpr km_u64 q_factor = 10939058860032000;
    // The linear factors are computed in 64 bits before they are widened, so k must be at least 1
    // (k = 0 would wrap 2k - 1) and 6k must stay below 2^64.
    kx_TermWords p(2 * k - 1);
    p.mul(6 * k - 5);
    p.mul(6 * k - 1);
    kx_TermWords q = power(k, 3);
    q.mul(q_factor);
    // A plain 64-bit product would wrap once k passes about 3.4e10, hence the wide product before
    // the constant is added.
    kx_TermWords a = kx_TermWords::product(545140134, k);
    a.add(13591409);
    store_term(T, Q, P, p, q, a, "Series_Pi_Chudnovsky::term()");
}

void Series_Pi_Chudnovsky::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                    kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    kx_TRM_leaf_range(alternating != 0, &Series_Pi_Chudnovsky::term, T, Q, P, temp1, temp2, a, b);
}

// ---- Pi, Ramanujan ------------------------------------------------------------

km_u64 Series_Pi_Ramanujan::get_terms(km_u64 words) const { return kx_EST_get_terms(kx_EST_Pi_Ramanujan, words); }
double Series_Pi_Ramanujan::log_size(double n) const { return kx_EST_log_size(kx_EST_Pi_Ramanujan, n); }
double Series_Pi_Ramanujan::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Pi_Ramanujan, a, b);
}

// For k = 1: P = 1 * 1 * 3 = 3, Q = 3073907232, a = 26390 + 1103 = 27493, T = 82479.
void Series_Pi_Ramanujan::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) {
    // 396^4 / 8
    constexpr km_u64 q_factor = 3073907232;
    kx_TermWords p(2 * k - 1);
    p.mul(4 * k - 3);
    p.mul(4 * k - 1);
    kx_TermWords q = power(k, 3);
    q.mul(q_factor);
    kx_TermWords a = kx_TermWords::product(26390, k);
    a.add(1103);
    store_term(T, Q, P, p, q, a, "Series_Pi_Ramanujan::term()");
}

void Series_Pi_Ramanujan::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                   kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    // The series never alternates.
    kx_TRM_leaf_range(false, &Series_Pi_Ramanujan::term, T, Q, P, temp1, temp2, a, b);
}

// ---- Zeta(3), Amdeberhan-Zeiberger 2 -----------------------------------------

km_u64 Series_Zeta3_AZ2::get_terms(km_u64 words) const { return kx_EST_get_terms(kx_EST_Zeta3_AZ2, words); }
double Series_Zeta3_AZ2::log_size(double n) const { return kx_EST_log_size(kx_EST_Zeta3_AZ2, n); }
double Series_Zeta3_AZ2::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Zeta3_AZ2, a, b);
}

// For k = 1: P = 1, Q = 24 * 4 * 5 * 5^3 * 7^3 = 20580000, and T = a = 1523508, the sum of the six
// coefficients.
void Series_Zeta3_AZ2::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) {
    static constexpr km_u64 a_coefficients[] = {126392, 412708, 531578, 336367, 104000, 12463};
    kx_TermWords p = power(k, 5);
    p.mul(power(2 * k - 1, 3));
    kx_TermWords q(24);
    q.mul(3 * k + 1);
    q.mul(3 * k + 2);
    q.mul(power(4 * k + 1, 3));
    q.mul(power(4 * k + 3, 3));
    store_term(T, Q, P, p, q, horner(a_coefficients, k), "Series_Zeta3_AZ2::term()");
}

void Series_Zeta3_AZ2::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    kx_TRM_leaf_range(alternating != 0, &Series_Zeta3_AZ2::term, T, Q, P, temp1, temp2, a, b);
}

// ---- Zeta(3), Amdeberhan-Zeiberger 1 -----------------------------------------

km_u64 Series_Zeta3_AZ1::get_terms(km_u64 words) const { return kx_EST_get_terms(kx_EST_Zeta3_AZ1, words); }
double Series_Zeta3_AZ1::log_size(double n) const { return kx_EST_log_size(kx_EST_Zeta3_AZ1, n); }
double Series_Zeta3_AZ1::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Zeta3_AZ1, a, b);
}

// For k = 1: P = 1, Q = 6^5 = 7776, T = 205 + 250 + 77 = 532.
void Series_Zeta3_AZ1::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) {
    static constexpr km_u64 a_coefficients[] = {205, 250, 77};
    store_term(T, Q, P, power(k, 5), power(4 * k + 2, 5), horner(a_coefficients, k), "Series_Zeta3_AZ1::term()");
}

void Series_Zeta3_AZ1::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    kx_TRM_leaf_range(alternating != 0, &Series_Zeta3_AZ1::term, T, Q, P, temp1, temp2, a, b);
}

// ---- Catalan, Lupas -----------------------------------------------------------

km_u64 Series_Catalan_Lupas::get_terms(km_u64 words) const {
    return kx_EST_get_terms(kx_EST_Catalan_Lupas, words);
}
double Series_Catalan_Lupas::log_size(double n) const { return kx_EST_log_size(kx_EST_Catalan_Lupas, n); }
double Series_Catalan_Lupas::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Catalan_Lupas, a, b);
}

// For k = 1: P = 32, Q = 5^2 * 7^2 = 1225, a = 40 + 56 + 19 = 115, T = 32 * 115 = 3680.
void Series_Catalan_Lupas::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) {
    static constexpr km_u64 a_coefficients[] = {40, 56, 19};
    kx_TermWords p = power(k, 3);
    p.mul(32);
    p.mul(2 * k - 1);
    // The two squares are multiplied in separately, since (4k + 1)(4k + 3) as one 64-bit word
    // would wrap from about k = 2^30.
    kx_TermWords q = power(4 * k + 1, 2);
    q.mul(power(4 * k + 3, 2));
    store_term(T, Q, P, p, q, horner(a_coefficients, k), "Series_Catalan_Lupas::term()");
}

void Series_Catalan_Lupas::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                    kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    kx_TRM_leaf_range(alternating != 0, &Series_Catalan_Lupas::term, T, Q, P, temp1, temp2, a, b);
}

// ---- Lemniscate arcsine -------------------------------------------------------

km_u64 Series_ArcSinlemn::get_terms(km_u64 words) const {
    // The model depends on the argument, so each estimate builds it anew from the two logarithms;
    // these must agree with num4 and den4, or the estimates would not describe the terms that are
    // summed.
    return kx_EST_get_terms(kx_EST_ArcSinlemn(log_ratio, log_den4), words);
}
double Series_ArcSinlemn::log_size(double n) const {
    return kx_EST_log_size(kx_EST_ArcSinlemn(log_ratio, log_den4), n);
}
double Series_ArcSinlemn::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_ArcSinlemn(log_ratio, log_den4), a, b);
}

// The ratio P/Q for k = 1 is num4 / (10 den4), and for k = 2 it is 15 num4 / (36 den4). Their
// product 15/360 = 1/24 is the coefficient of x^9 in the series after x is factored out as x^8.
void Series_ArcSinlemn::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) const {
    constexpr const char* text = "Series_ArcSinlemn::term()";
    kx_TermWords p(num4);
    p.mul(2 * k - 1);
    p.mul(4 * k - 3);
    kx_TermWords q(den4);
    q.mul(2 * k);
    q.mul(4 * k + 1);
    kx_TRM_store(P, p, text);
    // With a(k) = 1 no product is needed: T is stored from the same p as P.
    kx_TRM_store(T, p, text);
    kx_TRM_store(Q, q, text);
}

void Series_ArcSinlemn::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                 kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    // This builder reads num4 and den4 of the instance, so it is wrapped with this, where the
    // static builders are passed by address.
    const auto term_of = [this](kob_cdi_Int& t, kob_cdi_Int& q, kob_cdi_Int& p, km_u64 k) { term(t, q, p, k); };
    // All terms are positive.
    kx_TRM_leaf_range(false, term_of, T, Q, P, temp1, temp2, a, b);
}
