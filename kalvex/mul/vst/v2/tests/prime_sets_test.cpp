// The 24 prime sets against GMP: the primes follow their rule and are the
// largest of it, the roots have the full order, the CRT basis elements and
// the product digits rebuild the right integers, and the output constant is
// the correctly rounded quotient.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "kalvex/mul/vst/v2/prime_sets.h"

namespace {

using km_VSTv2::PrimeSet;

// Checks the prime set tables with exact GMP integers, so that no expected value depends on the
// rounding of doubles. PrimeSetsMpz owns one GMP integer for the length of a scope, and value_of
// rebuilds a long integer from its 48-bit digits. The tests go from the primes to their roots and
// then to the constants that join residues into one integer, each over all sets, and a last test
// pins the first set by value.
struct PrimeSetsMpz {
    mpz_t v;
    PrimeSetsMpz() { mpz_init(v); }
    explicit PrimeSetsMpz(double d) { mpz_init_set_d(v, d); }
    ~PrimeSetsMpz() { mpz_clear(v); }
    // An mpz_t points to memory it owns, so a copied wrapper would make two destructors clear the
    // same limbs.
    PrimeSetsMpz(const PrimeSetsMpz&) = delete;
    PrimeSetsMpz& operator=(const PrimeSetsMpz&) = delete;
};

// Sum of digits[j] 2^(48 j).
void value_of(mpz_t out, const double* digits, int n) {
    // The caller must have initialised out; its old value is dropped, and n = 0 leaves 0.
    mpz_set_ui(out, 0);
    // Horner's rule from the top digit down. Digits may be negative and simply borrow from the
    // next one: {-1, 1} gives 2^48 - 1.
    for (int j = n - 1; j >= 0; --j) {
        mpz_mul_2exp(out, out, 48);
        PrimeSetsMpz d(digits[j]);
        mpz_add(out, out, d.v);
    }
}

std::string name_of(const PrimeSet& set) {
    return "N " + std::to_string(set.N) + " odd " + std::to_string(set.odd);
}

TEST(Vstv2PrimeSets, PrimesFollowTheRuleAndAreTheLargest) {
    const PrimeSet* sets = km_VSTv2::prime_sets();
    for (int t = 0; t < km_VSTv2::prime_set_count; ++t) {
        const PrimeSet& set = sets[t];
        const std::string name = name_of(set);
        ASSERT_EQ(km_VSTv2::prime_set_index(set.N, set.odd), t) << name;
        const std::uint64_t step = static_cast<std::uint64_t>(set.odd) << set.shift;
        // The largest k for which k step + 1 stays below 2^48. The first set has step 2^43 and
        // starts at k = 31.
        std::uint64_t k = ((std::uint64_t{1} << 48) - 2) / step;
        // k steps down along with i, so the primes must be strictly decreasing. In the first set
        // they sit at k = 30, 29, 11 and 9, and 31, 28 to 12 and 10 must be composite.
        for (int i = 0; i < set.N; ++i, --k) {
            const auto p = static_cast<std::uint64_t>(set.primes[i]);
            // The round trip through an integer shows that the stored double has no fraction.
            EXPECT_EQ(static_cast<double>(p), set.primes[i]) << name;
            EXPECT_EQ((p - 1) % step, 0u) << name;
            EXPECT_EQ((p - 1) % (std::uint64_t{1} << 25), 0u) << name;
            // Every candidate between this prime and the one before is composite.
            for (; k * step + 1 > p; --k) {
                PrimeSetsMpz c;
                mpz_set_ui(c.v, k * step + 1);
                // A result of 0 from GMP means certainly composite; primes give a nonzero result.
                EXPECT_EQ(mpz_probab_prime_p(c.v, 30), 0) << name << " skips " << k * step + 1;
            }
            // Also fails when p is not of the form k step + 1, because the search then stops below
            // it or never starts.
            ASSERT_EQ(k * step + 1, p) << name;
            PrimeSetsMpz pz;
            mpz_set_ui(pz.v, p);
            EXPECT_NE(mpz_probab_prime_p(pz.v, 30), 0) << name << " " << p;
            // This is the inverse of 2 odd modulo p, since 2 odd times it is -(p - 1) = 1 - p.
            // With p = 7 and odd = 3 it is -1, and 6 * -1 = -6 is 1 modulo 7.
            EXPECT_EQ(set.inverses[i], -static_cast<double>((p - 1) / (2 * static_cast<std::uint64_t>(set.odd))));
        }
    }
}

TEST(Vstv2PrimeSets, RootsHaveTheFullOrder) {
    const PrimeSet* sets = km_VSTv2::prime_sets();
    for (int t = 0; t < km_VSTv2::prime_set_count; ++t) {
        const PrimeSet& set = sets[t];
        const std::uint64_t order = static_cast<std::uint64_t>(set.odd) << set.shift;
        for (int i = 0; i < set.N; ++i) {
            PrimeSetsMpz p(set.primes[i]), w(set.roots[i]), r, e;
            // Roots are stored as signed residues of least magnitude; mpz_mod then brings them
            // into [0, p).
            EXPECT_LE(std::fabs(set.roots[i]), (set.primes[i] - 1) / 2) << name_of(set);
            mpz_mod(w.v, w.v, p.v);
            mpz_set_ui(e.v, order);
            mpz_powm(r.v, w.v, e.v, p.v);
            EXPECT_EQ(mpz_cmp_ui(r.v, 1), 0) << name_of(set) << " prime " << i;
            // No proper divisor of the order: check order/2 and order/q for
            // the odd prime q dividing odd.
            for (const std::uint64_t q : {std::uint64_t{2}, static_cast<std::uint64_t>(set.odd)}) {
                // With odd = 1 there is no second prime divisor, and order / 1 would be the full
                // order, where the power is rightly 1.
                if (q == 1) continue;
                mpz_set_ui(e.v, order / q);
                mpz_powm(r.v, w.v, e.v, p.v);
                EXPECT_NE(mpz_cmp_ui(r.v, 1), 0) << name_of(set) << " prime " << i << " order/" << q;
            }
        }
    }
}

TEST(Vstv2PrimeSets, CrtBasisProductAndOutputConstant) {
    const PrimeSet* sets = km_VSTv2::prime_sets();
    for (int t = 0; t < km_VSTv2::prime_set_count; ++t) {
        const PrimeSet& set = sets[t];
        const int N = set.N;
        PrimeSetsMpz M, half, v, r, p;
        mpz_set_ui(M.v, 1);
        for (int i = 0; i < N; ++i) {
            PrimeSetsMpz pi(set.primes[i]);
            mpz_mul(M.v, M.v, pi.v);
        }
        value_of(v.v, set.product, N);
        EXPECT_EQ(mpz_cmp(v.v, M.v), 0) << name_of(set);
        // The top digit is left out: it takes whatever remains of the product and need not lie in
        // the balanced range.
        for (int j = 0; j + 1 < N; ++j) {
            EXPECT_GE(set.product[j], -std::ldexp(1.0, 47)) << name_of(set);
            EXPECT_LT(set.product[j], std::ldexp(1.0, 47)) << name_of(set);
        }
        // M is odd, so this is (M - 1) / 2, the largest magnitude a centred residue modulo M can
        // have.
        mpz_fdiv_q_2exp(half.v, M.v, 1);
        for (int i = 0; i < N; ++i) {
            value_of(v.v, set.crt[i], N);
            PrimeSetsMpz magnitude;
            mpz_abs(magnitude.v, v.v);
            EXPECT_LE(mpz_cmp(magnitude.v, half.v), 0) << name_of(set) << " row " << i;
            for (int j = 0; j < N; ++j) {
                mpz_set_d(p.v, set.primes[j]);
                mpz_mod(r.v, v.v, p.v);
                // Row i is 1 modulo its own prime and 0 modulo the others, so the sum of residue i
                // times row i has the right residue for every prime.
                EXPECT_EQ(mpz_cmp_ui(r.v, i == j ? 1 : 0), 0) << name_of(set) << " row " << i << " prime " << j;
                EXPECT_GE(set.crt[i][j], -std::ldexp(1.0, 47));
                EXPECT_LT(set.crt[i][j], std::ldexp(1.0, 47));
            }
        }
        // K = m 2^e exactly; correct rounding means |K M + 2^s| is no larger
        // than for either neighbouring double.
        const double K = set.output_constant;
        const int s = 48 * N + 24;
        const auto error_of = [&](double k, mpz_t out) {
            int e = 0;
            const double mantissa = std::frexp(k, &e);
            // Scaling the mantissa by 2^53 makes it an exact integer, so k = m 2^(e - 53) without
            // rounding.
            PrimeSetsMpz m(std::ldexp(mantissa, 53)), target;
            mpz_mul(out, m.v, M.v);
            mpz_set_ui(target.v, 1);
            // k M + 2^s = (m M + 2^(s - e + 53)) 2^(e - 53)
            mpz_mul_2exp(target.v, target.v, static_cast<unsigned long>(s - e + 53));
            mpz_add(out, out, target.v);
            mpz_abs(out, out);
            // Neighbouring doubles can have different exponents, so the errors are comparable only
            // after each gets its own 2^e back. The added 1100 keeps the shift count positive for
            // any e.
            mpz_mul_2exp(out, out, static_cast<unsigned long>(e + 1100));  // common scale
        };
        PrimeSetsMpz here, below, above;
        error_of(K, here.v);
        // K is negative, so the neighbours are one step toward zero and one step toward minus
        // infinity.
        error_of(std::nextafter(K, 0.0), below.v);
        error_of(std::nextafter(K, -INFINITY), above.v);
        EXPECT_LE(mpz_cmp(here.v, below.v), 0) << name_of(set);
        EXPECT_LE(mpz_cmp(here.v, above.v), 0) << name_of(set);
        // |K| is close to 2^24 divided by M / 2^(48 N), and that fraction is below 1. The first
        // set has a fraction of about 0.082, so |K| is about 12.2 * 2^24.
        EXPECT_GT(std::fabs(K), std::ldexp(1.0, 24));
        EXPECT_LT(std::fabs(K), std::ldexp(1.0, 31));
    }
}

TEST(Vstv2PrimeSets, FirstSetIsTheKnownOne) {
    const PrimeSet& set = km_VSTv2::prime_sets()[0];
    EXPECT_EQ(set.shift, 43);
    // As multiples of 2^43 the four primes are 30, 29, 11 and 9, plus 1.
    EXPECT_EQ(set.primes[0], 15.0 * std::ldexp(1.0, 44) + 1);
    EXPECT_EQ(set.primes[1], 29.0 * std::ldexp(1.0, 43) + 1);
    EXPECT_EQ(set.primes[2], 11.0 * std::ldexp(1.0, 43) + 1);
    EXPECT_EQ(set.primes[3], 9.0 * std::ldexp(1.0, 43) + 1);
    // The last two roots are 3^11 and 5^9.
    EXPECT_EQ(set.roots[2], 177'147.0);
    // Many roots have the full order and would satisfy the order test; fixing the values here also
    // fixes which one is used.
    EXPECT_EQ(set.roots[3], 1'953'125.0);
}

}  // namespace
