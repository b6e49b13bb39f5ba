// The radix steps and their recursions against direct transforms modulo the
// prime: level recursions give the length-2^a transform (times w_r^(j*q) at
// position j of a depth-r sub-transform) in bit-reversed order, column
// recursions the first a stages of a length 2^a * b transform, and the
// inverse recursions bring back 2^a times the input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/passes/tests/test_level.h"

namespace {

using namespace vstv2_test;

// Blocks of one prime in a single array, block_doubles() apart. For len 1 a block has b = 32
// points but the step is 34 doubles, so two spare doubles follow the points. They start at 0.0,
// which lets a test notice a pass writing past its block.
struct Blocks {
    const TestLevel& t;
    int count;
    std::vector<double> storage;
    Blocks(const TestLevel& level, int blocks) : t(level), count(blocks), storage(blocks * level.block_doubles() + 8, 0.0) {}
    double* block(u64 m) { return storage.data() + m * t.block_doubles(); }
    // Folds the point into 0 .. p - 1. The passes may leave a value partly reduced, so doubles
    // that differ can stand for the same residue.
    i64 residue(u64 m, u64 k, i64 p) { return residue_of(block(m)[k], p); }
};

// The 2^a blocks form the sub-transform at position j of depth r. In the cases below a == r goes
// with j = 0, and a < r with 0 < j < 2^(r - a), as in a = 2, r = 5, j = 3 < 8.
struct LevelCase {
    int a, r;
    u64 j;
    int len;
};

class Vstv2LevelRecursion : public ::testing::TestWithParam<LevelCase> {};

// Points of one block do not mix: for a fixed k, the values at point k of the 2^a blocks are one
// transform. The reference is the direct sum over m, times the shift w_r^(j*q), and frequency q is
// looked up in block bitrev(q, a). For a = 2, q = 1 is in block 2.
TEST_P(Vstv2LevelRecursion, ForwardIsTheTransformAndInverseUndoesIt) {
    const LevelCase c = GetParam();
    TestLevel t(1, c.len, 8, 0, c.r);
    const TestPass& prime = *t.passes[0];
    const i64 p = prime.p;
    const u64 n = u64{1} << c.a, b = t.b();
    Blocks x(t, static_cast<int>(n));
    std::mt19937_64 random(c.a * 100 + c.r * 10 + c.j);
    for (u64 m = 0; m < n; ++m) fill_random(x.block(m), b, p, random);
    // The recursions work in place, and both the forward and the inverse check need the starting
    // values.
    std::vector<double> input = x.storage;
    prime.pass.forward_recursive(c.a, 1, x.block(0), c.r, c.j);
    // Both roots are powers of the same top_root, so w = w_r^(2^(r - a)). Roots chosen
    // independently would not agree with the tables the pass reads.
    const i64 w = prime.level_root(c.a), wr = prime.level_root(c.r);
    std::vector<i64> power(n);  // w has order n
    power[0] = 1;
    for (u64 e = 1; e < n; ++e) power[e] = mulmod(power[e - 1], w, p);
    for (u64 q = 0; q < n; ++q) {
        const i64 shift = powmod(wr, c.j * q, p);
        for (u64 k = 0; k < b; ++k) {
            i64 sum = 0;
            // Exponents wrap modulo n because w has order n. A product of two residues is below
            // 2^96, so it must be formed in 128 bits before the reduction.
            for (u64 m = 0; m < n; ++m)
                sum = mod(sum + static_cast<i128>(residue_of(input[m * t.block_doubles() + k], p)) * power[m * q % n], p);
            ASSERT_EQ(x.residue(bitrev(q, c.a), k, p), mulmod(sum, shift, p)) << "q " << q << " k " << k;
        }
    }
    for (u64 m = 0; m < n; ++m) EXPECT_EQ(x.block(m)[b], 0.0) << "spare vector of block " << m;
    // Starts from the bit-reversed forward result just checked. Nothing divides by the length, so
    // a = 2 returns 4 times the input.
    prime.pass.inverse_recursive(c.a, 1, x.block(0), c.r, c.j);
    for (u64 m = 0; m < n; ++m)
        for (u64 k = 0; k < b; ++k)
            ASSERT_EQ(x.residue(m, k, p), mulmod(residue_of(input[m * t.block_doubles() + k], p), static_cast<i64>(n), p));
}

// The first six shapes are whole transforms with a = 2 .. 7; the last four start at a nonzero
// position, where the shift factor is not one.
INSTANTIATE_TEST_SUITE_P(Shapes, Vstv2LevelRecursion,
                         ::testing::Values(LevelCase{2, 2, 0, 1}, LevelCase{3, 3, 0, 3}, LevelCase{4, 4, 0, 1},
                                           LevelCase{5, 5, 0, 5}, LevelCase{6, 6, 0, 1}, LevelCase{7, 7, 0, 1},
                                           LevelCase{2, 5, 3, 7}, LevelCase{3, 6, 5, 1}, LevelCase{4, 6, 2, 3},
                                           LevelCase{5, 7, 1, 1}),
                         [](const auto& info) {
                             // The name must be unique and made of letters, digits and
                             // underscores, such as a2r5j3len7. j is 64 bits wide and is cast
                             // because %d reads an int.
                             const LevelCase& c = info.param;
                             return test_name("a%dr%dj%dlen%d", c.a, c.r, static_cast<int>(c.j), c.len);
                         });

class Vstv2ColumnRecursion : public ::testing::TestWithParam<std::pair<int, int>> {};

// Here the points of a block do belong together: block m, point k is element m*b + k of one
// sequence of 2^a * b values. The forward pass does the first a stages, so the test finishes each
// output block with a direct length-b transform and compares that with the direct long transform.
TEST_P(Vstv2ColumnRecursion, ForwardIsTheFirstStagesOfTheLongTransform) {
    const auto [a, len] = GetParam();
    // The long transform has order len * 2^(a + block_shift), so column rows are built up to that
    // index; 5 and 4 repeat the block shift set in TestPass.
    TestLevel t(1, len, 8, a + (len == 1 ? 5 : 4), 0);
    const TestPass& prime = *t.passes[0];
    const i64 p = prime.p;
    const u64 n = u64{1} << a, b = t.b(), total = n * b;
    Blocks x(t, static_cast<int>(n));
    std::mt19937_64 random(a * 10 + len);
    for (u64 m = 0; m < n; ++m) fill_random(x.block(m), b, p, random);
    std::vector<i64> sequence(total);
    for (u64 m = 0; m < n; ++m)
        for (u64 k = 0; k < b; ++k) sequence[m * b + k] = x.residue(m, k, p);
    const std::vector<double> input = x.storage;
    prime.pass.forward_recursive_columns(a, 1, x.block(0), a, 0);
    // Powers of rho (order 2^a * b); the inner transform's root is rho^(2^a).
    const i64 rho = prime.column_root(a + prime.pass.block_shift);
    std::vector<i64> power(total);
    power[0] = 1;
    for (u64 e = 1; e < total; ++e) power[e] = mulmod(power[e - 1], rho, p);
    // Block bitrev(q, a) holds the frequencies q + n*s, s = 0 .. b - 1. With a = 2 and b = 32, q =
    // 1 covers 1, 5, 9 and so on up to 125.
    for (u64 q = 0; q < n; ++q) {
        for (u64 s = 0; s < b; ++s) {
            i64 expected = 0, got = 0;
            for (u64 e = 0; e < total; ++e)
                expected = mod(expected + static_cast<i128>(sequence[e]) * power[e * (q + n * s) % total], p);
            for (u64 k = 0; k < b; ++k)
                got = mod(got + static_cast<i128>(x.residue(bitrev(q, a), k, p)) * power[n * k * s % total], p);
            ASSERT_EQ(got, expected) << "q " << q << " s " << s;
        }
    }
    // The undone stages contribute the factor 2^a and not 2^a * b, since the length-b part was
    // computed by the test and never applied to the blocks.
    prime.pass.inverse_recursive_columns(a, 1, x.block(0), a, 0);
    for (u64 m = 0; m < n; ++m)
        for (u64 k = 0; k < b; ++k) ASSERT_EQ(x.residue(m, k, p), mulmod(sequence[m * b + k], static_cast<i64>(n), p));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Vstv2ColumnRecursion,
                         ::testing::Values(std::pair{2, 1}, std::pair{3, 3}, std::pair{4, 1}, std::pair{5, 7}),
                         [](const auto& info) {
                             return test_name("a%dlen%d", info.param.first, info.param.second);
                         });

// Position 0 leaves out the products by one: the same residues as the
// general step at j = 0, not always the same doubles.
TEST(Vstv2RadixSteps, FirstPositionFormsAgreeInResidue) {
    TestLevel t(1, 1, 8, 0, 6);
    const TestPass& prime = *t.passes[0];
    const i64 p = prime.p;
    const u64 b = t.b();
    // Radix 4 uses the first four of the eight blocks, and the comparison below stops there too.
    for (bool radix8 : {false, true}) {
        Blocks first(t, 8), general(t, 8);
        std::mt19937_64 random(radix8 ? 8 : 4);
        for (u64 m = 0; m < 8; ++m) fill_random(first.block(m), b, p, random);
        general.storage = first.storage;
        double* x[8];
        double* y[8];
        for (u64 m = 0; m < 8; ++m) x[m] = first.block(m), y[m] = general.block(m);
        if (radix8) {
            // Both forms run forward and then inverse on equal inputs. At j = 0 the factors
            // w_r^(j*q) are one, so leaving them out cannot change a residue.
            prime.pass.forward_radix8_first(x, 6);
            prime.pass.forward_radix8(y, 6, 0);
            prime.pass.inverse_radix8_first(x, 6);
            prime.pass.inverse_radix8(y, 6, 0);
        } else {
            prime.pass.forward_radix4_first(x[0], x[1], x[2], x[3], 6);
            prime.pass.forward_radix4(y[0], y[1], y[2], y[3], 6, 0);
            prime.pass.inverse_radix4_first(x[0], x[1], x[2], x[3], 6);
            prime.pass.inverse_radix4(y[0], y[1], y[2], y[3], 6, 0);
        }
        for (u64 m = 0; m < (radix8 ? 8u : 4u); ++m)
            for (u64 k = 0; k < b; ++k) ASSERT_EQ(first.residue(m, k, p), general.residue(m, k, p)) << m << " " << k;
    }
}

}  // namespace

namespace {

// The twiddle pairs: A := (A + B) * tau^x, B := (A - B) * sigma^x
// (forward), or u = A * tau^x, v = B * sigma^x, A := u + v, B := u - v
// (inverse), x = 0 .. b - 1; both slots then hold the next b positions.
TEST(Vstv2TwiddlePairs, MultiplyByTheRunningTwiddlesAndAdvance) {
    for (int len : {1, 3}) {
        // No root rows are built: the factors for this pass come from the slots filled below.
        TestLevel t(1, len, 8, 0, 0);
        const TestPass& prime = *t.passes[0];
        const i64 p = prime.p;
        const u64 b = t.b();
        std::mt19937_64 random(len);
        for (bool forward : {true, false}) {
            // Any nonzero residues will do, because the pass multiplies by running powers and does
            // not need a root of a given order.
            const i64 tau = 1 + random() % static_cast<u64>(p - 1), sigma = 1 + random() % static_cast<u64>(p - 1);
            km_VSTv2::TwiddleSlot slots[2];
            const i64 roots[2] = {tau, sigma};
            for (int k = 0; k < 2; ++k) {
                // A slot holds eight consecutive powers, two to a vector: x = 5 is vector 2, lane
                // 1.
                for (int x = 0; x < 8; ++x) slots[k].twiddles[x / 2][x % 2] = to_point(balanced(powmod(roots[k], x, p), p));
                // Multiplying the eight entries by root^8 moves them on by eight positions, so a
                // block of 32 points takes four such moves.
                const double step = to_point(balanced(powmod(roots[k], 8, p), p));
                // Doubles around the added constant are spaced by 1, so the sum rounds step to an
                // integer and the subtraction recovers it. For example, 5.75 gives hi = 6 and lo =
                // -0.25, and hi + lo is exactly step.
                const double hi = (step + 6755399441055744.0) - 6755399441055744.0;
                for (int lane = 0; lane < 2; ++lane) {
                    // If step stands for the integer s, this is about -s/p, since quotient_factor
                    // is -2^25/p.
                    slots[k].step_q[lane] = step * prime.pass.quotient_factor[0];
                    slots[k].step_hi[lane] = hi;
                    slots[k].step_lo[lane] = step - hi;
                }
            }
            Blocks x(t, 2);
            fill_random(x.block(0), b, p, random);
            fill_random(x.block(1), b, p, random);
            const std::vector<double> input = x.storage;
            forward ? prime.pass.forward_twiddle(x.block(0), x.block(1), slots)
                    : prime.pass.inverse_twiddle(x.block(0), x.block(1), slots);
            for (u64 k = 0; k < b; ++k) {
                // The expected values come from the saved input, as the pass has overwritten both
                // blocks. a - c can be negative, which mod folds back into range.
                const i64 a = residue_of(input[k], p), c = residue_of(input[t.block_doubles() + k], p);
                const i64 ta = powmod(tau, k, p), sb = powmod(sigma, k, p);
                const i64 first = forward ? mulmod(mod(a + c, p), ta, p) : mod(mulmod(a, ta, p) + mulmod(c, sb, p), p);
                const i64 second = forward ? mulmod(mod(a - c, p), sb, p) : mod(mulmod(a, ta, p) - mulmod(c, sb, p), p);
                ASSERT_EQ(x.residue(0, k, p), first) << len << " " << forward << " " << k;
                ASSERT_EQ(x.residue(1, k, p), second) << len << " " << forward << " " << k;
            }
            // Both directions must leave the slots ready for the next block: for len 3, b = 48, so
            // entry 0 has to be root^48.
            for (int k = 0; k < 2; ++k)
                for (int e = 0; e < 8; ++e)
                    ASSERT_EQ(residue_of(slots[k].twiddles[e / 2][e % 2], p), powmod(roots[k], b + e, p)) << "slot " << k;
        }
    }
}

}  // namespace
