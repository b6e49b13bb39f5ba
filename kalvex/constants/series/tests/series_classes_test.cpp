// The exact integers of the three-number series with a fixed term formula
// (Pi, Zeta(3), Catalan by Lupas, the lemniscate arcsine), for single terms
// and short term ranges, against GMP sums written from the term formulas, and
// the residues modulo 2^61 - 1 the numbers carry against GMP's.
#include "kalvex/constants/series/series_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

// One series under test. The formula gives p, q and a of term k, and the numbers of a range
// satisfy T/Q = sum of a(k) times the product of p/q from the start of the range up to k. For a
// single term this makes P = p, Q = q and T = a p.
struct ThreeNumberCase {
    const char* name;
    const kx_BSS_P2B3_Type0* series;
    TermFormula formula;
    // Single-term builder, for the terms tested alone.
    std::function<void(kob_cdi_Int&, kob_cdi_Int&, kob_cdi_Int&, km_u64)> term;
};

// These objects live at namespace scope because the cases keep plain pointers to them, and the
// last case's term lambda uses arcsinlemn without capturing it.
const Series_Pi_Chudnovsky chudnovsky(true, 17, 8);
const Series_Pi_Ramanujan ramanujan(false, 17, 12);
const Series_Zeta3_AZ2 zeta_az2(true, 35, 6);
const Series_Zeta3_AZ1 zeta_az1(true, 22, 12);
const Series_Catalan_Lupas lupas(true, 19, 10);
// 4 ArcSinlemn(7/23) of Gauss's formula.
const Series_ArcSinlemn arcsinlemn(false, 13, 8, 7, 23, 2401, 279841, 7.783640596221253, 12.541976863716599,
                                   4.758336267495346);

std::vector<ThreeNumberCase> three_number_cases() {
    return {
        {"Chudnovsky", &chudnovsky,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             // The ratio of successive (6k)!/((3k)! k!^3) is 24 (2k-1)(6k-5)(6k-1)/k^3. The 24 is
             // cancelled into the denominator, which leaves 640320^3/24 = 10939058860032000 there.
             // The sign is not part of p; the series' alternating flag stands for it.
             set_z(p, product({Z(2 * k - 1), Z(6 * k - 5), Z(6 * k - 1)}));
             Z qk(k);
             mpz_pow_ui(qk.v, qk.v, 3);
             mpz_mul_ui(qk.v, qk.v, 10939058860032000ul);
             set_z(q, qk);
             Z ak(545140134);
             mpz_mul_ui(ak.v, ak.v, k);
             mpz_add_ui(ak.v, ak.v, 13591409);
             set_z(a, ak);
         },
         &Series_Pi_Chudnovsky::term},
        {"Ramanujan", &ramanujan,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             // Same reduction for (4k)!/(k!^4 396^(4k)): a factor 8 cancels, so the constant in q
             // is 396^4/8 = 3073907232.
             set_z(p, product({Z(2 * k - 1), Z(4 * k - 3), Z(4 * k - 1)}));
             Z qk(k);
             mpz_pow_ui(qk.v, qk.v, 3);
             mpz_mul_ui(qk.v, qk.v, 3073907232ul);
             set_z(q, qk);
             set_z(a, polynomial({26390, 1103}, k));
         },
         &Series_Pi_Ramanujan::term},
        {"AZ2", &zeta_az2,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             Z odd(2 * k - 1);
             mpz_pow_ui(odd.v, odd.v, 3);
             // Leading coefficients are 8 in p and 24 * 9 * 64 * 64 = 884736 in q, so terms shrink
             // by about 110592 = 2^12 * 3^3.
             set_z(p, product({linear_power(1, k, 0, 5), odd}));
             set_z(q, product({Z(24), linear_power(3, k, 1, 1), linear_power(3, k, 2, 1), linear_power(4, k, 1, 3),
                               linear_power(4, k, 3, 3)}));
             set_z(a, polynomial({126392, 412708, 531578, 336367, 104000, 12463}, k));
         },
         &Series_Zeta3_AZ2::term},
        {"AZ1", &zeta_az1,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             set_z(p, linear_power(1, k, 0, 5));
             // (4k+2)^5 is 32 (2k+1)^5, so p/q tends to 1/4^5 = 1/1024.
             set_z(q, linear_power(4, k, 2, 5));
             set_z(a, polynomial({205, 250, 77}, k));
         },
         &Series_Zeta3_AZ1::term},
        {"Lupas", &lupas,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             // p leads with 64 k^4 and q with 256 k^4, so terms shrink only by about 4 each.
             set_z(p, product({Z(32), linear_power(1, k, 0, 3), Z(2 * k - 1)}));
             set_z(q, product({linear_power(4, k, 1, 2), linear_power(4, k, 3, 2)}));
             set_z(a, polynomial({40, 56, 19}, k));
         },
         &Series_Catalan_Lupas::term},
        {"ArcSinlemn(7/23)", &arcsinlemn,
         [](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
             // 2401/279841 is (7/23)^4. The factors (4k-3)/(4k+1) telescope to 1/(4k+1) over the
             // product from k = 1, which is why a can be 1.
             set_z(p, product({Z(2401), Z(2 * k - 1), Z(4 * k - 3)}));
             set_z(q, product({Z(279841), Z(2 * k), Z(4 * k + 1)}));
             set_si(a, 1);
         },
         [](kob_cdi_Int& T, kob_cdi_Int& Qv, kob_cdi_Int& P, km_u64 k) { arcsinlemn.term(T, Qv, P, k); }},
    };
}

TEST(SeriesClasses, SingleTermsMatchTheirFormulas) {
    // k = 4e10 makes the Chudnovsky multiplier 545140134 k wider than a word.
    const unsigned long ks[] = {1, 2, 3, 17, 1000, 40000000000ul};
    for (const ThreeNumberCase& c : three_number_cases()) {
        for (unsigned long k : ks) {
            LeafBuffers b;
            c.term(b.T, b.Qv, b.P, k);
            // The range [k-1, k) is term k alone. Alternation is off for all series here, since
            // the term builders return unsigned numbers; signs come in when a leaf sums a range.
            expect_range(expected_range(c.formula, false, k - 1, k), b.T, b.Qv, b.P,
                         std::string(c.name) + " term " + std::to_string(k));
        }
    }
}

// Literal values that do not pass through the GMP oracle, so an error shared by formula and oracle
// would still show. Chudnovsky: P = 1 * 1 * 5 and T = 5 (545140134 + 13591409) = 2793657715.
// Ramanujan: P = 1 * 1 * 3 and T = 3 (26390 + 1103) = 82479.
TEST(SeriesClasses, FirstTermsByHand) {
    LeafBuffers b;
    Series_Pi_Chudnovsky::term(b.T, b.Qv, b.P, 1);
    ASSERT_EQ(b.P.L, 1u);
    EXPECT_EQ(b.P.T[0], 5u);
    ASSERT_EQ(b.Qv.L, 1u);
    EXPECT_EQ(b.Qv.T[0], 10939058860032000u);
    ASSERT_EQ(b.T.L, 1u);
    EXPECT_EQ(b.T.T[0], 2793657715u);

    // The same buffers are used again, so the second builder must replace the numbers of the
    // first.
    Series_Pi_Ramanujan::term(b.T, b.Qv, b.P, 1);
    EXPECT_EQ(b.P.T[0], 3u);
    EXPECT_EQ(b.Qv.T[0], 3073907232u);
    EXPECT_EQ(b.T.T[0], 82479u);
}

TEST(SeriesClasses, LeafRangesMatchTheSumOfTheirTerms) {
    struct Range {
        unsigned long a, b;
    };
    const Range ranges[] = {{0, 1}, {0, 2}, {0, 3}, {0, 8}, {5, 17}, {1000, 1013}};
    for (const ThreeNumberCase& c : three_number_cases()) {
        for (const Range& r : ranges) {
            LeafBuffers b;
            c.series->bsr_leaf(b.T, b.Qv, b.P, b.temp1, b.temp2, r.a, r.b);
            // Unlike the single-term test, this one passes the series' own alternating flag, so
            // the signs inside the leaf's sum are checked too.
            expect_range(expected_range(c.formula, c.series->alternating != 0, r.a, r.b), b.T, b.Qv, b.P,
                         std::string(c.name) + " [" + std::to_string(r.a) + ", " + std::to_string(r.b) + ")");
        }
    }
}

TEST(SeriesClasses, LeafWordsBeyondTheViewStop) {
    // A view too short for a term's words is a fatal stop, not an overrun.
    const auto too_short = [] {
        // One word is too few for T at k = 1000: P is about 7.2e10 and the multiplier about
        // 5.5e11, so T is near 3.9e22, beyond 2^64. Q and P get ample room, which leaves T as the
        // view that runs short.
        Words small(1), q(8), p(8);
        kob_cdi_Int T = small.integer(), Qv = q.integer(), P = p.integer();
        Series_Pi_Chudnovsky::term(T, Qv, P, 1000);
    };
    // In this style the child process runs the test binary anew instead of continuing from a bare
    // fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stop ends with status 1; the pause reads an empty standard input.
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            std::freopen("/dev/null", "w", stdout);
            too_short();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(SeriesClasses, TermCounts) {
    // Two terms are added to the computed count, so even zero words give 2.
    EXPECT_EQ(chudnovsky.get_terms(0), 2u);
    EXPECT_EQ(chudnovsky.get_terms(1000), 1360u);
}

}  // namespace
