// Test oracle of whole summations: precisions, MPFR values of the series sums
// and the memory of a chunk walk sized by the series' bounds.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/constants/series/series_engine.h"
#include "kalvex/testing/series_oracle.h"

namespace series_oracle {

// Digits to words as the settings do it: 64 log10 2 digits per word, plus a
// little.
inline km_u64 words_for_digits(km_u64 digits) { return digits / 19 + 3; }

// Bits of an MPFR reference well beyond every precision tested.
inline mpfr_prec_t reference_bits(km_u64 words) { return static_cast<mpfr_prec_t>(64 * (words + 8)); }

// The products run with the Karatsuba rows of the SSE3 tables, which need no
// twiddle tables.
inline const km_MULv3::TwiddleTables no_tables{};

// 1 / (sqrt(c) pi).
inline void inverse_root_pi(mpfr_t out, unsigned long c) {
    F root(mpfr_get_prec(out));
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_sqrt_ui(root.v, c, MPFR_RNDN);
    mpfr_mul(out, out, root.v, MPFR_RNDN);
    mpfr_ui_div(out, 1, out, MPFR_RNDN);
}

// 1 + S_C = sum over j >= 0 of (2j)!^3 / (j!^4 (16n)^(2j)), while its terms fall.
inline void series_c_sum(mpfr_t out, std::int32_t k) {
    const mpfr_prec_t bits = mpfr_get_prec(out);
    F term(bits);
    mpfr_set_ui(term.v, 1, MPFR_RNDN);
    mpfr_set_ui(out, 1, MPFR_RNDN);
    const unsigned long two_n = 2ul << k;
    for (unsigned long j = 1; j < two_n; ++j) {
        mpfr_mul_ui(term.v, term.v, (2 * j - 1) * (2 * j - 1), MPFR_RNDN);
        mpfr_mul_ui(term.v, term.v, 2 * j - 1, MPFR_RNDN);
        mpfr_div_ui(term.v, term.v, j, MPFR_RNDN);
        mpfr_div_2ui(term.v, term.v, static_cast<unsigned long>(2 * k + 5), MPFR_RNDN);
        mpfr_add(out, out, term.v, MPFR_RNDN);
        if (mpfr_get_exp(term.v) < -bits) break;
    }
}

// T/Q of a walk, exactly, as an MPFR number.
inline void walk_ratio(mpfr_t out, const kob_cdi_GFP& T, const kob_cdi_GFP& Qv) {
    F t(reference_bits(T.L)), q(reference_bits(Qv.L));
    set_value(t.v, T);
    set_value(q.v, Qv);
    mpfr_div(out, t.v, q.v, MPFR_RNDN);
}

// Aligned word buffers sized by the series' memory bounds.
struct WalkMemory {
    WalkMemory(const kx_BSS& series, const kx_BSS_Table& table, km_u64 threads, int chunks)
        : sizes(series.get_memory(table, 0, threads)), scratch(sizes.scratch_bytes / 8 + 2) {
        for (int i = 0; i < 3; ++i) accumulators.emplace_back(sizes.accumulator_words);
        for (int i = 0; i < chunks; ++i) chunk.emplace_back(2 * sizes.chunk_words);
    }
    kob_cdi_GFP acc(int i) { return kob_cdi_GFP(accumulators[i].data, accumulators[i].length); }
    kob_cdi_GFP chunk_number(int i) { return kob_cdi_GFP(chunk[i].data, chunk[i].length); }
    kx_BSS_Memory sizes;
    Words scratch;
    std::vector<Words> accumulators;
    std::vector<Words> chunk;
};

}  // namespace series_oracle
