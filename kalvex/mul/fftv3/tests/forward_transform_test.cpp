// The forward drivers and leaves against direct evaluation: a sub-transform
// of n vector points with twist index u leaves at position q the lane
// polynomial sum x_b X^b at X = exp(2 pi i rev(u n + q)); the radix-3 and
// radix-5 steps at X = exp(2 pi i (e_t + f s') / (f 2^a)).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "kalvex/mul/fftv3/radix_primitives.h"
#include "kalvex/mul/fftv3/tests/dft_reference.h"

namespace {

using fftv3_test::cld;
using fftv3_test::point_buffer;

// Horner's rule from the highest coefficient down: each pass multiplies the sum so far by X and
// adds x_b, so x_0 comes in last and unscaled. The test in b-- > 0 comes before the decrement,
// which lets an unsigned index reach 0 and stop there.
cld evaluate(const point_buffer& x, int lane, cld X) {
    cld sum = 0;
    for (std::size_t b = x.points(); b-- > 0;) sum = sum * X + x.get(b, lane);
    return sum;
}

// Error bound: the values reach about n, the rounding grows with log n.
long double bound(std::size_t n) { return 1e-14L * static_cast<long double>(n); }

// One row of the driver table. The buffer holds 2^level points, and u also selects the expected
// roots, so it has to agree with the driver that run calls.
struct twisted_case {
    const char* name;
    uint32_t level;
    km_u64 u;  // twist index
    std::function<void(const double*, double*, uint32_t, km_u64 j)> run;
};

// The cyclic and negacyclic wrappers drop j so that all four drivers fit one signature. Their rows
// must therefore carry u = 0 and u = 1, since u then acts only on the expected values.
void cyclic(const double* root, double* d, uint32_t level, km_u64) { km_FFTv3::forward_cyclic(root, d, level); }
void negacyclic(const double* root, double* d, uint32_t level, km_u64) {
    km_FFTv3::forward_negacyclic(root, d, level);
}
void twisted_even(const double* root, double* d, uint32_t level, km_u64 j) {
    km_FFTv3::forward_twisted_even(root, d, level, j);
}
void twisted_odd(const double* root, double* d, uint32_t level, km_u64 j) {
    km_FFTv3::forward_twisted_odd(root, d, level, j);
}

TEST(Fftv3ForwardTransform, DriversAndLeavesGiveTheValuesAtTheirRoots) {
    // Levels 3 and 4 are the leaves alone; 5 and 6 one radix-4 step on
    // leaves; 7 and 8 two steps.
    const twisted_case cases[] = {
        {"cyclic 3", 3, 0, cyclic},          {"cyclic 4", 4, 0, cyclic},
        {"cyclic 5", 5, 0, cyclic},          {"cyclic 6", 6, 0, cyclic},
        {"cyclic 8", 8, 0, cyclic},          {"negacyclic 3", 3, 1, negacyclic},
        {"negacyclic 4", 4, 1, negacyclic},  {"negacyclic 7", 7, 1, negacyclic},
        {"even 3 u=2", 3, 2, twisted_even},  {"even 4 u=6", 4, 6, twisted_even},
        {"even 5 u=4", 5, 4, twisted_even},  {"even 6 u=10", 6, 10, twisted_even},
        {"odd 3 u=3", 3, 3, twisted_odd},    {"odd 4 u=7", 4, 7, twisted_odd},
        {"odd 5 u=5", 5, 5, twisted_odd},    {"odd 7 u=11", 7, 11, twisted_odd},
    };
    const double* root = fftv3_test::small_table().root;
    std::mt19937_64 random(21);
    for (const twisted_case& c : cases) {
        const std::size_t n = std::size_t{1} << c.level;
        point_buffer x(n);
        x.randomise(random);
        point_buffer out = x;
        // The drivers take the twist as j = u n / 4, not as u: level 5 with u = 4 passes 4 << 3 =
        // 32. The shift needs a level of at least 2. The transform overwrites out, while x keeps
        // the input for the direct evaluation.
        c.run(root, out.data(), c.level, c.u << (c.level - 2));
        const long double error = fftv3_test::max_error(out, [&](std::size_t q, int lane) {
            // Since q < n, the bits of q give the leading part of the fraction and u adds rev(u) /
            // n. Hence X^n = exp(2 pi i rev(u)) at every q: 1 for u = 0, -1 for u = 1, i for u = 2
            // and -i for u = 3.
            return evaluate(x, lane, fftv3_test::unit_root(fftv3_test::reversed_fraction(c.u * n + q)));
        });
        EXPECT_LT(error, bound(n)) << c.name;
    }
}

TEST(Fftv3ForwardTransform, LevelThreeCyclicOfTheSecondElement) {
    // 1 at element 1: position q holds the root itself.
    const long double h = std::sqrt(0.5L);
    // The roots stand in bit-reversed order: q = 3 has rev = 3/4, which is -i, and q = 6 has rev =
    // 3/8, which is (-h, h).
    const cld expected[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {h, h}, {-h, -h}, {-h, h}, {h, -h}};
    point_buffer x(8);
    for (int lane = 0; lane < km_FFTv3::lanes; ++lane) x.set(1, lane, 1);
    km_FFTv3::forward_cyclic(fftv3_test::small_table().root, x.data(), 3);
    for (std::size_t q = 0; q < 8; ++q) {
        for (int lane = 0; lane < km_FFTv3::lanes; ++lane) EXPECT_LT(std::abs(x.get(q, lane) - expected[q]), 1e-15L) << q;
    }
}

// The transform has family * 2^a points. The test runs the radix-5 step for any family other than
// 3.
struct radix_case {
    const char* name;
    int family;
    uint32_t a;
};

TEST(Fftv3ForwardTransform, Radix3And5StepsGiveTheValuesOfTheirResidueClasses) {
    const radix_case cases[] = {{"radix3 a=3", 3, 3}, {"radix3 a=4", 3, 4}, {"radix3 a=7", 3, 7},
                                {"radix5 a=3", 5, 3}, {"radix5 a=4", 5, 4}, {"radix5 a=6", 5, 6}};
    const km_FFTv3::table_t& table = fftv3_test::small_table();
    std::mt19937_64 random(22);
    for (const radix_case& c : cases) {
        const std::size_t M = std::size_t{1} << c.a;
        const auto f = static_cast<std::size_t>(c.family);
        const std::size_t n = f * M;
        point_buffer x(n);
        x.randomise(random);
        point_buffer out = x;
        if (c.family == 3) {
            km_FFTv3::forward_radix3(table.root, table.radix3, out.data(), c.a);
        } else {
            km_FFTv3::forward_radix5(table.root, table.radix5, out.data(), c.a);
        }
        // Residue e_t of each block of M outputs, in the order the step leaves the blocks; -1
        // stands for f - 1.
        static constexpr int three[3] = {0, 1, -1};
        static constexpr int five[5] = {0, 1, 2, -2, -1};
        // Block t holds the roots with X^M = exp(2 pi i e_t / f), bit-reversed within the block.
        // For radix 3 with a = 3, position 9 gives t = 1, s = 4 and the exponent (1 + 3 * 4) / 24
        // = 13/24.
        const long double error = fftv3_test::max_error(out, [&](std::size_t position, int lane) {
            const std::size_t t = position / M;
            // Converted before the sum below, because adding a negative e to an unsigned integer
            // would wrap.
            const auto s = static_cast<long double>(fftv3_test::reverse_bits(position % M, c.a));
            const int e = c.family == 3 ? three[t] : five[t];
            return evaluate(x, lane, fftv3_test::unit_root((e + c.family * s) / static_cast<long double>(n)));
        });
        EXPECT_LT(error, bound(n)) << c.name;
    }
}

// An input with only x_0 set is a constant polynomial, so its value is 1 at whichever root a
// position stands for, and the output order does not matter here. The other lanes start at zero
// and must stay there, which shows that no step mixes lanes.
TEST(Fftv3ForwardTransform, UnitImpulseGivesAllOnesAndStaysInItsLane) {
    const km_FFTv3::table_t& table = fftv3_test::small_table();
    struct impulse_case {
        const char* name;
        std::size_t points;
        std::function<void(double*)> run;
    };
    // The point counts must match the sizes the calls imply: 2^7 = 128, 3 * 2^4 = 48 and 5 * 2^5 =
    // 160.
    const impulse_case cases[] = {
        {"cyclic 7", 128, [&](double* d) { km_FFTv3::forward_cyclic(table.root, d, 7); }},
        {"radix3 4", 48, [&](double* d) { km_FFTv3::forward_radix3(table.root, table.radix3, d, 4); }},
        {"radix5 5", 160, [&](double* d) { km_FFTv3::forward_radix5(table.root, table.radix5, d, 5); }},
    };
    for (const impulse_case& c : cases) {
        point_buffer x(c.points);
        x.set(0, 1, 1);  // lane 1 only
        c.run(x.data());
        for (std::size_t q = 0; q < c.points; ++q) {
            for (int lane = 0; lane < km_FFTv3::lanes; ++lane) {
                const cld expected = lane == 1 ? cld(1) : cld(0);
                // ASSERT ends the test at the first wrong value, where EXPECT could report every
                // point and lane.
                ASSERT_LT(std::abs(x.get(q, lane) - expected), 1e-15L) << c.name << " q " << q << " lane " << lane;
            }
        }
    }
}

}  // namespace
