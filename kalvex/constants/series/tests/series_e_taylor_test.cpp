// The integer leaves of e (running loops and the integer halving), for
// exp(1) and exp(-1), against GMP sums of 1/((a+1)...(k)), with residues.
#include <gtest/gtest.h>

#include <string>

#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/testing/series_oracle.h"

namespace {

using namespace series_oracle;

// Q = (a+1)...(b), T/Q = sum over k of (+/-) 1/((a+1)...(k)).
RangeNumbers expected_e(bool alternating, unsigned long a, unsigned long b) {
    // With p = 1 and c = 1 the running product is 1/((a+1)...(k)) and P stays 1, which is why the
    // leaves below return just T and Q. For exp(1) on [4, 6): Q = 5 * 6 = 30 and T/Q = 1/5 + 1/30,
    // so T = 7.
    return expected_range(
        [](mpq_t p, mpq_t q, mpq_t c, unsigned long k) {
            mpq_set_ui(p, 1, 1);
            mpq_set_ui(q, k, 1);
            mpq_set_ui(c, 1, 1);
        },
        alternating, a, b);
}

TEST(SeriesETaylor, LeavesMatchTheirTerms) {
    struct Range {
        unsigned long a, b;
    };
    // {1, 16}, {3, 18} and {100, 115} have exactly 15 terms, the longest the plain leaves are
    // given here. {0, 30} goes to the halving alone, and its Q = 30! needs two words.
    const Range ranges[] = {{0, 1}, {0, 2}, {4, 6}, {0, 7}, {1, 16}, {3, 18}, {100, 115}, {0, 30}};
    for (bool alternating : {false, true}) {
        for (const Range& r : ranges) {
            const RangeNumbers want = expected_e(alternating, r.a, r.b);
            const std::string what = std::string(alternating ? "exp(-1)" : "exp(1)") + " [" + std::to_string(r.a) +
                                     ", " + std::to_string(r.b) + ")";
            // Longer ranges skip the running loops; the halving below runs on all of them and is
            // held to the same expected numbers.
            if (r.b - r.a <= 15) {
                Words t(64), q(64);
                kob_cdi_Int T = t.integer(), Qv = q.integer();
                if (alternating) {
                    Series_E_Taylor::leaf_expm1(T, Qv, r.a, r.b);
                } else {
                    Series_E_Taylor::leaf_exp1(T, Qv, r.a, r.b);
                }
                expect_int(Qv, want.Qn.v, what + " leaf Q");
                expect_int(T, want.T.v, what + " leaf T");
            }
            // Fresh buffers, so that the halving cannot pass on numbers left behind by the leaf.
            Words t(64), q(64);
            kob_cdi_Int T = t.integer(), Qv = q.integer();
            if (alternating) {
                Series_E_Taylor::int_split_expm1(T, Qv, r.a, r.b);
            } else {
                Series_E_Taylor::int_split_exp1(T, Qv, r.a, r.b);
            }
            expect_int(Qv, want.Qn.v, what + " split Q");
            expect_int(T, want.T.v, what + " split T");
        }
    }
}

}  // namespace
