// The version-1 residue arithmetic, prime sets and kernel-set table against
// exact integer references and GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using km_VST::PrimePair;
using km_VST::vec2;
using v1_test::Mpz;

// Checks residue arithmetic, prime constants and the built table against exact integers. A residue
// n is held in a double as n 2^-25, two primes to a vector, so integers are scaled on the way in
// and scaled back before a comparison with 128-bit or GMP arithmetic. The product tests draw their
// pairs from one shared built table through the small lookup helpers below, while the tests of
// initialisation and power-table depth set up pairs of their own. The constants test needs no
// table, as it derives the set data again from the primes alone.
const PrimePair& pair_of(int set, int j) {
    return static_cast<const PrimePair&>(*v1_test::context_of_set(set).kernel_data[j]);
}

// Pair j covers primes 2j and 2j + 1 of its set, one in each lane, so pair 1 lane 0 is primes[2].
// References must use this order, or a lane would be checked against the other lane's prime.
std::int64_t prime_of(int set, int j, int lane) {
    return km_VST::prime_sets[set].primes[2 * j + lane];
}

// The integer of a scaled value (exact multiples of 2^-25 only).
std::int64_t integer_of(double scaled) {
    // Multiplying by a power of two is exact, so 3 2^-25 comes back as 3, and a result with a
    // fractional part fails the floor comparison instead of being truncated unnoticed by the cast.
    const double r = scaled * 0x1p25;
    EXPECT_EQ(r, std::floor(r));
    return static_cast<std::int64_t>(r);
}

// Takes plain integers, a0 and b0 for lane 0 and a1 and b1 for lane 1, and checks two separate
// things: that the result is congruent to the exact product, and that its magnitude stays within
// bound_fraction of the prime. Congruence alone would accept a result that had not been reduced
// far enough.
void expect_congruent_product(const PrimePair& pair, std::int64_t a0, std::int64_t a1, std::int64_t b0,
                              std::int64_t b1, std::int64_t p0, std::int64_t p1, double bound_fraction,
                              const std::string& name) {
    const vec2 a = {static_cast<double>(a0) * 0x1p-25, static_cast<double>(a1) * 0x1p-25};
    const vec2 b = {static_cast<double>(b0) * 0x1p-25, static_cast<double>(b1) * 0x1p-25};
    const vec2 r = pair.mul_mod(a, b);
    const std::int64_t inputs[2][2] = {{a0, b0}, {a1, b1}};
    const std::int64_t primes[2] = {p0, p1};
    for (int lane = 0; lane < 2; ++lane) {
        const std::int64_t got = integer_of(r[lane]);
        // The product of two residues can exceed 64 bits, so the reference is formed in 128. The
        // sign of the remainder below does not matter because it is compared with zero.
        const __int128 exact = static_cast<__int128>(inputs[lane][0]) * inputs[lane][1];
        EXPECT_EQ((static_cast<__int128>(got) - exact) % primes[lane], 0) << name << " lane " << lane;
        EXPECT_LE(std::fabs(static_cast<double>(got)), bound_fraction * static_cast<double>(primes[lane]))
            << name << " lane " << lane;
    }
}

TEST(VstResidues, ProductsAtTheEdgesAreCongruentAndCentred) {
    const std::int64_t p0 = prime_of(4, 0, 0);
    const std::int64_t p1 = prime_of(4, 0, 1);
    const PrimePair& pair = pair_of(4, 0);
    // The largest centred residue: for p = 13 it is 6, and the centred range is -6 to 6.
    const std::int64_t h0 = (p0 - 1) / 2;
    const std::int64_t h1 = (p1 - 1) / 2;
    struct Row {
        const char* name;
        std::int64_t a0, a1, b0, b1;
        double bound;
    };
    // The bounds do more than limit size. In the zero row and both rows with twice the prime the
    // product is a multiple of p, and the one multiple of p within 0.75p is 0, so the result must
    // be exactly 0. For one by minus one, 0.52p admits -1 but not p - 1.
    const Row rows[] = {
        {"half by half", h0, h1, h0, h1, 0.52},
        {"minus half by half", -h0, -h1, h0, h1, 0.52},
        {"zero", 0, 0, h0, h1, 0.52},
        {"one by minus one", 1, 1, -1, -1, 0.52},
        {"twice the prime", 2 * p0, 2 * p1, 2 * p0 - 1, 2 * p1 - 1, 0.75},
        {"minus twice the prime", -2 * p0, -2 * p1, 2 * p0, 2 * p1, 0.75},
    };
    for (const Row& row : rows) expect_congruent_product(pair, row.a0, row.a1, row.b0, row.b1, p0, p1, row.bound, row.name);
}

TEST(VstResidues, RandomProductsOfEveryPairUpToTwiceThePrime) {
    std::mt19937_64 random(7);
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        for (int j = 0; j < km_VST::prime_sets[set].prime_count / 2; ++j) {
            const std::int64_t p0 = prime_of(set, j, 0);
            const std::int64_t p1 = prime_of(set, j, 1);
            for (int i = 0; i < 2000; ++i) {
                const auto draw = [&](std::int64_t p) {
                    // Taking the remainder by 4p + 1 gives 0 to 4p, and subtracting 2p gives -2p
                    // to 2p with both ends included. The cast to signed has to come before the
                    // subtraction, or the lower half would wrap.
                    return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(4 * p + 1)) - 2 * p;
                };
                // Inputs up to twice the prime leave the product's quotient a
                // little less exact: its remainder stays well inside 2p.
                expect_congruent_product(pair_of(set, j), draw(p0), draw(p1), draw(p0), draw(p1), p0, p1, 0.75,
                                         "set " + std::to_string(set));
                // The square takes its own path.
                const vec2 a = {static_cast<double>(draw(p0)) * 0x1p-25, static_cast<double>(draw(p1)) * 0x1p-25};
                const vec2 sq = pair_of(set, j).sqr_mod(a);
                const vec2 mul = pair_of(set, j).mul_mod(a, a);
                // Equality of doubles, not just congruence: squaring has to pick the same
                // representative as the general product.
                EXPECT_EQ(sq[0], mul[0]);
                EXPECT_EQ(sq[1], mul[1]);
            }
        }
    }
}

TEST(VstResidues, PowersByExponentOneAndTwoToThe63) {
    const PrimePair& pair = pair_of(0, 0);
    // Both lanes lie outside the centred range on purpose. Exponent one must hand the base back
    // unchanged, so even a harmless reduction of it would show up here.
    const vec2 base = {1.5 * pair.modulus[0], -1.25 * pair.modulus[1]};
    const vec2 same = km_VST::pow_f64x2(pair, 1, base);
    EXPECT_EQ(same[0], base[0]);
    EXPECT_EQ(same[1], base[1]);
    vec2 squared = base;
    // Squaring 63 times gives base^(2^63), the power whose exponent has just the top bit of 64
    // set. The comparison is exact, so the power function must reach the same representative as
    // plain repeated squaring.
    for (int i = 0; i < 63; ++i) squared = pair.sqr_mod(squared);
    const vec2 power = km_VST::pow_f64x2(pair, std::uint64_t{1} << 63, base);
    EXPECT_EQ(power[0], squared[0]);
    EXPECT_EQ(power[1], squared[1]);
}

TEST(VstPrimePairs, RootsHaveTheFullOrderAndLengthInversesInvert) {
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        const km_VST::PrimeSet& ps = km_VST::prime_sets[set];
        for (int j = 0; j < ps.prime_count / 2; ++j) {
            const PrimePair& pair = pair_of(set, j);
            const vec2 one = {0x1p-25, 0x1p-25};
            // The order is e 2^g; e = 3 and g = 4 would give 48. The power w^order must be one in
            // both lanes, while w^(order / 2) must differ from one in at least one lane.
            const std::uint64_t order = static_cast<std::uint64_t>(ps.odd_factor) << ps.max_depth;
            const vec2 w = pair.roots[ps.max_depth];
            EXPECT_FALSE(pair.differs_in_any_lane(km_VST::pow_f64x2(pair, order, w), one)) << set;
            EXPECT_TRUE(pair.differs_in_any_lane(km_VST::pow_f64x2(pair, order / 2, w), one)) << set;
            for (int k = 0; k <= ps.max_depth; ++k) {
                // The transform length e 2^k in scaled form, so that its product with the stored
                // inverse is comparable with the scaled one. At k = 0 the length is e itself.
                const vec2 length = {static_cast<double>(static_cast<std::uint64_t>(ps.odd_factor) << k) * 0x1p-25,
                                     static_cast<double>(static_cast<std::uint64_t>(ps.odd_factor) << k) * 0x1p-25};
                EXPECT_FALSE(pair.differs_in_any_lane(pair.mul_mod(pair.length_inverses[k], length), one))
                    << "set " << set << " j " << k;
            }
            // Rows of the power tables: entry m of row k is W[k]^m.
            for (int k = 1; k <= pair.highest_row; k += 5) {
                // Row k holds half of the e 2^k powers of its root. The samples are the first
                // power, one just past the middle and the last.
                const std::uint64_t count = static_cast<std::uint64_t>(ps.odd_factor) << (k - 1);
                for (const std::uint64_t m : {std::uint64_t{1}, count / 2 + 1, count - 1}) {
                    // Short rows make some samples fall outside: with e = 1 and k = 1 the count is
                    // 1, the samples are 1, 1 and 0, and the row is skipped entirely.
                    if (m == 0 || m >= count) continue;
                    EXPECT_FALSE(pair.differs_in_any_lane(pair.forward_rows[k][m], km_VST::pow_f64x2(pair, m, pair.roots[k])));
                    EXPECT_FALSE(pair.differs_in_any_lane(
                        pair.mul_mod(pair.forward_rows[k][m], pair.inverse_rows[k][m]), one));
                }
            }
        }
    }
}

TEST(VstPrimePairs, SelfCheckRefusesWrongRoots) {
    const km_VST::PrimeSet& ps = km_VST::prime_sets[0];
    // Initialisation takes primes, root and halving constants as plain integers in doubles,
    // without the 2^-25 scale used for residues.
    const vec2 primes = {static_cast<double>(ps.primes[0]), static_cast<double>(ps.primes[1])};
    const vec2 halving = {static_cast<double>(ps.halving[0]), static_cast<double>(ps.halving[1])};
    struct Row {
        const char* name;
        vec2 root;
        const char* message;
    };
    const Row rows[] = {
        {"root one", vec2{1.0, 1.0}, "VST Algorithm : Error 3"},
        {"root of no such order", vec2{3.0, 3.0}, "VST Algorithm : Error 1"},
    };
    for (const Row& row : rows) {
        // Being static, this is one object for both rows, so the second init runs over whatever
        // the first refused attempt left behind.
        alignas(16) static PrimePair pair;
        try {
            pair.init(ps.odd_factor, ps.max_depth, primes, row.root, halving);
            ADD_FAILURE() << row.name << " passed the self check";
        } catch (const km_exception& e) {
            EXPECT_EQ(e.code, 1) << row.name;
            EXPECT_STREQ(e.message, row.message) << row.name;
        }
    }
}

TEST(VstPrimePairs, PowerTableDepthIsClampedToOneAndTheRootDepth) {
    // A pair of set 0's first primes whose roots stop at depth 5.
    const km_VST::PrimeSet& ps = km_VST::prime_sets[0];
    const vec2 primes = {static_cast<double>(ps.primes[0]), static_cast<double>(ps.primes[1])};
    const vec2 halving = {static_cast<double>(ps.halving[0]), static_cast<double>(ps.halving[1])};
    vec2 root{};
    for (int lane = 0; lane < 2; ++lane) {
        Mpz r(ps.roots[lane]), p(ps.primes[lane]);
        // Raising a root of order 2^g to the power 2^(g - 5) leaves a root of order 2^5 = 32,
        // which matches the depth 5 passed to init.
        mpz_powm_ui(r.v, r.v, std::uint64_t{1} << (ps.max_depth - 5), p.v);
        // GMP returns a value from 0 to p - 1, and the upper half is moved down to centre it: for
        // p = 13, 11 becomes -2.
        if (mpz_cmp_si(r.v, ps.primes[lane] / 2) > 0) mpz_sub(r.v, r.v, p.v);
        root[lane] = static_cast<double>(mpz_get_si(r.v));
    }
    struct Row {
        int requested;
        int depth;
    };
    // Request 0 is raised to 1, 3 is kept, and 9 is cut to the root depth 5.
    for (const Row row : {Row{0, 1}, Row{3, 3}, Row{9, 5}}) {
        alignas(16) static PrimePair pair;
        pair.init(1, 5, primes, root, halving);
        // Room for the deepest case: a forward and an inverse table of 2^5 vectors each, 64 in
        // total. The inverse table starts right after the forward one, at vector 8 for depth 3.
        alignas(16) static double memory[2 << 5][2];
        pair.build_power_tables(memory, row.requested);
        EXPECT_EQ(pair.highest_row, row.depth) << "requested " << row.requested;
        EXPECT_EQ(reinterpret_cast<const double*>(pair.inverse_table), &memory[1 << row.depth][0]);
    }
}

// The constants of every set recomputed with GMP.
TEST(VstPrimeSets, ConstantsFollowFromThePrimes) {
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        const km_VST::PrimeSet& ps = km_VST::prime_sets[set];
        const int d = ps.prime_count;
        const std::uint64_t order = static_cast<std::uint64_t>(ps.odd_factor) << ps.max_depth;
        Mpz P(1);
        for (int j = 0; j < d; ++j) {
            Mpz p(ps.primes[j]);
            EXPECT_GT(mpz_probab_prime_p(p.v, 30), 0) << set;
            EXPECT_EQ((ps.primes[j] - 1) % static_cast<std::int64_t>(order), 0) << set;
            EXPECT_EQ((ps.primes[j] - 1) % (std::int64_t{1} << 25), 0) << set;
            // This is the centred inverse of 2e modulo p. With p = 13 and e = 3 it is -12 / 6 =
            // -2, and 6 times -2 = -12 is 1 modulo 13.
            EXPECT_EQ(ps.halving[j], -(ps.primes[j] - 1) / (2 * ps.odd_factor)) << set;
            // The smallest primitive root, raised to (p - 1) / order, centred.
            const std::uint64_t p_minus_1 = static_cast<std::uint64_t>(ps.primes[j] - 1);
            std::vector<std::uint64_t> factors;
            // Trial division strips each prime factor completely before moving on, so a factor is
            // recorded once and the search limit shrinks with the rest. Whatever above 1 remains
            // is itself prime.
            std::uint64_t rest = p_minus_1;
            for (std::uint64_t f = 2; f * f <= rest; ++f)
                if (rest % f == 0) {
                    factors.push_back(f);
                    while (rest % f == 0) rest /= f;
                }
            if (rest > 1) factors.push_back(rest);
            std::uint64_t h = 2;
            // h is primitive exactly when h^((p - 1) / f) differs from 1 for every prime factor f
            // of p - 1. For p = 13 the factors are 2 and 3, and 2 passes because 2^6 is 12 and 2^4
            // is 3.
            for (;; ++h) {
                bool primitive = true;
                for (const std::uint64_t f : factors) {
                    Mpz x(static_cast<std::int64_t>(h));
                    mpz_powm_ui(x.v, x.v, p_minus_1 / f, p.v);
                    primitive = primitive && mpz_cmp_ui(x.v, 1) != 0;
                }
                if (primitive) break;
            }
            Mpz root(static_cast<std::int64_t>(h));
            mpz_powm_ui(root.v, root.v, p_minus_1 / order, p.v);
            if (mpz_cmp_si(root.v, ps.primes[j] / 2) > 0) mpz_sub(root.v, root.v, p.v);
            EXPECT_EQ(mpz_get_si(root.v), ps.roots[j]) << "set " << set << " prime " << j;
            mpz_mul(P.v, P.v, p.v);
        }
        // Evaluates digits in base 2^48, lowest first, by Horner's rule from the top. Digits are
        // signed, so {-1, 1} means 2^48 - 1. Every digit but the top one must lie in [-2^47,
        // 2^47), which makes the digit string of a value unique.
        const auto value_of = [&](mpz_t out, const std::int64_t* digits) {
            mpz_set_ui(out, 0);
            for (int i = d - 1; i >= 0; --i) {
                mpz_mul_2exp(out, out, 48);
                Mpz digit(digits[i]);
                mpz_add(out, out, digit.v);
            }
            for (int i = 0; i + 1 < d; ++i) {
                EXPECT_GE(digits[i], -(std::int64_t{1} << 47)) << set;
                EXPECT_LT(digits[i], std::int64_t{1} << 47) << set;
            }
        };
        Mpz vector;
        value_of(vector.v, ps.vector);
        EXPECT_EQ(mpz_cmp(vector.v, P.v), 0) << set;
        Mpz half;
        mpz_fdiv_q_2exp(half.v, P.v, 1);
        for (int j = 0; j < d; ++j) {
            Mpz e;
            value_of(e.v, ps.matrix[j]);
            EXPECT_LE(mpz_cmpabs(e.v, half.v), 0) << set;
            // Row j must be 1 modulo prime j and 0 modulo the others; with the bound of half of P
            // this fixes it uniquely. For primes 3 and 5 the first row would be 10 - 15 = -5.
            for (int i = 0; i < d; ++i) {
                Mpz p(ps.primes[i]), r;
                mpz_fdiv_r(r.v, e.v, p.v);
                EXPECT_EQ(mpz_get_si(r.v), i == j ? 1 : 0) << "set " << set << " row " << j << " prime " << i;
            }
        }
        // The scalar is the nearest double to -2^(48 d + 24) / P: no neighbour is nearer.
        const auto distance = [&](mpz_t out, double x) {
            // Computes |x P + 2^(48 d + 24)| times 2^30 in integers. The scalar is negative, hence
            // the addition, and the common factor P 2^30 leaves the order of the distances
            // unchanged.
            Mpz scaled;
            mpz_set_d(scaled.v, std::ldexp(x, 30));  // x 2^30 is an integer
            mpz_mul(out, scaled.v, P.v);
            Mpz target(1);
            mpz_mul_2exp(target.v, target.v, static_cast<mp_bitcnt_t>(48 * d + 24 + 30));
            mpz_add(out, out, target.v);
            mpz_abs(out, out);
        };
        Mpz here, below, above;
        distance(here.v, ps.scalar);
        distance(below.v, std::nextafter(ps.scalar, -INFINITY));
        distance(above.v, std::nextafter(ps.scalar, INFINITY));
        EXPECT_LE(mpz_cmp(here.v, below.v), 0) << set;
        EXPECT_LE(mpz_cmp(here.v, above.v), 0) << set;
    }
}

TEST(VstKernelSetTable, SizeDepthsAndContexts) {
    km_VST::table_d plan;
    // The total is 314,784 bytes of contexts, prime pairs and reconstruction constants plus
    // 54,525,952 bytes of power tables at the depths listed below. Planning for a single bit must
    // not shrink it.
    EXPECT_EQ(plan.table_bytes, 54840736u);
    plan.plan(1);
    EXPECT_EQ(plan.table_bytes, 54840736u);
    EXPECT_EQ(plan.size_code, 76);
    const std::int32_t code76[] = {17, 15, 14, 14, 16, 14, 13, 13};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plan.depths[i], code76[i]) << i;
    plan.size_levels(10);
    // These are the depths for code 10, the argument just passed. The call changes this local
    // plan, not the shared table used further down.
    const std::int32_t code47[] = {9, 8, 7, 7, 8, 7, 6, 6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plan.depths[i], code47[i]) << i;
    for (int i = 0; i < 8; ++i) {
        const km_VST::PrimeSet& ps = km_VST::prime_sets[i];
        EXPECT_EQ(km_VST::table_depth(76, ps.prime_count, ps.odd_factor), code76[i]) << i;
    }
    EXPECT_EQ(km_VST::table_depth(76, 4, 9), 0);

    const unsigned char* table = v1_test::table();
    EXPECT_EQ(km_VST::kernel_context(table, 6, 1), nullptr);
    EXPECT_EQ(km_VST::kernel_context(table, 4, 9), nullptr);
    const std::int32_t levels[] = {11, 10, 10, 10, 10, 9, 9, 9};
    for (int i = 0; i < 8; ++i) {
        const km_VST::PrimeSet& ps = km_VST::prime_sets[i];
        const km_VST::Context* context = km_VST::kernel_context(table, ps.prime_count, ps.odd_factor);
        // Fatal on purpose, since the checks after it read through the pointer.
        ASSERT_EQ(context, &v1_test::context_of_set(i));
        EXPECT_EQ(context->depth_limit, levels[i]) << i;
        EXPECT_EQ(context->slot_count, static_cast<std::uint64_t>(ps.prime_count / 2));
        EXPECT_EQ(context->element_size, context->slot_count * context->block_stride);
        EXPECT_EQ(context->block_stride, static_cast<std::uint64_t>(ps.odd_factor) << context->kernel_depth);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(context->kernel_data[0]) % 16, 0u);
    }
}

}  // namespace
