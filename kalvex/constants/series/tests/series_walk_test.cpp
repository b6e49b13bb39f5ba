// The chunk walks and recursion tops in RAM against MPFR: the two-number
// walk (Catalan by Huvent), the four-number walk (Brent-McMillan A and B), the
// top of e, a one-row table, precision-truncated rows (series C), with one and
// with several threads; and a merge made wrong through the recursions' test
// seam, caught by the walk's modular check.
#include <gtest/gtest.h>

#include <string>

#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/summation_oracle.h"

namespace {

using namespace series_oracle;

// A walk's difference from MPFR's value is below 2^limit in magnitude, zero
// included. An infinite or undefined difference, such as a Q spoiled to zero
// gives, fails: its exponent field would pass the comparison.
void expect_walk_error_below(const mpfr_t difference, long limit, const std::string& where) {
    ASSERT_TRUE(mpfr_number_p(difference)) << where;
    if (!mpfr_zero_p(difference)) {
        EXPECT_LT(mpfr_get_exp(difference), limit) << where;
    }
}

TEST(SeriesWalks, HuventWalkSumsToCatalan) {
    // T/Q = 384 Catalan - H(0)/Q(0) = 384 G - 11728430425 / 33350625.
    for (km_u64 threads : {1ul, 3ul}) {
        const km_u64 words = words_for_digits(10000);
        const Series_Catalan_Huvent series(true, 58, 2);
        kx_BSS_Table table;
        table.build(series, words, 1.0);
        ASSERT_GT(table.rows.size(), 1u);
        WalkMemory m(series, table, threads, 2);
        kob_cdi_GFP T = m.acc(0), Qv = m.acc(1), c1 = m.chunk_number(0), c2 = m.chunk_number(1);
        ASSERT_EQ(series.B_PSR(nullptr, &no_tables, m.scratch.data, m.sizes.scratch_bytes, table, 0, T, Qv, c1, c2,
                               threads, nullptr),
                  0);
        const mpfr_prec_t bits = reference_bits(words);
        F t(reference_bits(T.L)), q(reference_bits(Qv.L)), got(bits), want(bits), offset(bits);
        set_value(t.v, T);
        set_value(q.v, Qv);
        mpfr_div(got.v, t.v, q.v, MPFR_RNDN);
        mpfr_const_catalan(want.v, MPFR_RNDN);
        mpfr_mul_ui(want.v, want.v, 384, MPFR_RNDN);
        mpfr_set_ui(offset.v, 11728430425ul, MPFR_RNDN);
        mpfr_div_ui(offset.v, offset.v, 33350625, MPFR_RNDN);
        mpfr_sub(want.v, want.v, offset.v, MPFR_RNDN);
        mpfr_sub(got.v, got.v, want.v, MPFR_RNDN);
        expect_walk_error_below(got.v, -64 * static_cast<long>(words - 2), std::to_string(threads) + " threads");
    }
}

// Walks the A and B series over the table and checks
// U/V = A / (Q (Q^2 + B)) = gamma + ln n, to within e^(-4n), to the table's words.
void expect_walk_gives_eulers_constant(const Series_EulerGamma_BM_AB& series, std::int32_t k0,
                                       const kx_BSS_Table& table, km_u64 threads) {
    const km_u64 words = table.words;
    WalkMemory m(series, table, threads, 3);
    kob_cdi_GFP Qv = m.acc(0), B = m.acc(1), A = m.acc(2);
    kob_cdi_GFP c1 = m.chunk_number(0), c2 = m.chunk_number(1), c3 = m.chunk_number(2);
    ASSERT_EQ(series.B_PSR(nullptr, &no_tables, m.scratch.data, m.sizes.scratch_bytes, table, 0, Qv, B, A, c1, c2, c3,
                           threads, nullptr),
              0);
    const mpfr_prec_t bits = reference_bits(words);
    F q(reference_bits(Qv.L)), b(reference_bits(B.L)), a(reference_bits(A.L)), v(bits), want(bits), ln(bits);
    set_value(q.v, Qv);
    set_value(b.v, B);
    set_value(a.v, A);
    mpfr_sqr(v.v, q.v, MPFR_RNDN);
    mpfr_add(v.v, v.v, b.v, MPFR_RNDN);
    mpfr_mul(v.v, v.v, q.v, MPFR_RNDN);
    mpfr_div(v.v, a.v, v.v, MPFR_RNDN);
    mpfr_const_euler(want.v, MPFR_RNDN);
    mpfr_const_log2(ln.v, MPFR_RNDN);
    mpfr_mul_ui(ln.v, ln.v, k0, MPFR_RNDN);
    mpfr_add(want.v, want.v, ln.v, MPFR_RNDN);
    mpfr_sub(v.v, v.v, want.v, MPFR_RNDN);
    expect_walk_error_below(v.v, -64 * static_cast<long>(words - 2), std::to_string(threads) + " threads");
}

TEST(SeriesWalks, BrentMcMillanWalkGivesEulersConstant) {
    const std::int32_t k0 = 10;
    for (km_u64 threads : {1ul, 3ul}) {
        const Series_EulerGamma_BM_AB series(false, 16, 1, k0);
        kx_BSS_Table table;
        table.build(series, words_for_digits(1000), 1.0);
        ASSERT_GT(table.rows.size(), 1u);
        expect_walk_gives_eulers_constant(series, k0, table, threads);
    }
}

TEST(SeriesWalks, BrentMcMillanFoldFitsWhenThePrecisionSetsTheChunkBound) {
    // Folding the first row at 5,000 words, far above what its numbers need,
    // makes the accumulator bound the chunk bound, as in runs of a million
    // digits: every chunk buffer then keeps room for about one fold temporary
    // beside its row's numbers, and the chunk's Q must be placed with them.
    const std::int32_t k0 = 10;
    const km_u64 fold_precision = 5000;
    const Series_EulerGamma_BM_AB series(false, 16, 1, k0);
    kx_BSS_Table table;
    table.build(series, words_for_digits(1000), 1.0);
    ASSERT_GT(table.rows.size(), 1u);
    table.rows[0].precision = fold_precision;
    const kx_BSS_Memory m = series.get_memory(table, 0, 1);
    ASSERT_EQ(m.chunk_words, m.accumulator_words);
    ASSERT_LT(m.chunk_words, fold_precision + 32);
    // The row's Q and B take more than the few words beside one temporary.
    ASSERT_GT(series.recursion_memory(table.rows[0].size, 1, 1).words / 2, 2 * (m.chunk_words - fold_precision));
    expect_walk_gives_eulers_constant(series, k0, table, 1);
}

TEST(SeriesWalks, ETopSumsTheTaylorSeries) {
    // T/Q over [1, N) is e - 2, or e^-1 with alternating signs; 10,000 digits
    // give more than 999 terms, so the top splits once.
    for (bool alternating : {false, true}) {
        for (km_u64 threads : {1ul, 3ul}) {
            const km_u64 words = words_for_digits(10000);
            const Series_E_Taylor series(alternating, 4, 16);
            const km_u64 N = series.get_terms(words);
            ASSERT_GT(N, 1000u);
            const kx_BSS_RecursionMemory m = series.recursion_memory(words, 1, threads);
            Words t(m.words), q(m.words), s(m.words), scratch(m.scratch_bytes / 8 + 2);
            kob_cdi_EFPh T = t.exact(), Qv = q.exact(), S = s.exact();
            ASSERT_EQ(series.B_BSR(&no_tables, scratch.data, m.scratch_bytes, T, Qv, S, 1, N, m.words, 1, threads,
                                   nullptr),
                      0);
            EXPECT_EQ(T.check_hash(), 0u);
            EXPECT_EQ(Qv.check_hash(), 0u);
            const mpfr_prec_t bits = reference_bits(words);
            F tv(64 * (T.L + 2)), qv(64 * (Qv.L + 2)), got(bits), want(bits);
            set_value(tv.v, kob_cdi_GFP(T));
            set_value(qv.v, kob_cdi_GFP(Qv));
            mpfr_div(got.v, tv.v, qv.v, MPFR_RNDN);
            mpfr_set_si(want.v, alternating ? -1 : 1, MPFR_RNDN);
            mpfr_exp(want.v, want.v, MPFR_RNDN);
            if (!alternating) mpfr_sub_ui(want.v, want.v, 2, MPFR_RNDN);
            mpfr_sub(got.v, got.v, want.v, MPFR_RNDN);
            expect_walk_error_below(got.v, -64 * static_cast<long>(words - 1),
                                    std::string(alternating ? "exp(-1)" : "exp(1)") + ", " +
                                        std::to_string(threads) + " threads");
        }
    }
}

TEST(SeriesWalks, OneRowTableIsComputedWithoutAFold) {
    // A table whose one row holds every term of 4 words of Chudnovsky.
    const Series_Pi_Chudnovsky series(true, 17, 8);
    const km_u64 words = 4;
    kx_BSS_Table table;
    table.words = words;
    table.terms = series.get_terms(words);
    table.rows.push_back({kx_nats_to_words(series.log_precision(0, table.terms)),
                          series.words_between(0, table.terms), 0, 0, table.terms, 0});
    WalkMemory m(series, table, 1, 2);
    kob_cdi_GFP T = m.acc(0), Qv = m.acc(1), c1 = m.chunk_number(0), c2 = m.chunk_number(1);
    kxr_EventLog log;
    log.open(nullptr);
    ASSERT_EQ(series.B_PSR(&log, &no_tables, m.scratch.data, m.sizes.scratch_bytes, table, 0, T, Qv, c1, c2, 1,
                           nullptr),
              0);
    EXPECT_NE(log.contents().find("Series:  ( 0 ) 0.000%"), std::string::npos);
    log.close();
    // (13591409 - T/Q) / 4270934400 = 1 / (sqrt(10005) pi), to the table's words.
    F got(reference_bits(words)), want(reference_bits(words));
    walk_ratio(got.v, T, Qv);
    mpfr_ui_sub(got.v, 13591409, got.v, MPFR_RNDN);
    mpfr_div_ui(got.v, got.v, 4270934400ul, MPFR_RNDN);
    inverse_root_pi(want.v, 10005);
    mpfr_sub(got.v, got.v, want.v, MPFR_RNDN);
    expect_walk_error_below(got.v, -64 * static_cast<long>(words - 1), "one row");
}

TEST(SeriesWalks, PrecisionTruncatedRowsSumSeriesC) {
    // n = 2^12 and 200 words: rows after the first are summed truncated and
    // folded; T/Q is S_C = sum over j >= 1 of (2j)!^3 / (j!^4 (16n)^(2j)).
    // (The series is asymptotic: its smallest term, near j = 2n, is e^(-4n),
    // 185 words down for n = 2^11, so n must be larger than that.)
    const std::int32_t k = 12;
    const km_u64 words = 200;
    for (km_u64 threads : {1ul, 3ul}) {
        const Series_EulerGamma_BM_C series(false, 15, 8, k);
        kx_BSS_Table table;
        table.build_ASR(series, words, 0, threads, 1.0);
        ASSERT_GT(table.rows.size(), 2u);
        EXPECT_EQ(table.rows.back().end, table.terms);
        WalkMemory m(series, table, threads, 2);
        kob_cdi_GFP T = m.acc(0), Qv = m.acc(1), c1 = m.chunk_number(0), c2 = m.chunk_number(1);
        ASSERT_EQ(series.B_PSR(nullptr, &no_tables, m.scratch.data, m.sizes.scratch_bytes, table, 0, T, Qv, c1, c2,
                               threads, nullptr),
                  0);
        const mpfr_prec_t bits = reference_bits(words);
        F got(bits), want(bits);
        walk_ratio(got.v, T, Qv);
        series_c_sum(want.v, k);
        mpfr_sub_ui(want.v, want.v, 1, MPFR_RNDN);
        mpfr_sub(got.v, got.v, want.v, MPFR_RNDN);
        mpfr_div(got.v, got.v, want.v, MPFR_RNDN);
        expect_walk_error_below(got.v, -64 * static_cast<long>(words - 2), std::to_string(threads) + " threads");
    }
}

// ---- Modular checks ---------------------------------------------------------------

TEST(SeriesWalks, ADamagedMergeIsCaughtByTheWalk) {
    // The seam flips a bit of T after the first merge of a long enough range;
    // the walk's check of that row must throw.
    struct Seam {
        Seam() {
            kx_BSR_after_merge = [](km_u64 a, km_u64 b, kob_cdi_EFPh* T, kob_cdi_EFPh*, kob_cdi_EFPh*,
                                    kob_cdi_EFPh*) {
                if (b - a >= 8 && T != nullptr && T->L > 0) T->T[0] ^= 1;
            };
        }
        ~Seam() { kx_BSR_after_merge = nullptr; }
    } seam;
    const km_u64 words = words_for_digits(1000);
    const Series_Catalan_Lupas series(true, 19, 10);
    kx_BSS_Table table;
    table.build(series, words, 1.0);
    WalkMemory m(series, table, 1, 2);
    kob_cdi_GFP T = m.acc(0), Qv = m.acc(1), c1 = m.chunk_number(0), c2 = m.chunk_number(1);
    EXPECT_THROW(series.B_PSR(nullptr, &no_tables, m.scratch.data, m.sizes.scratch_bytes, table, 0, T, Qv, c1, c2, 1,
                              nullptr),
                 kx_BSRModularCheckFailed);
}

}  // namespace
