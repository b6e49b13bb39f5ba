// The exact modular product on scaled doubles against 128-bit integer
// arithmetic, on random residues and on the values built to break it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include <random>

#include "kalvex/mul/vst/v2/residue.h"

namespace {

using km_VSTv2::ModulusConstants;

ModulusConstants constants_of(std::int64_t p) {
    const double pd = static_cast<double>(p);
    return {pd * km_VSTv2::residue_one, static_cast<double>(p - 1) * km_VSTv2::residue_one,
            (-1.0 / pd) * km_VSTv2::fraction_scale};
}

double scaled(std::int64_t x) { return static_cast<double>(x) * km_VSTv2::residue_one; }

// Integer value of a scaled residue; exact for |x| < 2^48.
std::int64_t residue_integer_of(double x) { return static_cast<std::int64_t>(x * km_VSTv2::fraction_scale); }

std::int64_t reference_mod(__int128 v, std::int64_t p) {
    __int128 r = v % p;
    if (r < 0) r += p;
    return static_cast<std::int64_t>(r);
}

// The product is exact when it is congruent and lies in the balanced range,
// beyond it only by the rounding of the quotient estimate (whose error, some
// 2^-7 of a unit for balanced operands, moves the cut by that much of p).
void expect_residue(double got, __int128 value, std::int64_t p, std::int64_t slack, const char* what) {
    const std::int64_t r = residue_integer_of(got);
    EXPECT_EQ(got, scaled(r)) << what;  // an exact multiple of 2^-25
    EXPECT_EQ(reference_mod(r, p), reference_mod(value, p)) << what;
    EXPECT_LE(r, p / 2 + slack) << what;
    EXPECT_GE(r, -(p / 2) - slack) << what;
}

std::int64_t slack_of(std::int64_t p) { return p / 16; }

const std::int64_t primes[] = {
    (std::int64_t{15} << 44) + 1, (std::int64_t{29} << 43) + 1, (std::int64_t{11} << 43) + 1,
    (std::int64_t{9} << 43) + 1,
};

TEST(Vstv2Residue, ProductSquareAndPowerAgainstIntegers) {
    std::mt19937_64 random(29);
    for (const std::int64_t p : primes) {
        const ModulusConstants m = constants_of(p);
        const std::int64_t half = (p - 1) / 2;
        // Edge operands: the balanced ends, one, zero, and unreduced values up
        // to the bound |A| < 2^48 that the product allows.
        const std::int64_t bound = (std::int64_t{1} << 48) - 1;
        std::vector<std::int64_t> values = {0, 1, -1, 2, half, -half, half - 1, p, p + 1, -p, bound, -bound};
        for (int i = 0; i < 2000; ++i) {
            values.push_back(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(p)) - half);
        }
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            const std::int64_t a = values[i];
            const std::int64_t b = values[values.size() - 1 - i];
            expect_residue(km_VSTv2::mulmod(m, scaled(a), scaled(b)), static_cast<__int128>(a) * b, p, slack_of(p),
                           "mulmod");
            expect_residue(km_VSTv2::sqrmod(m, scaled(a)), static_cast<__int128>(a) * a, p, slack_of(p),
                           "sqrmod");
        }
        for (const std::uint64_t e : {std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{1000003}, std::uint64_t(p - 2)}) {
            const std::int64_t x = values[20];
            __int128 expected = 1, base = reference_mod(x, p);
            for (std::uint64_t k = e; k != 0; k >>= 1) {
                if (k & 1) expected = expected * base % p;
                base = base * base % p;
            }
            expect_residue(km_VSTv2::powmod(m, e, scaled(x)), expected, p, slack_of(p), "powmod");
        }
    }
}

TEST(Vstv2Residue, EdgeCases) {
    const std::int64_t p = primes[0];
    const ModulusConstants m = constants_of(p);
    const double one = km_VSTv2::residue_one;
    EXPECT_EQ(km_VSTv2::mulmod(m, one, one), one);
    EXPECT_EQ(km_VSTv2::mulmod(m, -one, -one), one);
    EXPECT_EQ(km_VSTv2::powmod(m, 0, scaled(12345)), one);
    EXPECT_EQ(km_VSTv2::powmod(m, 1, scaled(12345)), scaled(12345));
    // ((p - 1)/2)^2 is the balanced representative of 1/4.
    const std::int64_t half = (p - 1) / 2;
    const std::int64_t quarter = residue_integer_of(km_VSTv2::sqrmod(m, scaled(half)));
    EXPECT_EQ(reference_mod(static_cast<__int128>(quarter) * 4, p), 1);
    EXPECT_LE(quarter, half);
    EXPECT_GE(quarter, -half);
}

}  // namespace
