// The terms of Catalan's constant by Huvent, Q(k) and T(k) = H(k) 2^(-6k) as
// exact floating numbers, against GMP, with the residues they carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/constants/series/series_classes.h"
#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

TEST(SeriesCatalanHuvent, TermsMatchTheirFormula) {
    // The 17 coefficients of H, highest power first, so H has degree 16.
    const std::vector<long> h = {4636372233093120,   37721048963088384,  140614334152704000, 318025249742389248,
                                 486920573914447872, 532937589964406784, 428868733241327616, 256653109156773888,
                                 113872382317283328, 36670081182465024,  8098743309464448,   1029713994232704,
                                 5572409156528,      -24153149527360,    -4419704161120,     -360406957080,
                                 -11728430425};
    // Multiplier and offset of the nine linear factors of Q(k). Each enters squared, which gives Q
    // degree 18 in k.
    const unsigned long factors[][2] = {{2, 1}, {4, 1}, {4, 3}, {6, 1}, {6, 5}, {12, 1}, {12, 5}, {12, 7}, {12, 11}};
    const Series_Catalan_Huvent series(true, 58, 2);
    for (unsigned long k : {1ul, 2ul, 3ul, 10ul, 11ul, 1000ul, 100000ul}) {
        Z qk(1);
        for (const auto& f : factors) mpz_mul(qk.v, qk.v, linear_power(f[0], k, f[1], 2).v);
        Q want_q, want_t;
        mpq_set_z(want_q.v, qk.v);
        Z hk = polynomial(h, k);
        mpq_set_z(want_t.v, hk.v);
        // Dividing by 2^(6k) is exact in rationals. At k = 100000 the shift is 600000 bits, far
        // more than the 64-word buffers hold, so T has to carry it in its exponent. No factor
        // (-1)^k is applied, for odd or even k.
        mpq_div_2exp(want_t.v, want_t.v, static_cast<mp_bitcnt_t>(6 * k));

        Words t(64), q(64), temp(64);
        kob_cdi_EFPh T = t.exact(), Qv = q.exact(), W = temp.exact();
        // The range [k-1, k) holds the single term k. W is passed as work space and is not
        // compared.
        series.bsr_leaf(T, Qv, W, k - 1, k);
        expect_exact(Qv, want_q.v, "Huvent Q(" + std::to_string(k) + ")");
        expect_exact(T, want_t.v, "Huvent T(" + std::to_string(k) + ")");
    }
}

}  // namespace
