// The summation drivers in RAM against MPFR: the general driver for every
// three-number series, one ArcCoth term of a Machin-like formula after
// another, and series C of the refined Brent-McMillan formula, with one and
// with several threads; every block they take from the working heap is
// returned.
#include "kalvex/constants/runs/series_summation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/series/series_classes.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/testing/summation_oracle.h"

namespace {

using namespace series_oracle;

// A computation with its own working heap; the heap must be empty again when
// the test ends (every driver frees what it takes).
class Computation {
public:
    Computation(km_u64 words, km_u64 threads, km_u64 heap_bytes = km_u64{16} << 20) {
        heap.init(nullptr, heap_bytes);
        c.p = words;
        c.threads = threads;
        c.heap = &heap;
        c.tables = &no_tables;
        c.event_log.open(nullptr);
    }
    ~Computation() {
        EXPECT_EQ(heap.live_count, 0u) << "blocks left on the working heap";
        c.event_log.close();
        heap.destroy();
    }
    Computation(const Computation&) = delete;
    Computation& operator=(const Computation&) = delete;

    kob_cdi_GFP number(km_u64 words) {
        return kob_cdi_GFP(static_cast<km_u64*>(kmb_ALC_alloc(&heap, 8 * words, 16)), words);
    }

    kmb_Heap heap{};
    kxr_Computation c;
};

// |got - want| <= |want| 2^-(64 words).
void expect_close(const kob_cdi_GFP& got, const mpfr_t want, km_u64 words, const std::string& what) {
    F value(reference_bits(got.L + 2));
    set_value(value.v, got);
    F error(mpfr_get_prec(want));
    mpfr_sub(error.v, value.v, want, MPFR_RNDN);
    mpfr_abs(error.v, error.v, MPFR_RNDN);
    F bound(mpfr_get_prec(want));
    mpfr_abs(bound.v, want, MPFR_RNDN);
    mpfr_mul_2si(bound.v, bound.v, -static_cast<long>(64 * words), MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(error.v, bound.v), 0)
        << what << ": error 2^" << (mpfr_zero_p(error.v) ? 0 : mpfr_get_exp(error.v)) << " beyond 2^"
        << mpfr_get_exp(bound.v);
}

// The lemniscate arc length 2 varpi = 2 pi / agm(1, sqrt 2) (Gauss).
void lemniscate_arc(mpfr_t out) {
    const mpfr_prec_t bits = mpfr_get_prec(out);
    F one(bits), root(bits);
    mpfr_set_ui(one.v, 1, MPFR_RNDN);
    mpfr_sqrt_ui(root.v, 2, MPFR_RNDN);
    mpfr_agm(root.v, one.v, root.v, MPFR_RNDN);
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
    mpfr_div(out, out, root.v, MPFR_RNDN);
}

// ---- The general driver -------------------------------------------------------

struct DriverCase {
    const char* name;
    // MPFR's reference is quick enough for 100,000 digits.
    bool large;
    std::function<void(kxr_Computation&, kob_cdi_GFP&)> run;
    std::function<void(mpfr_t)> reference;
};

std::vector<DriverCase> driver_cases() {
    return {
        // (13591409 Q - T) / (4270934400 Q) = 1 / (sqrt(10005) pi)
        {"Chudnovsky", true,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_Pi_Chudnovsky(true, 17, 8), c, 13591409, 4270934400, 1, c.status);
         },
         [](mpfr_t v) { inverse_root_pi(v, 10005); }},
        // (1103 Q + T) / (9801 Q) = 1 / (sqrt(8) pi)
        {"Ramanujan", true,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_Pi_Ramanujan(false, 17, 12), c, 1103, 9801, 1, c.status);
         },
         [](mpfr_t v) { inverse_root_pi(v, 8); }},
        {"Zeta(3) AZ2", false,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_Zeta3_AZ2(true, 35, 6), c, 12463, 10368, 1, c.status);
         },
         [](mpfr_t v) { mpfr_zeta_ui(v, 3, MPFR_RNDN); }},
        {"Zeta(3) AZ1", false,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_Zeta3_AZ1(true, 22, 12), c, 77, 64, 1, c.status);
         },
         [](mpfr_t v) { mpfr_zeta_ui(v, 3, MPFR_RNDN); }},
        {"Catalan Lupas", true,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_Catalan_Lupas(true, 19, 10), c, 19, 18, 1, c.status);
         },
         [](mpfr_t v) { mpfr_const_catalan(v, MPFR_RNDN); }},
        // A negative result multiplier: -3 ArcCoth(2).
        {"-3 ArcCoth(2)", true,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_ArcCoth(false, 9, 16, 4, std::log(4.0)), c, 1, 2, -3, c.status);
         },
         [](mpfr_t v) {
             mpfr_set_ui(v, 2, MPFR_RNDN);
             mpfr_ui_div(v, 1, v, MPFR_RNDN);
             mpfr_atanh(v, v, MPFR_RNDN);
             mpfr_mul_si(v, v, -3, MPFR_RNDN);
         }},
        {"ArcCoth(12345)", true,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             const km_u64 x2 = 12345ul * 12345ul;
             kxf_Series_B(r, Series_ArcCoth(false, 9, 16, x2, std::log(static_cast<double>(x2))), c, 1, 12345, 1,
                          c.status);
         },
         [](mpfr_t v) {
             mpfr_set_ui(v, 12345, MPFR_RNDN);
             mpfr_ui_div(v, 1, v, MPFR_RNDN);
             mpfr_atanh(v, v, MPFR_RNDN);
         }},
        // Gauss: 2 varpi = 8 ArcSinlemn(1/2) + 4 ArcSinlemn(7/23). The driver sums
        // the first term; MPFR gives 2 varpi less the second, summed from its
        // own series.
        {"8 ArcSinlemn(1/2)", false,
         [](kxr_Computation& c, kob_cdi_GFP& r) {
             kxf_Series_B(r, Series_ArcSinlemn(false, 13, 8, 1, 2, 1, 16, 0, 2.772588722239781, 2.772588722239781),
                          c, 1, 2, 8, c.status);
         },
         [](mpfr_t v) {
             // 2 varpi - 4 ArcSinlemn(7/23): the second term by its own series in MPFR.
             lemniscate_arc(v);
             const mpfr_prec_t bits = mpfr_get_prec(v);
             F x4(bits), term(bits), sum(bits);
             mpfr_set_ui(x4.v, 7, MPFR_RNDN);
             mpfr_div_ui(x4.v, x4.v, 23, MPFR_RNDN);
             mpfr_set(term.v, x4.v, MPFR_RNDN);  // x^(4k+1) (1/2)_k / k!
             mpfr_pow_ui(x4.v, x4.v, 4, MPFR_RNDN);
             mpfr_set(sum.v, term.v, MPFR_RNDN);
             F part(bits);
             for (unsigned long k = 1; k < 100000; ++k) {
                 mpfr_mul(term.v, term.v, x4.v, MPFR_RNDN);
                 mpfr_mul_ui(term.v, term.v, 2 * k - 1, MPFR_RNDN);
                 mpfr_div_ui(term.v, term.v, 2 * k, MPFR_RNDN);
                 mpfr_div_ui(part.v, term.v, 4 * k + 1, MPFR_RNDN);
                 mpfr_add(sum.v, sum.v, part.v, MPFR_RNDN);
                 if (mpfr_get_exp(part.v) < mpfr_get_exp(sum.v) - bits) break;
             }
             mpfr_mul_ui(sum.v, sum.v, 4, MPFR_RNDN);
             mpfr_sub(v, v, sum.v, MPFR_RNDN);
         }},
    };
}

TEST(SeriesSummation, DriverResultsMatchMpfr) {
    struct Size {
        km_u64 digits;
        km_u64 threads;
    };
    const Size sizes[] = {{1000, 1}, {10000, 1}, {10000, 3}, {100000, 4}};
    for (const DriverCase& c : driver_cases()) {
        for (const Size& size : sizes) {
            if (size.digits > 10000 && !c.large) continue;
            const std::string what =
                std::string(c.name) + ", " + std::to_string(size.digits) + " digits, " + std::to_string(size.threads) +
                " threads";
            SCOPED_TRACE(what);
            const km_u64 words = words_for_digits(size.digits);
            Computation comp(words, size.threads);
            kob_cdi_GFP result(static_cast<km_u64*>(nullptr), km_pL{0});
            c.run(comp.c, result);
            F want(reference_bits(words));
            c.reference(want.v);
            expect_close(result, want.v, words - 1, what);
            kmb_ALC_free(result.B);
            // The walk logged its first step for the last row.
            EXPECT_NE(comp.c.event_log.contents().find("Series:  ( "), std::string::npos);
        }
    }
}

TEST(SeriesSummation, ArcCothTermsAccumulate) {
    // 18 ArcCoth(26) - 2 ArcCoth(4801) + 8 ArcCoth(8749) = Log(2).
    const km_u64 words = words_for_digits(1000);
    Computation comp(words, 2);
    kob_cdi_GFP sum = comp.number(words + 3);
    sum.set_zero();
    kxf_ArcCoth_B(comp.c, sum, 26, 18, nullptr);
    kxf_ArcCoth_B(comp.c, sum, 4801, -2, nullptr);
    kxf_ArcCoth_B(comp.c, sum, 8749, 8, nullptr);
    F want(reference_bits(words));
    mpfr_const_log2(want.v, MPFR_RNDN);
    expect_close(sum, want.v, words - 1, "Log(2)");
    EXPECT_NE(comp.c.event_log.contents().find("-2 ArcCoth( 4801 )"), std::string::npos);
    kmb_ALC_free(sum.B);
}

// ---- Series C of the refined Brent-McMillan formula ------------------------------

TEST(SeriesSummation, SeriesCRefinesTheValue) {
    // p = 100 words and n = 2^10: e^(-4n) lies 92 words down, so series C is
    // summed to g = 8 words in precision-truncated rows.
    const km_u64 words = 100;
    const std::int32_t k = 10;
    // x ~ 2^(-64 * 46) (its one word weighs 2^64), so (x / y)^2 / 2^(k+2) ~
    // 2^(-64 * 92), the size of e^(-4n) that the formula gives.
    const km_u64 x_exponent = 47;
    for (km_u64 threads : {1ul, 2ul}) {
        Computation comp(words, threads);
        kob_cdi_GFP value = comp.number(words + 3), y = comp.number(words + 3), result = comp.number(words + 3);
        kob_cdi_GFP x_source = comp.number(4), y_source = comp.number(4);
        value.set_word(1);
        x_source.set_word(0x9E3779B97F4A7C15ull);
        x_source.mul_pow2(-64 * static_cast<std::int64_t>(x_exponent));
        y_source.set_word(3);
        y_source.mul_pow2(-1);

        const mpfr_prec_t bits = reference_bits(words);
        F xv(bits), yv(bits), want(bits), sum(bits);
        set_value(xv.v, x_source);
        set_value(yv.v, y_source);
        mpfr_div(xv.v, xv.v, yv.v, MPFR_RNDN);
        mpfr_sqr(xv.v, xv.v, MPFR_RNDN);
        mpfr_div_2ui(xv.v, xv.v, k + 2, MPFR_RNDN);
        series_c_sum(sum.v, k);
        mpfr_mul(xv.v, xv.v, sum.v, MPFR_RNDN);
        mpfr_ui_sub(want.v, 1, xv.v, MPFR_RNDN);

        kxf_EulerGamma_BMR_series_C_B(comp.c, k, result, value, y, x_source, y_source, nullptr);
        expect_close(result, want.v, words - 1, "series C, " + std::to_string(threads) + " threads");
        kmb_ALC_free(result.B);
    }
}

TEST(SeriesSummation, SeriesCIsSkippedBeyondThePrecision) {
    // n = 2^12: e^(-4n) lies 369 words down, beyond 100 words.
    const km_u64 words = 100;
    Computation comp(words, 1);
    kob_cdi_GFP value = comp.number(words + 3), y = comp.number(words + 3), result = comp.number(words + 3);
    kob_cdi_GFP x_source = comp.number(4), y_source = comp.number(4);
    value.set_word(7);
    value.mul_pow2(-3);
    x_source.set_word(1);
    y_source.set_word(1);
    kxf_EulerGamma_BMR_series_C_B(comp.c, 12, result, value, y, x_source, y_source, nullptr);
    ASSERT_EQ(result.L, 1u);
    EXPECT_EQ(result.T[0], 7ull << 61);
    EXPECT_EQ(result.exp, -1);
    kmb_ALC_free(result.B);
}

}  // namespace
