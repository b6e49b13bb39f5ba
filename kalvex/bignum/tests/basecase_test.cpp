/*
 * Checks the plain quadratic kernels for 32-bit and 64-bit words over small operand lengths and
 * several word patterns. Each kernel writes into a guarded buffer of the product's length, and the
 * result is compared with a schoolbook reference or with GMP. Further tests fix one-word results
 * by hand and run a 300-word case in which the column sums grow past 128 bits.
 */
#include "kalvex/bignum/basecase.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kalvex/bignum/tests/reference.h"

namespace {

using reference::Guarded;
using reference::Pattern;
using reference::Words32;
using reference::Words64;

std::string case_name(km_pL xn, km_pL yn, Pattern pattern) {
    return std::to_string(xn) + "x" + std::to_string(yn) + " " + reference::name_of(pattern);
}

// Every pair of lengths up to this many words, in both orders.
constexpr km_pL longest = 24;

TEST(BasecaseC32, ProductsAndSquaresMatchTheSchoolbookReference) {
    std::mt19937_64 random(2160);
    for (Pattern pattern : reference::all_patterns) {
        for (km_pL xn = 1; xn <= longest; ++xn) {
            for (km_pL yn = 1; yn <= longest; ++yn) {
                SCOPED_TRACE(case_name(xn, yn, pattern));
                const Words32 x = reference::make<km_u32>(pattern, xn, random);
                // The pattern shapes x while y stays random. Since both lengths run over the full
                // range, patterned operands meet longer, equal and shorter partners.
                const Words32 y = reference::make<km_u32>(Pattern::random, yn, random);
                const Words32 expected = reference::multiply(x.data(), xn, y.data(), yn);
                Guarded<km_u32> out(xn + yn);
                kmi_MULB_c32_mul_basecase(out.data(), x.data(), xn, y.data(), yn);
                EXPECT_EQ(out.contents(), expected);
                EXPECT_TRUE(out.guards_intact());
            }
            SCOPED_TRACE(case_name(xn, xn, pattern));
            const Words32 x = reference::make<km_u32>(pattern, xn, random);
            const Words32 y = reference::make<km_u32>(Pattern::all_ones, xn, random);
            Guarded<km_u32> out(2 * xn);
            kmi_MULB_c32_elm_basecase(out.data(), x.data(), y.data(), xn);
            EXPECT_EQ(out.contents(), reference::multiply(x.data(), xn, y.data(), xn));
            // Writes over the equal-length product still in the buffer, so a word that the square
            // leaves out would keep an old value and show up in the comparison.
            kmi_MULB_c32_sqr_basecase(out.data(), x.data(), xn);
            EXPECT_EQ(out.contents(), reference::multiply(x.data(), xn, x.data(), xn));
            EXPECT_TRUE(out.guards_intact());
        }
    }
}

TEST(BasecaseC64, ProductsAndSquaresMatchGmpAndTheReference) {
    std::mt19937_64 random(2161);
    for (Pattern pattern : reference::all_patterns) {
        for (km_pL xn = 1; xn <= longest; ++xn) {
            for (km_pL yn = 1; yn <= longest; ++yn) {
                SCOPED_TRACE(case_name(xn, yn, pattern));
                const Words64 x = reference::make<km_u64>(pattern, xn, random);
                const Words64 y = reference::make<km_u64>(Pattern::random, yn, random);
                // Unequal lengths are checked against GMP and the equal-length kernels below
                // against the schoolbook reference, so both references take part in this test.
                const Words64 expected = reference::gmp_multiply(x.data(), xn, y.data(), yn);
                Guarded<km_u64> out(xn + yn);
                kmb_MULB_c64i_mulB(out.data(), x.data(), xn, y.data(), yn);
                EXPECT_EQ(out.contents(), expected);
                EXPECT_TRUE(out.guards_intact());
            }
            SCOPED_TRACE(case_name(xn, xn, pattern));
            const Words64 x = reference::make<km_u64>(pattern, xn, random);
            const Words64 y = reference::make<km_u64>(Pattern::all_ones, xn, random);
            Guarded<km_u64> out(2 * xn);
            kmb_MULB_c64i_elmB(out.data(), x.data(), y.data(), xn);
            EXPECT_EQ(out.contents(), reference::multiply(x.data(), xn, y.data(), xn));
            kmb_MULB_c64i_sqrB(out.data(), x.data(), xn);
            EXPECT_EQ(out.contents(), reference::multiply(x.data(), xn, x.data(), xn));
            EXPECT_TRUE(out.guards_intact());
        }
    }
}

TEST(BasecaseC64, LongColumnsOfAllOnesDoNotOverflowTheAccumulators) {
    // 300 products of (2^64 - 1)^2 in the middle column.
    const Words64 x(300, ~km_u64{0});
    Words64 out(600);
    // The middle column sums 300 products of nearly 2^128 each. As 300 lies between 2^8 and 2^9,
    // the sum needs 137 bits, so the carries beyond two words must be kept.
    kmb_MULB_c64i_sqrB(out.data(), x.data(), 300);
    EXPECT_EQ(out, reference::gmp_multiply(x.data(), 300, x.data(), 300));
    kmb_MULB_c64i_mulB(out.data(), x.data(), 300, x.data(), 300);
    EXPECT_EQ(out, reference::gmp_multiply(x.data(), 300, x.data(), 300));
}

TEST(BasecaseC64, OneWordProductsGiveBothWords) {
    const km_u64 x = ~km_u64{0};
    km_u64 out[2];
    kmb_MULB_c64i_sqrB(out, &x, 1);
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the low word is 1 and the high word is 2^64 - 2.
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], ~km_u64{0} - 1);
    const km_u64 y = 3;
    kmb_MULB_c64i_mulB(out, &x, 1, &y, 1);
    // 3 * (2^64 - 1) = 2 * 2^64 + (2^64 - 3), which gives the high word 2 and the low word 2^64 -
    // 3.
    EXPECT_EQ(out[0], ~km_u64{0} - 2);
    EXPECT_EQ(out[1], 2u);
}

TEST(BasecaseC32, OneWordSquareAndWordProduct) {
    const km_u32 x = 0xFFFFFFFFu;
    km_u32 out[2];
    kmi_MULB_c32_sqr_basecase(out, &x, 1);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 0xFFFFFFFEu);

    const Words32 words = {0xFFFFFFFFu, 0, 0xFFFFFFFFu};
    Guarded<km_u32> product(4);
    // The zero word in the middle must take up the carry of the word below it and pass none on:
    // the product is 1, 0xFFFFFFFE, 1, 0xFFFFFFFE from the lowest word up.
    kmi_MULB_c32_mul_word(words.data(), 3, 0xFFFFFFFFu, product.data());
    const km_u32 w = 0xFFFFFFFFu;
    EXPECT_EQ(product.contents(), reference::multiply(words.data(), 3, &w, 1));
    EXPECT_TRUE(product.guards_intact());
}

}  // namespace
