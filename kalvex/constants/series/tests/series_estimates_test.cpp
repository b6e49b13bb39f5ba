// The size estimates of the series against values worked from their closed
// forms.
#include "kalvex/constants/series/series_estimates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kalvex/constants/series/series_engine.h"
#include "kalvex/constants/series/series_recursion.h"

namespace {

const double ln2 = std::log(2.0);

// Stirling's formula for ln(x!) without the 1/(12x) term, the reference for the factorial parts
// below. It equals (x + 1/2) ln x - x + ln(2 pi)/2; at x = 10 it gives 15.096 where ln(10!) is
// 15.104. The cut at 1 returns the exact 0 and keeps log(0) out.
double S(double x) { return x <= 1 ? 0 : (x + 0.5) * (std::log(x) - 1) + 0.5 + 0.5 * std::log(2 * M_PI); }

TEST(GeometricEstimates, ConstantsAreTheirClosedForms) {
    // ratio_log is the log of the factor by which terms shrink, size_log that of the constant by
    // which Q grows per term. For Chudnovsky q leads with 640320^3/24 and p with 2 * 6 * 6 = 72,
    // so the ratio is 640320^3/(24 * 72) = 640320^3/1728.
    struct Row {
        const char* name;
        kx_GeometricEstimate estimate;
        double ratio_log;
        double size_log;
    };
    const Row rows[] = {
        {"Chudnovsky", kx_EST_Pi_Chudnovsky, std::log(std::pow(640320.0, 3) / 1728), std::log(std::pow(640320.0, 3) / 24)},
        {"Ramanujan", kx_EST_Pi_Ramanujan, 4 * std::log(99.0), std::log(std::pow(396.0, 4) / 8)},
        {"AZ2", kx_EST_Zeta3_AZ2, 12 * ln2 + 3 * std::log(3.0), 15 * ln2 + 3 * std::log(3.0)},
        {"AZ1", kx_EST_Zeta3_AZ1, 10 * ln2, 10 * ln2},
        {"Lupas", kx_EST_Catalan_Lupas, 2 * ln2, 8 * ln2},
        {"Huvent", kx_EST_Catalan_Huvent, 6 * ln2, 36 * ln2 + 12 * std::log(3.0)},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(row.estimate.log_ratio, row.ratio_log, 1e-12) << row.name;
        // A word holds 64 ln 2 nats, so Lupas, at 2 ln 2 nats a term, needs 32 terms per word.
        EXPECT_NEAR(row.estimate.terms_per_word, 64 * ln2 / row.ratio_log, 1e-12) << row.name;
        EXPECT_NEAR(row.estimate.size_per_term, row.size_log, 1e-12) << row.name;
    }
}

TEST(GeometricEstimates, EdgeValues) {
    EXPECT_EQ(kx_EST_get_terms(kx_EST_Pi_Chudnovsky, 0), 2u);
    EXPECT_EQ(kx_EST_get_terms(kx_EST_Pi_Chudnovsky, 1000), 1360u);  // floor(1358.51...) + 2
    EXPECT_EQ(kx_EST_log_precision(kx_EST_Pi_Ramanujan, 77, 77), 0.0);
    EXPECT_DOUBLE_EQ(kx_EST_log_precision(kx_EST_Catalan_Lupas, 0, 1000), 1000 * 2 * ln2);
    // With one term counted the factorial part S(1) is 0 and just the constant per term is left.
    // AZ1 already counts one term at n = 0, hence 10 ln 2 there.
    EXPECT_DOUBLE_EQ(kx_EST_log_size(kx_EST_Pi_Chudnovsky, 1), 36.93111616078457);
    EXPECT_DOUBLE_EQ(kx_EST_log_size(kx_EST_Zeta3_AZ1, 0), 6.931471805599453);
    // AZ2 at n = 9: m = 10, 13.69... * 10 + 8 S(10).
    EXPECT_NEAR(kx_EST_log_size(kx_EST_Zeta3_AZ2, 9), 13.693044574403508 * 10 + 8 * S(10), 1e-9);
    // The number before S is the degree of q in k: 3 for Chudnovsky, and 1 + 1 + 3 + 3 = 8 for AZ2
    // above.
    EXPECT_NEAR(kx_EST_log_size(kx_EST_Pi_Chudnovsky, 100), 36.93111616078457 * 100 + 3 * S(100), 1e-9);
}

TEST(GeometricEstimates, ArcCothAndArcSinlemnFromTheirArguments) {
    // ArcCoth(10): terms shrink by 100.
    const kx_GeometricEstimate arccoth = kx_EST_ArcCoth(std::log(100.0));
    // 1000 words are 44361.4 nats; divided by ln 100 this is 9632.96, cut to 9632, plus 2 gives
    // 9634.
    EXPECT_EQ(kx_EST_get_terms(arccoth, 1000), static_cast<km_u64>(1000 * 64 * ln2 / std::log(100.0)) + 2);
    // q = x^2 (2k+1) grows like 2 x^2 k, which gives ln 2 + ln 100 per term and one factorial.
    EXPECT_NEAR(kx_EST_log_size(arccoth, 50), (ln2 + std::log(100.0)) * 50 + S(50), 1e-9);
    // ArcSinlemn(1/2): q^4/p^4 = 16, q^4 = 16.
    const kx_GeometricEstimate arcsin = kx_EST_ArcSinlemn(std::log(16.0), std::log(16.0));
    // q = 16 * 2k (4k+1) grows like 16 * 8 k^2, hence the ln 8 and the two factorials.
    EXPECT_NEAR(kx_EST_log_size(arcsin, 50), (std::log(8.0) + std::log(16.0)) * 50 + 2 * S(50), 1e-9);
    EXPECT_NEAR(kx_EST_log_precision(arcsin, 10, 30), 20 * std::log(16.0), 1e-12);
}

TEST(ETaylorEstimates, FactorialSizes) {
    // The precision is ln(b!) - ln(a!), and 0! = 1! makes both of these ranges worth nothing.
    EXPECT_EQ(kx_EST_E_log_precision(0, 1), 0.0);
    EXPECT_EQ(kx_EST_E_log_precision(1, 1), 0.0);
    EXPECT_NEAR(kx_EST_E_log_precision(1, 10), S(10), 1e-12);
    EXPECT_NEAR(kx_EST_E_log_precision(1, 10), 15.096, 0.001);
    EXPECT_NEAR(kx_EST_E_log_size(1000), S(1000), 1e-9);
}

TEST(ETaylorEstimates, TermCountIsTheFirstFactorialBeyondThePrecision) {
    const Series_E_Taylor series(false, 4, 16);
    for (const km_u64 words : {km_u64{1}, km_u64{100}, km_u64{5000}}) {
        const double target = 64 * ln2 * static_cast<double>(words) + 1;
        // Without the 2 extra terms, n must be the smallest index with S(n) at or above the
        // target, so the checks bracket it from both sides. For one word the target is 45.36;
        // S(20) = 42.33 falls short and S(21) = 45.38 reaches it, so get_terms returns 23.
        const km_u64 n = series.get_terms(words) - 2;
        EXPECT_GE(S(static_cast<double>(n)), target) << words;
        EXPECT_LT(S(static_cast<double>(n - 1)), target) << words;
    }
}

TEST(BrentMcMillanEstimates, AandBMeasureFromThePeak) {
    // k = 3: the terms peak at index 8.
    const double f8 = 2 * (3 * 8 * ln2 - S(8));
    const double f12 = 2 * (3 * 12 * ln2 - S(12));
    const double f20 = 2 * (3 * 20 * ln2 - S(20));
    // Index 2 lies before the peak, where terms still grow, so the loss is counted from the
    // largest term at 8. Index 12 is past the peak and counts from itself.
    EXPECT_NEAR(kx_EST_BM_AB_log_precision(3, 2, 20), f8 - f20, 1e-9);
    EXPECT_NEAR(kx_EST_BM_AB_log_precision(3, 12, 20), f12 - f20, 1e-9);
    // Sizes: 3 (S(n) + ln(64 ln 2)) + the largest B term up to n.
    EXPECT_NEAR(kx_EST_BM_AB_log_size(3, 20), 3 * (S(20) + std::log(64 * ln2)) + f8, 1e-9);
    // At n = 5 the peak is not reached yet, so the largest B term so far is the one at 5, not f8.
    EXPECT_NEAR(kx_EST_BM_AB_log_size(3, 5), 3 * (S(5) + std::log(64 * ln2)) + 2 * (3 * 5 * ln2 - S(5)), 1e-9);
}

TEST(BrentMcMillanEstimates, AandBTermCountEndsWhereTheTermsHaveFallenEnough) {
    const Series_EulerGamma_BM_AB series(false, 16, 1, 10);
    // With k = 10 the terms 2^(2kj)/(j!)^2 are largest at j = 2^10 = 1024.
    const double peak = 2 * (10 * 1024 * ln2 - S(1024));
    for (const km_u64 words : {km_u64{10}, km_u64{1000}}) {
        const double limit = peak - (64 * ln2 * static_cast<double>(words) + 1);
        // Past the peak the terms fall, so the inequalities run opposite to those for e: n is at
        // or below the limit and n - 1 still above it.
        const km_u64 n = series.get_terms(words) - 2;
        EXPECT_LE(2 * (10 * static_cast<double>(n) * ln2 - S(static_cast<double>(n))), limit) << words;
        EXPECT_GT(2 * (10 * static_cast<double>(n - 1) * ln2 - S(static_cast<double>(n - 1))), limit) << words;
    }
}

TEST(BrentMcMillanEstimates, SeriesCPrecisionFallsAlongTheSeries) {
    const std::int32_t k = 6;
    // Log of (2x)!^3 / (x!^4 2^(2x(k+4))), the size of term x. Successive terms have a ratio of
    // about x^2/(4n^2) with n = 2^k, so they fall until x = 2n, here 128.
    auto g = [&](double x) { return 3 * S(2 * x) - 4 * S(x) - 2 * x * (k + 4) * ln2; };
    EXPECT_NEAR(kx_EST_BM_C_term_log(k, 40), g(40), 1e-9);
    EXPECT_NEAR(kx_EST_BM_C_log_precision(k, 10, 40), g(10) - g(40), 1e-9);
    EXPECT_NEAR(kx_EST_BM_C_log_size(k, 40), (2 * k + 5) * ln2 * 40 + std::log(64 * ln2) + S(40), 1e-9);
    // g(40) is about -174.8 nats or -3.94 words, so 100 words shrink to 96.06, cut to 96, plus 2
    // gives 98.
    EXPECT_EQ(kx_EST_BM_C_PrecisionAtIndex(k, 40, 100),
              static_cast<km_u64>(100 + g(40) / (64 * ln2)) + 2);
    // Far along the series the precision needed would be negative: 2 words.
    EXPECT_EQ(kx_EST_BM_C_PrecisionAtIndex(k, 100, 1), 2u);
    // The term count never exceeds 2n.
    EXPECT_EQ(kx_EST_BM_C_get_terms(k, 1000000), 128u);
    const km_u64 n = kx_EST_BM_C_get_terms(k, 2) - 2;
    EXPECT_LE(g(static_cast<double>(n)), -(64 * ln2 * 2 + 1));
    EXPECT_GT(g(static_cast<double>(n - 1)), -(64 * ln2 * 2 + 1));
}

// The deciding value is (2b+1) x^2, the largest multiplier of a range ending at b.
TEST(ArcCothLeafChoice, TwoWordsOnlyWhenTheMultiplierOverflows) {
    const km_u64 x_squared = km_u64{1} << 62;
    EXPECT_FALSE(kx_EST_ArcCoth_needs_wide(1, x_squared));  // 3 * 2^62 < 2^64
    EXPECT_TRUE(kx_EST_ArcCoth_needs_wide(2, x_squared));   // 5 * 2^62
    // x = 10: (2b + 1) * 100 fits up to b of about 9.2 * 10^16.
    EXPECT_FALSE(kx_EST_ArcCoth_needs_wide(92233720368547757, 100));
    // One step further, 2b+1 = 184467440737095517 times 100 exceeds 2^64 by 84; the b before it
    // gives a product 116 below 2^64.
    EXPECT_TRUE(kx_EST_ArcCoth_needs_wide(92233720368547758, 100));
}

}  // namespace
