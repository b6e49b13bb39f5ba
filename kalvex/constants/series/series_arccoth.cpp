// The ArcCoth series: a running loop over the leaf range instead of the
// halving recursion, one word multiply of T and Q per term.
#include <algorithm>

#include "kalvex/bignum/word_multiply.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_estimates.h"

namespace {

constexpr const char* leaf_text = "Series_ArcCoth::leaf_range()";
constexpr const char* wide_leaf_text = "Series_ArcCoth::leaf_range_wide()";

// x = x * m in place; the carry word grows the number.
void mul_word(kob_cdi_Int& x, km_u64 m, const char* text) {
    x.check_length(x.L + 1, text);
    const km_u64 carry = kmi_MUL_c64_mul_word_add(x.T, x.L, m, 0);
    x.T[x.L] = carry;
    if (carry != 0) ++x.L;
}

// x = x + y for any two lengths.
void add(kob_cdi_Int& x, const kob_cdi_Int& y, const char* text) {
    const km_u64 n = std::max(x.L, y.L);
    x.check_length(n + 1, text);
    for (km_u64 i = x.L; i < n; ++i) x.T[i] = 0;
    km_u64 carry = 0;
    for (km_u64 i = 0; i < n; ++i) {
        const km_u64 addend = i < y.L ? y.T[i] : 0;
        const unsigned __int128 sum = static_cast<unsigned __int128>(x.T[i]) + addend + carry;
        x.T[i] = static_cast<km_u64>(sum);
        carry = static_cast<km_u64>(sum >> 64);
    }
    x.T[n] = carry;
    x.L = carry != 0 ? n + 1 : n;
}

void set_product(kob_cdi_Int& x, km_u64 a, km_u64 b, const char* text) {
    x.check_length(2, text);
    const unsigned __int128 p = kmi_MULB_c64i_umul(a, b);
    x.T[0] = static_cast<km_u64>(p);
    x.T[1] = static_cast<km_u64>(p >> 64);
    x.L = x.T[1] != 0 ? 2 : 1;
}

// The first term a + 1 of the range: T = 1, P = 2a + 3, Q = x^2 (2a + 3).
void first_term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 x_squared, km_u64 a, const char* text) {
    T.check_length(1, text);
    P.check_length(1, text);
    T.T[0] = 1;
    T.L = 1;
    P.T[0] = 2 * a + 3;
    P.L = 1;
    set_product(Q, x_squared, 2 * a + 3, text);
}

void set_hashes(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P) {
    T.set_hash();
    Q.set_hash();
    P.set_hash();
}

}  // namespace

km_u64 Series_ArcCoth::get_terms(km_u64 words) const {
    return kx_EST_get_terms(kx_EST_ArcCoth(log_x_squared), words);
}
double Series_ArcCoth::log_size(double n) const { return kx_EST_log_size(kx_EST_ArcCoth(log_x_squared), n); }
double Series_ArcCoth::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_ArcCoth(log_x_squared), a, b);
}

void Series_ArcCoth::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int&, kob_cdi_Int&, km_u64 a,
                              km_u64 b) const {
    if (kx_EST_ArcCoth_needs_wide(b, x_squared)) {
        leaf_range_wide(T, Q, P, x_squared, a, b);
    } else {
        leaf_range(T, Q, P, x_squared, a, b);
    }
}

// Adding term k to the terms a+1 .. k-1: T/Q grows by P / (Q x^2 (2k+1)),
// so T = T m + P and Q = Q m with m = x^2 (2k+1); then P = P (2k+1).
void Series_ArcCoth::leaf_range(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 x_squared, km_u64 a,
                                km_u64 b) {
    first_term(T, Q, P, x_squared, a, leaf_text);
    for (km_u64 k = a + 2; k <= b; ++k) {
        const km_u64 odd = 2 * k + 1;
        const km_u64 m = x_squared * odd;
        mul_word(T, m, leaf_text);
        add(T, P, leaf_text);
        mul_word(Q, m, leaf_text);
        mul_word(P, odd, leaf_text);
    }
    set_hashes(T, Q, P);
}

void Series_ArcCoth::leaf_range_wide(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 x_squared, km_u64 a,
                                     km_u64 b) {
    first_term(T, Q, P, x_squared, a, wide_leaf_text);
    for (km_u64 k = a + 2; k <= b; ++k) {
        const km_u64 odd = 2 * k + 1;
        mul_word(T, odd, wide_leaf_text);
        mul_word(T, x_squared, wide_leaf_text);
        add(T, P, wide_leaf_text);
        mul_word(Q, odd, wide_leaf_text);
        mul_word(Q, x_squared, wide_leaf_text);
        mul_word(P, odd, wide_leaf_text);
    }
    set_hashes(T, Q, P);
}
