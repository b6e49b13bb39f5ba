// The point arithmetic against exact integer residues: the edge table bit for
// bit, and the closed bound of chained products for every prime of the sets.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace {

using namespace vst_v1_test;

// Compares the floating-point reduction and product with exact integer residues. Inputs are signed
// integers that point() turns into doubles scaled by 2^-25, and each lane of a vector works with
// its own prime from the slot. Fixed edge cases are compared bit for bit, while corner and random
// operands are tested for the right residue and for a size that lets results be used again.
constexpr u64 p0 = 15ull * (1ull << 44) + 1;  // 263882790666241
constexpr u64 p1 = 29ull * (1ull << 43) + 1;  // 255086697644033

// One case in plain integers. A reducing row ignores w, and expected is the signed representative
// nearest zero.
struct EdgeRow {
    const char* name;
    bool reduce;  // reduce_mod(x) or mul_mod(x, w)
    i64 x;
    i64 w;
    i64 expected;
};

TEST(VstPointArithmetic, EdgeTableHoldsBitForBit) {
    const auto slot = make_slot(p0, p1, 1, 43, 2);
    const i64 p = static_cast<i64>(p0);
    // Results lie around zero: 197912092999680 is above p / 2, so p is subtracted and
    // -65970697666561 comes out. The square of (p - 1) / 2 is 1/4 modulo p, which is
    // 197912092999681, or -65970697666560 after the same step.
    const EdgeRow rows[] = {
        {"i times i is -1", false, 96874177198991, 96874177198991, -1},
        {"times one gives the nearest representative", false, 197912092999680, 1, -65970697666561},
        {"zero multiplicand", false, 0, 12345, 0},
        {"zero multiplier", false, 12345, 0, 0},
        {"minus one squared", false, -1, -1, 1},
        {"(p-1)/2 squared", false, (p - 1) / 2, (p - 1) / 2, -65970697666560},
        {"reduce p", true, p, 0, 0},
        {"reduce -p", true, -p, 0, 0},
        {"reduce 3p", true, 3 * p, 0, 0},
        {"reduce 2p + 5", true, 2 * p + 5, 0, 5},
        {"reduce (p-1)/2", true, (p - 1) / 2, 0, (p - 1) / 2},
        {"reduce (p+1)/2", true, (p + 1) / 2, 0, -(p - 1) / 2},
        {"reduce -(p+1)/2", true, -(p + 1) / 2, 0, (p - 1) / 2},
    };
    for (const EdgeRow& row : rows) {
        const f64x2 x = f64x2{point(row.x), point(row.x)};
        const f64x2 w = f64x2{point(row.w), point(row.w)};
        const f64x2 r = row.reduce ? km_VST::reduce_mod(x, slot->data) : km_VST::mul_mod(x, w, slot->data);
        // Comparing bits also tells 0.0 from -0.0, which a comparison of values would accept.
        EXPECT_EQ(std::bit_cast<u64>(lane(r, 0)), std::bit_cast<u64>(point(row.expected))) << row.name;
    }
    // The modulus is p0 / 2^25 = 7864320 + 2^-25, whose small part is the 0x20 at the end. The
    // high part below leaves that out.
    EXPECT_EQ(std::bit_cast<u64>(lane(slot->data.modulus, 0)), 0x415E000000000020ull);
    EXPECT_EQ(std::bit_cast<u64>(lane(slot->data.neg_recip, 0)), 0xBE811111111110FFull);
    EXPECT_EQ(lane(slot->data.modulus_high, 0), 7864320.0);
}

TEST(VstPointArithmetic, EachLaneReducesWithItsOwnPrime) {
    const auto slot = make_slot(p0, p1, 1, 43, 2);
    // 2^47 lies above half of either prime, so each lane subtracts its prime once and the two
    // results differ.
    const f64x2 x = f64x2{point(i64{1} << 47), point(i64{1} << 47)};
    const f64x2 r = km_VST::reduce_mod(x, slot->data);
    EXPECT_EQ(point_residue(lane(r, 0)), -123145302310913);
    EXPECT_EQ(point_residue(lane(r, 1)), -114349209288705);
}

// Multiplicands up to (8/3) p times multipliers up to (2/3) p, every sign,
// for every prime of the sets (the largest, 495 2^39 + 1, included): exact
// residues within (2/3) p.
TEST(VstPointArithmetic, ProductsAtTheClosedBoundStayExact) {
    std::mt19937_64 random(7);
    for (const PrimeSet& set : prime_sets) {
        for (int s = 0; s < 2; ++s) {
            const u64 q0 = set.primes[2 * s], q1 = set.primes[2 * s + 1];
            const auto slot = make_slot(q0, q1, set.odd_factor, set.max_depth, 2);
            const u64 ps[2] = {q0, q1};
            for (int trial = 0; trial < 4000; ++trial) {
                i64 x[2], w[2];
                for (int l = 0; l < 2; ++l) {
                    // Dividing before multiplying rounds down, so the limits stay within (8/3) p
                    // and (2/3) p. They are also far below 2^53, so the doubles hold them exactly.
                    const i64 xmax = static_cast<i64>(ps[l] / 3 * 8), wmax = static_cast<i64>(ps[l] / 3 * 2);
                    // The corners first, then random values.
                    const int corner = trial < 16 ? trial : -1;
                    // Bits 0 and 1 of the trial number choose the two signs, so the first 16
                    // trials go through the four sign pairs four times.
                    x[l] = corner >= 0 ? ((corner & 1) ? xmax : -xmax) : static_cast<i64>(random() % (2 * xmax + 1)) - xmax;
                    w[l] = corner >= 0 ? ((corner & 2) ? wmax : -wmax) : static_cast<i64>(random() % (2 * wmax + 1)) - wmax;
                }
                const f64x2 r = km_VST::mul_mod(f64x2{point(x[0]), point(x[1])}, f64x2{point(w[0]), point(w[1])}, slot->data);
                for (int l = 0; l < 2; ++l) {
                    const i64 R = point_residue(lane(r, l));
                    // Both sides are brought to a common representative, so this tests the residue
                    // alone; the size is left to the next assertion.
                    ASSERT_EQ(residue(R, ps[l]), mul_mod(residue(x[l], ps[l]), residue(w[l], ps[l]), ps[l]))
                        << "prime " << ps[l] << " x " << x[l] << " w " << w[l];
                    // Written as 3 |R| <= 2 p to stay in integers. A result within (2/3) p can
                    // serve as a multiplier again, and a sum of four such results still fits the
                    // (8/3) p allowed for a multiplicand.
                    ASSERT_LE(3 * (R < 0 ? -R : R), static_cast<i64>(2 * ps[l]));
                }
            }
        }
    }
}

}  // namespace
