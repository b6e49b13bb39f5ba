// Newton iterations on swap numbers against MPFR, with buffers that force two
// or more correction steps on files before the RAM level takes over, and at
// the boundary where the RAM level just fits.
#include <gmp.h>
#include <mpfr.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kalvex/bignum/swap_newton.h"
#include "kalvex/testing/swap_support.h"

namespace {

using swap_test::Swap;

// An MPFR value of a swap number, exact.
void to_mpfr(mpfr_t out, const kof_cdi_GFP& x) {
    swap_test::Exact e;
    swap_test::from_swap(e, x);
    mpfr_set_prec(out, std::max<mpfr_prec_t>(64, 64 * static_cast<mpfr_prec_t>(x.L + 1)));
    mpfr_set_z_2exp(out, e.m, 64 * e.exp, MPFR_RNDN);
}

// |got / want - 1| below 2^-(64 (a - 1)).
void expect_close(const kof_cdi_GFP& got, const mpfr_t want, km_pL a, const std::string& name) {
    mpfr_t g, d;
    mpfr_init2(g, 64);
    mpfr_init2(d, 64 * static_cast<mpfr_prec_t>(a + 8));
    to_mpfr(g, got);
    mpfr_div(d, g, want, MPFR_RNDN);
    mpfr_sub_ui(d, d, 1, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    const bool ok = mpfr_zero_p(d) || mpfr_get_exp(d) <= -64 * static_cast<mpfr_exp_t>(a - 1);
    EXPECT_TRUE(ok) << name << ": error exponent " << mpfr_get_exp(d);
    mpfr_clears(g, d, nullptr);
}

struct Budget {
    const char* name;
    km_pL a;
    km_pL ram_at;  // the precision whose RAM level just fits the buffer
};

// 64,000 words with the RAM level fitting 16,000: steps on files at 64,000
// and 32,000 words. (The buffer must also hold the transforms' rows of the
// steps' products, which smaller budgets do not.)
const Budget budgets[] = {{"two swap levels", 64'000, 16'000}};

TEST(SwapNewton, ReciprocalMatchesMpfr) {
    std::mt19937_64 rng(142);
    for (const Budget& b : budgets) {
        Swap swap(kxm_rcp_S_ram_bytes(b.ram_at, 2));
        const kof_cdi_GFP x = swap_test::from_words(swap, swap_test::random_words(rng, 2 * b.a), -3, 1);
        const kof_cdi_GFP r = kxm_rcp_S(swap.context, L"kxr_rcp.sf", x, b.a);
        mpfr_t want, xv;
        mpfr_inits2(64 * static_cast<mpfr_prec_t>(b.a + 8), want, xv, nullptr);
        to_mpfr(xv, x);
        mpfr_ui_div(want, 1, xv, MPFR_RNDN);
        expect_close(r, want, b.a, b.name);
        mpfr_clears(want, xv, nullptr);
        // Only the operand's and the result's files are left.
        int swap_files = 0;
        for (const auto& path : swap.folders.files()) swap_files += path.extension() == ".sf" ? 1 : 0;
        EXPECT_EQ(swap_files, 2) << b.name;
    }
}

TEST(SwapNewton, InverseSquareRootMatchesMpfr) {
    for (const Budget& b : budgets) {
        for (const km_u64 x : {km_u64{3}, ~km_u64{0} - 58}) {
            Swap swap(kxm_invsqrt_udw_S_ram_bytes(b.ram_at, 2));
            const kof_cdi_GFP r = kxm_invsqrt_udw_S(swap.context, L"kxr_invsqrt.sf", x, b.a);
            mpfr_t want;
            mpfr_init2(want, 64 * static_cast<mpfr_prec_t>(b.a + 8));
            mpfr_set_ui(want, x, MPFR_RNDN);
            mpfr_rec_sqrt(want, want, MPFR_RNDN);
            expect_close(r, want, b.a, std::string(b.name) + " of " + std::to_string(x));
            mpfr_clear(want);
        }
    }
}

TEST(SwapNewton, DivisionMatchesMpfr) {
    std::mt19937_64 rng(143);
    for (const Budget& b : budgets) {
        for (const std::int32_t sign : {1, 0}) {
            Swap swap(kxm_div_t9_S_ram_bytes(b.ram_at, 2));
            const kof_cdi_GFP x = swap_test::from_words(swap, swap_test::random_words(rng, b.a + 30), 5, sign);
            const kof_cdi_GFP y = swap_test::from_words(swap, swap_test::random_words(rng, 2 * b.a), -2, 1);
            const kof_cdi_GFP q = kxm_div_t9_S(swap.context, L"kxr_q.sf", x, y, b.a);
            mpfr_t want, xv, yv;
            mpfr_inits2(64 * static_cast<mpfr_prec_t>(b.a + 8), want, xv, yv, nullptr);
            to_mpfr(xv, x);
            to_mpfr(yv, y);
            mpfr_div(want, xv, yv, MPFR_RNDN);
            expect_close(q, want, b.a, b.name);
            mpfr_clears(want, xv, yv, nullptr);
        }
    }
    Swap swap(kxm_div_t9_S_ram_bytes(20, 2));
    const kof_cdi_GFP zero = kof_cdi_GFP::make_zero(*swap.context.files, nullptr);
    const kof_cdi_GFP y = swap_test::from_words(swap, {1, 2, 3}, 0, 1);
    EXPECT_TRUE(kxm_div_t9_S(swap.context, L"kxr_q.sf", zero, y, 100).is_zero());
}

// The RAM level runs when its sizes add up to the buffer exactly; one byte
// less and a correction step on files comes first. Both are right.
TEST(SwapNewton, RamLevelAtTheExactBudget) {
    std::mt19937_64 rng(144);
    const km_pL a = 24;
    for (const km_u64 less : {km_u64{0}, km_u64{1}}) {
        Swap swap(kxm_rcp_S_ram_bytes(a, 2) - less);
        const kof_cdi_GFP x = swap_test::from_words(swap, swap_test::random_words(rng, 40), 0, 1);
        const kof_cdi_GFP r = kxm_rcp_S(swap.context, L"kxr_rcp.sf", x, a);
        mpfr_t want, xv;
        mpfr_inits2(64 * (a + 8), want, xv, nullptr);
        to_mpfr(xv, x);
        mpfr_ui_div(want, 1, xv, MPFR_RNDN);
        expect_close(r, want, a, less == 0 ? "RAM level" : "one step on files");
        mpfr_clears(want, xv, nullptr);
    }
}

// Below 10 words a step on files has no room: when the RAM level does not
// fit either, the program stops.
TEST(SwapNewtonDeathTest, NineWordsOnFilesStop) {
    Swap swap(kxm_rcp_S_ram_bytes(9, 2) - 1);
    const kof_cdi_GFP x = swap_test::from_words(swap, {1, 2, 3}, 0, 1);
    EXPECT_EXIT(
        {
            // The stop waits for ENTER: end of input lets it go on.
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::exit(2);
            kxm_rcp_S(swap.context, L"kxr_rcp.sf", x, 9);
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
