// Catalan's constant by Huvent: a two-number series whose powers of two
// (64^-k per term) live in the exponent of T.
#include <iterator>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_estimates.h"
#include "kalvex/constants/series/series_term_words.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr const char* term_text = "Series_Catalan_Huvent::term()";

// H(k) from k^16 down to k^0; the last four are negative.
constexpr km_u64 h_positive[] = {
    4636372233093120,   37721048963088384,  140614334152704000, 318025249742389248, 486920573914447872,
    532937589964406784, 428868733241327616, 256653109156773888, 113872382317283328, 36670081182465024,
    8098743309464448,   1029713994232704,   5572409156528};
constexpr km_u64 h_negative[] = {24153149527360, 4419704161120, 360406957080, 11728430425};

// The factors whose squares make Q(k): (f k + g).
struct LinearFactor {
    km_u64 f;
    km_u64 g;
};
constexpr LinearFactor q_factors[] = {{2, 1},  {4, 1},  {4, 3},  {6, 1}, {6, 5},
                                      {12, 1}, {12, 5}, {12, 7}, {12, 11}};

// Term k moves T by 6k bits: 64^-k.
constexpr km_u64 bits_per_term = 6;

}  // namespace

km_u64 Series_Catalan_Huvent::get_terms(km_u64 words) const {
    return kx_EST_get_terms(kx_EST_Catalan_Huvent, words);
}
double Series_Catalan_Huvent::log_size(double n) const { return kx_EST_log_size(kx_EST_Catalan_Huvent, n); }
double Series_Catalan_Huvent::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_log_precision(kx_EST_Catalan_Huvent, a, b);
}

void Series_Catalan_Huvent::term(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, km_u64 k) {
    kx_TermWords q(1);
    for (const LinearFactor& factor : q_factors) {
        const km_u64 value = factor.f * k + factor.g;
        q.mul(value);
        q.mul(value);
    }
    kx_TRM_store(Q, q, 0, term_text);

    // H(k) > 0 for k >= 1: the leading coefficients outweigh the negative tail
    // at every Horner step, so no intermediate goes below zero.
    kx_TermWords h(h_positive[0]);
    for (std::size_t i = 1; i < std::size(h_positive); ++i) {
        h.mul(k);
        h.add(h_positive[i]);
    }
    for (const km_u64 c : h_negative) {
        h.mul(k);
        h.sub(c);
    }
    // One word of room for the carry of the shift.
    T.check_length(h.L + 1, term_text);
    kx_TRM_store(T, h, 0, term_text);
    T.shift_bits(-static_cast<std::int64_t>(bits_per_term * k));
    T.set_hash();
}

void Series_Catalan_Huvent::bsr_leaf(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh&, km_u64 a, km_u64 b) const {
    // The end threshold of 2 makes every leaf a single term.
    if (b != a + 1) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"Series_Catalan_Huvent::bsr_leaf", L"");
    term(T, Q, b);
}
