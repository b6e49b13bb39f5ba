// The Brent-McMillan series of the Euler-Mascheroni constant, n = 2^k0: the
// leaves of the A and B series and the class of series C.
#include <cmath>
#include <limits>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/constants/series/series_estimates.h"
#include "kalvex/constants/series/series_leaf_range.h"
#include "kalvex/constants/series/series_term_words.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

constexpr double ln10 = 2.302585092994046;

// n^(2k) = 2^(e k) with e = 2 k0, in bits; beyond 2^63 bits no buffer holds
// the number anyway.
km_u64 power_bits(std::int32_t k0, km_u64 k) {
    const unsigned __int128 bits = static_cast<unsigned __int128>(2 * static_cast<km_u64>(k0)) * k;
    if (k0 < 0 || bits >= (static_cast<unsigned __int128>(1) << 63)) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"Series_EulerGamma_BM_AB", L"");
    }
    return static_cast<km_u64>(bits);
}

// value 2^shift stored as words shifted by shift mod 64 and an exponent of
// shift / 64 words.
void store_shifted(kob_cdi_EFPh& out, kx_TermWords value, km_u64 shift, const char* text) {
    value.shift_left(shift % 64);
    kx_TRM_store(out, value, static_cast<std::int64_t>(shift / 64), text);
}

}  // namespace

// ---- A and B series -----------------------------------------------------------

void Series_EulerGamma_BM_AB::term1(std::int32_t k0, kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B,
                                    kob_cdi_EFPh& A, km_u64 k) {
    constexpr const char* text = "Series_EulerGamma_BM_AB::term1()";
    const km_u64 bits = power_bits(k0, k);
    kx_TRM_store(D, kx_TermWords(1), 0, text);
    kx_TRM_store(Q, kx_TermWords(k), 0, text);
    store_shifted(B, kx_TermWords(1), bits, text);
    store_shifted(A, kx_TermWords(1), bits, text);
}

// Terms k-1 and k merged: D = 2k - 1, Q = k (k-1), B = (k^2 + N) N^(k-1) and
// A = (k^3 + (2k-1) N) N^(k-1) with N = n^2 = 2^e.
void Series_EulerGamma_BM_AB::term2(std::int32_t k0, kob_cdi_EFPh& D, kob_cdi_EFPh& Q, kob_cdi_EFPh& B,
                                    kob_cdi_EFPh& A, km_u64 k) {
    constexpr const char* text = "Series_EulerGamma_BM_AB::term2()";
    const km_u64 e = power_bits(k0, 1);
    const km_u64 shift = power_bits(k0, k - 1);
    kx_TRM_store(D, kx_TermWords(2 * k - 1), 0, text);
    kx_TRM_store(Q, kx_TermWords::product(k, k - 1), 0, text);

    kx_TermWords b = kx_TermWords::product(k, k);
    b.add_pow2(e);
    store_shifted(B, b, shift, text);

    kx_TermWords a = kx_TermWords::product(k, k);
    a.mul(k);
    kx_TermWords harmonic(2 * k - 1);
    harmonic.shift_left(e);
    a.add(harmonic);
    store_shifted(A, a, shift, text);
}

// ---- Series C -----------------------------------------------------------------

km_u64 Series_EulerGamma_BM_C::get_terms(km_u64 words) const { return kx_EST_BM_C_get_terms(log2_n, words); }
double Series_EulerGamma_BM_C::log_size(double n) const { return kx_EST_BM_C_log_size(log2_n, n); }
double Series_EulerGamma_BM_C::log_precision(km_u64 a, km_u64 b) const {
    return kx_EST_BM_C_log_precision(log2_n, a, b);
}
km_u64 Series_EulerGamma_BM_C::PrecisionAtIndex(km_u64 index, km_u64 reference_words) const {
    return kx_EST_BM_C_PrecisionAtIndex(log2_n, index, reference_words);
}

void Series_EulerGamma_BM_C::term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) const {
    constexpr const char* text = "Series_EulerGamma_BM_C::term()";
    kx_TermWords p(2 * k - 1);
    p.mul(2 * k - 1);
    p.mul(2 * k - 1);
    // (16 n)^2 / 8 = 2^(2 k0 + 5)
    kx_TermWords q(k);
    q.shift_left(2 * static_cast<km_u64>(log2_n) + 5);
    kx_TRM_store(P, p, text);
    kx_TRM_store(T, p, text);
    kx_TRM_store(Q, q, text);
}

void Series_EulerGamma_BM_C::bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1,
                                      kob_cdi_Int& temp2, km_u64 a, km_u64 b) const {
    const auto term_of = [this](kob_cdi_Int& t, kob_cdi_Int& q, kob_cdi_Int& p, km_u64 k) { term(t, q, p, k); };
    // All terms are positive.
    kx_TRM_leaf_range(false, term_of, T, Q, P, temp1, temp2, a, b);
}

// ---- Precision warning --------------------------------------------------------

void kx_BM_warn_precision(std::int32_t k0, km_u64 words) {
    const double limit = 4 * std::ldexp(1.0, k0);
    const double target = kx_u64_to_double(words) * kx_nats_per_word;
    if (!(target > limit)) return;
    kmb_CON_red();
    kmb_CON_print("Warning:\n");
    kmb_CON_print("The current parameter is too small to meet the target precision.\n");
    kmb_CON_print("Target: ");
    kmb_CON_print(kmb_STR_commas_u64(kx_double_to_u64(target / ln10)).c_str());
    kmb_CON_print("\nLimit : ");
    kmb_CON_print(kmb_STR_commas_u64(kx_double_to_u64(limit / ln10)).c_str());
    kmb_CON_print("\n\n");
    kmb_CON_white();
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<km_u64>::max());
    kmb_CON_print("\n");
}
