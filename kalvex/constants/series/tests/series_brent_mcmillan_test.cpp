// The Brent-McMillan series: the one-term and two-term leaves of the A and B
// series against their definitions, the terms and leaf ranges of series C
// against GMP sums of its terms, its term count and the precision warning.
#include <gtest/gtest.h>

#include <string>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

// The numbers of [a, b) from their definitions, N = n^2 = 2^(2 k0):
// Q = prod j, D = Q sum 1/j, B = Q^2 sum_k N^k / (prod_{a<j<=k} j)^2,
// A = Q^3 sum_k N^k / (prod_{a<j<=k} j)^2 * sum_{a<j<=k} 1/j.
struct ABNumbers {
    Q D, Qn, B, A;
};

ABNumbers expected_ab(int k0, unsigned long a, unsigned long b) {
    ABNumbers r;
    Q prod, harmonic, term, power, inverse;
    mpq_set_ui(prod.v, 1, 1);
    Q sum_b, sum_a;
    for (unsigned long k = a + 1; k <= b; ++k) {
        mpq_set_ui(inverse.v, 1, k);
        mpq_add(harmonic.v, harmonic.v, inverse.v);
        Q kq;
        mpq_set_ui(kq.v, k, 1);
        mpq_mul(prod.v, prod.v, kq.v);
        mpq_set_ui(power.v, 1, 1);
        mpq_mul_2exp(power.v, power.v, static_cast<mp_bitcnt_t>(2 * k0 * k));
        mpq_div(term.v, power.v, prod.v);
        mpq_div(term.v, term.v, prod.v);
        mpq_add(sum_b.v, sum_b.v, term.v);
        mpq_mul(term.v, term.v, harmonic.v);
        mpq_add(sum_a.v, sum_a.v, term.v);
    }
    mpq_set(r.Qn.v, prod.v);
    mpq_mul(r.D.v, prod.v, harmonic.v);
    mpq_mul(r.B.v, sum_b.v, prod.v);
    mpq_mul(r.B.v, r.B.v, prod.v);
    mpq_mul(r.A.v, sum_a.v, prod.v);
    mpq_mul(r.A.v, r.A.v, prod.v);
    mpq_mul(r.A.v, r.A.v, prod.v);
    return r;
}

TEST(SeriesBrentMcMillan, ABLeavesMatchTheirDefinitions) {
    // k0 = 32 puts N = 2^64 exactly one word up; 40 beyond it.
    for (int k0 : {1, 3, 31, 32, 40}) {
        for (unsigned long k : {2ul, 3ul, 64ul, 1001ul}) {
            for (int terms : {1, 2}) {
                Words d(16), q(16), bb(64), aa(64);
                kob_cdi_EFPh D = d.exact(), Qv = q.exact(), B = bb.exact(), A = aa.exact();
                if (terms == 1) {
                    Series_EulerGamma_BM_AB::term1(k0, D, Qv, B, A, k);
                } else {
                    Series_EulerGamma_BM_AB::term2(k0, D, Qv, B, A, k);
                }
                const ABNumbers want = expected_ab(k0, k - terms, k);
                const std::string what =
                    "k0 " + std::to_string(k0) + " term" + std::to_string(terms) + "(" + std::to_string(k) + ")";
                expect_exact(D, want.D.v, what + " D");
                expect_exact(Qv, want.Qn.v, what + " Q");
                expect_exact(B, want.B.v, what + " B");
                expect_exact(A, want.A.v, what + " A");
            }
        }
    }
}

// ---- Series C ---------------------------------------------------------------------

TermFormula series_c_formula(int k0) {
    return [k0](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
        Z odd = linear_power(2, k, 0, 1);
        mpz_sub_ui(odd.v, odd.v, 1);
        mpz_pow_ui(odd.v, odd.v, 3);
        set_z(p, odd);
        Z den(k);
        mpz_mul_2exp(den.v, den.v, static_cast<mp_bitcnt_t>(2 * k0 + 5));
        set_z(q, den);
        set_si(a, 1);
    };
}

TEST(SeriesBrentMcMillan, SeriesCTermsAndLeafRangesMatchTheirFormula) {
    struct Range {
        unsigned long a, b;
    };
    // The series is cut at 2n terms, where its terms stop falling; beyond
    // that the right half of a range can outweigh the left, which the leaf
    // must still sum exactly.
    const Range ranges[] = {{0, 1}, {6, 7}, {0, 2}, {0, 8}, {5, 17}, {50, 63}, {1000, 1013}};
    for (int k0 : {5, 40}) {
        const Series_EulerGamma_BM_C series(false, 15, 8, k0);
        for (const Range& r : ranges) {
            LeafBuffers b;
            series.bsr_leaf(b.T, b.Qv, b.P, b.temp1, b.temp2, r.a, r.b);
            expect_range(expected_range(series_c_formula(k0), false, r.a, r.b), b.T, b.Qv, b.P,
                         "k0 " + std::to_string(k0) + " [" + std::to_string(r.a) + ", " + std::to_string(r.b) + ")");
        }
        LeafBuffers b;
        series.term(b.T, b.Qv, b.P, 40000000000ul);
        expect_range(expected_range(series_c_formula(k0), false, 40000000000ul - 1, 40000000000ul), b.T, b.Qv, b.P,
                     "k0 " + std::to_string(k0) + " term 4e10");
    }
}

TEST(SeriesBrentMcMillan, SeriesCTermCountAndPrecision) {
    const Series_EulerGamma_BM_C series(false, 15, 8, 5);
    // Never more than 2n terms.
    for (km_u64 words : {1ul, 100ul, 100000ul}) EXPECT_LE(series.get_terms(words), 64u);
    // A precision that would fall below zero is 2 words.
    EXPECT_EQ(series.PrecisionAtIndex(64, 0), 2u);
}

TEST(SeriesBrentMcMillan, PrecisionWarningStaysSilentWithinReach) {
    // n = 2^20 reaches 4n nats, far beyond 1,000 words: no prompt (a prompt
    // would read the closed standard input and stop the program).
    kx_BM_warn_precision(20, 1000);
    SUCCEED();
}

}  // namespace
