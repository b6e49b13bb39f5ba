// The ArcCoth leaves, the one-word and the two-multiply running loops, against
// GMP sums of the terms 1/((2k+1) x^(2k)), with their residues.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

// The factor 2k+1 stands in both p and q, so p/q is 1/x^2 and the running product is x^(-2k),
// while a supplies the 1/(2k+1). For x = 10 and k = 1: p = 3, q = 300, a = 1/3, a term of 1/300.
// With 2k+1 in p, a p = 1 and T stays an integer.
TermFormula arccoth_formula(unsigned long x) {
    return [x](mpq_t p, mpq_t q, mpq_t a, unsigned long k) {
        set_z(p, Z(2 * k + 1));
        Z qk(x);
        mpz_mul_ui(qk.v, qk.v, x);
        mpz_mul_ui(qk.v, qk.v, 2 * k + 1);
        set_z(q, qk);
        mpq_set_ui(a, 1, 2 * k + 1);
    };
}

TEST(SeriesArcCoth, LeavesInBothFormsMatchTheirTerms) {
    struct Case {
        unsigned long x;
        unsigned long a, b;
    };
    // x = 2^31 - 1: x^2 (2b + 1) leaves 64 bits from b = 2 on.
    const Case cases[] = {{2, 0, 1},     {2, 0, 16},   {10, 7, 22},           {12345, 0, 15},
                          {12345, 3, 4}, {2147483647, 0, 1}, {2147483647, 0, 15}, {4294967295, 9, 20}};
    for (const Case& c : cases) {
        // The largest x here still has a square of one word: (2^32 - 1)^2 = 2^64 - 2^33 + 1.
        const km_u64 x_squared = static_cast<km_u64>(c.x) * c.x;
        const Series_ArcCoth series(false, 9, 16, x_squared, std::log(static_cast<double>(x_squared)));
        const RangeNumbers want = expected_range(arccoth_formula(c.x), false, c.a, c.b);
        const std::string what =
            "ArcCoth(" + std::to_string(c.x) + ") [" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")";
        {
            LeafBuffers b;
            series.bsr_leaf(b.T, b.Qv, b.P, b.temp1, b.temp2, c.a, c.b);
            expect_range(want, b.T, b.Qv, b.P, what + " leaf");
        }
        {
            LeafBuffers b;
            Series_ArcCoth::leaf_range_wide(b.T, b.Qv, b.P, x_squared, c.a, c.b);
            expect_range(want, b.T, b.Qv, b.P, what + " wide");
        }
        // The multiplier x^2 (2k+1) is largest at k = b, so this product decides whether the
        // one-word loop may run on the range. For x = 10, b = 22 it is 4500. It is formed in 128
        // bits because it may itself pass 64.
        const unsigned __int128 widest = static_cast<unsigned __int128>(2 * c.b + 1) * x_squared;
        if ((widest >> 64) == 0) {
            LeafBuffers b;
            Series_ArcCoth::leaf_range(b.T, b.Qv, b.P, x_squared, c.a, c.b);
            expect_range(want, b.T, b.Qv, b.P, what + " narrow");
        }
    }
}

}  // namespace
