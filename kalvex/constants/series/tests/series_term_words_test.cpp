// The word arithmetic of the term builders against GMP on random operands and
// on operands built to carry through every word, each number's words above its
// length left as ones where a read of them would show, and the copies into the
// recursion's views with their residues modulo 2^61 - 1.
#include "kalvex/constants/series/series_term_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

void set_z(mpz_t out, const kx_TermWords& x) { set_words(out, x.w, x.L); }

void expect_same(const kx_TermWords& x, const mpz_t want, const std::string& what) {
    Z got;
    set_z(got.v, x);
    EXPECT_EQ(mpz_cmp(got.v, want), 0) << what;
    // Normalised: no zero top word.
    if (x.L > 0) {
        EXPECT_NE(x.w[x.L - 1], 0u) << what;
    }
}

// Fills the undefined words above x's length with ones, so that an operation
// that reads a word it never wrote gives a wrong number.
void stale_tail(kx_TermWords& x) { std::fill(x.w + x.L, x.w + kx_TermWords::capacity, ~km_u64{0}); }

TEST(SeriesTermWords, OperationsMatchGmp) {
    std::mt19937_64 random(20260);
    const km_u64 all_ones = ~km_u64{0};
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        // Every fourth operand is all ones, so every carry runs to the top.
        auto operand = [&] { return trial % 4 == 0 ? all_ones : random() >> (random() % 64); };
        kx_TermWords x(operand() | 1);
        stale_tail(x);
        Z want(x.w[0]);
        for (int step = 0; step < 6; ++step) {
            const km_u64 factor = operand();
            x.mul(factor);
            mpz_mul_ui(want.v, want.v, factor);
            if (mpz_sgn(want.v) == 0) break;
            const km_u64 addend = operand();
            x.add(addend);
            mpz_add_ui(want.v, want.v, addend);
            expect_same(x, want.v, "mul and add");
        }
        if (mpz_sgn(want.v) == 0) continue;
        const km_u64 subtrahend = random() & x.w[0];  // not above the low word
        x.sub(subtrahend);
        mpz_sub_ui(want.v, want.v, subtrahend);
        expect_same(x, want.v, "sub");

        const km_u64 bit = random() % 200;
        x.add_pow2(bit);
        Z power(1);
        mpz_mul_2exp(power.v, power.v, bit);
        mpz_add(want.v, want.v, power.v);
        expect_same(x, want.v, "add_pow2");

        const km_u64 shift = random() % 130;
        x.shift_left(shift);
        mpz_mul_2exp(want.v, want.v, shift);
        expect_same(x, want.v, "shift_left");

        kx_TermWords y(operand() | 1);
        stale_tail(y);
        y.mul(operand() | 1);
        Z yz;
        set_z(yz.v, y);
        kx_TermWords sum = x;
        stale_tail(sum);
        sum.add(y);
        Z sz;
        mpz_add(sz.v, want.v, yz.v);
        expect_same(sum, sz.v, "add words");
        x.mul(y);
        mpz_mul(want.v, want.v, yz.v);
        expect_same(x, want.v, "mul words");
    }
}

TEST(SeriesTermWords, ProductsAndZero) {
    const km_u64 all_ones = ~km_u64{0};
    const kx_TermWords p = kx_TermWords::product(all_ones, all_ones);
    Z want(all_ones);
    mpz_mul_ui(want.v, want.v, all_ones);
    expect_same(p, want.v, "128-bit product");
    kx_TermWords zero(7);
    stale_tail(zero);
    zero.mul(0);
    EXPECT_EQ(zero.L, 0u);
    zero.add(5);
    Z five(5);
    expect_same(zero, five.v, "add to zero");
}

TEST(SeriesTermWords, StoresCarryTheirResidue) {
    kx_TermWords x(0x123456789ABCDEFull);
    for (int i = 0; i < 5; ++i) x.mul(0xFEDCBA9876543210ull);
    Q want;
    Z z;
    set_z(z.v, x);
    mpq_set_z(want.v, z.v);

    Words a(16), b(16), t(32);
    kob_cdi_Int i = a.integer();
    kx_TRM_store(i, x, "test");
    expect_int(i, want.v, "integer");

    kob_cdi_EFPh e = b.exact();
    kx_TRM_store(e, x, -3, "test");
    Q scaled;
    mpq_div_2exp(scaled.v, want.v, 64 * 3);
    expect_exact(e, scaled.v, "exact, exponent -3");

    kx_TermWords m(0xFFFFFFFFFFFFFFFFull);
    m.mul(3);
    kob_cdi_Int T = t.integer();
    kx_TRM_store_product(T, i, m, "test");
    Z mz;
    set_z(mz.v, m);
    Q product;
    mpq_set_z(product.v, mz.v);
    mpq_mul(product.v, product.v, want.v);
    expect_int(T, product.v, "product");
}

}  // namespace
