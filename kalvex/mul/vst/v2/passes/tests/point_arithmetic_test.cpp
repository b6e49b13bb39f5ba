// The point arithmetic of this build against exact integer arithmetic: the
// product is congruent and within its bound, the reduction is balanced, and
// the 48-bit packed form round-trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "kalvex/mul/vst/v2/passes/arithmetic.h"
#include "kalvex/mul/vst/v2/passes/tests/test_level.h"

namespace {

using namespace vstv2_test;
using O = km_VSTv2::simd::Narrow;
using A = km_VSTv2::simd::Arith<O>;

struct Fixture {
    TestPass prime{primes_for(1, 1)[0], 1, 0, 0};
    A arith{prime.pass};
    i64 p() const { return prime.p; }

    // Lane 0 of the product of two integer-unit values.
    double mul(i64 x, i64 w) const {
        const O::V product = arith.mul(O::set1(to_point(x)), O::set1(to_point(w)));
        double out[2];
        O::store(out, product);
        EXPECT_EQ(std::memcmp(&out[0], &out[1], 8), 0) << "lanes differ";
        return out[0];
    }
    double reduce(i64 x) const {
        double out[2];
        O::store(out, arith.reduce(O::set1(to_point(x))));
        return out[0];
    }
};

TEST(Vstv2PointArithmetic, ProductIsCongruentAndPartlyReduced) {
    Fixture f;
    const i64 p = f.p();
    std::mt19937_64 random(1);
    // Operand ranges of the passes: sums of up to eight partly reduced
    // values times table entries, and the extremes Part of the contract.
    struct Case {
        const char* name;
        i64 x_limit;
        i64 w_limit;
    } cases[] = {{"balanced", p / 2, p / 2}, {"sums of eight", static_cast<i64>(5.6 * p), static_cast<i64>(0.7 * p)},
                 {"x up to 2^50", i64{1} << 50, p - 1}};
    for (const Case& c : cases) {
        std::uniform_int_distribution<i64> xs(-c.x_limit, c.x_limit), ws(-c.w_limit, c.w_limit);
        for (int n = 0; n < 20000; ++n) {
            const i64 x = xs(random), w = ws(random);
            const i64 y = integer_of(f.mul(x, w));
            ASSERT_EQ(mod(y, p), mulmod(mod(x, p), mod(w, p), p)) << c.name << " x=" << x << " w=" << w;
            const double bound = p / 2.0 + 3.0 * std::ldexp(std::fabs(static_cast<double>(x) * w), -53) + 1;
            ASSERT_LE(std::fabs(static_cast<double>(y)), bound) << c.name;
        }
    }
}

TEST(Vstv2PointArithmetic, ProductEdgeCases) {
    Fixture f;
    const i64 p = f.p();
    // One times w is a reduced representative of w.
    for (i64 w : {i64{0}, i64{1}, -i64{1}, p / 2, -(p / 2), p - 1, (p + 1) / 2}) {
        const i64 y = integer_of(f.mul(1, w));
        EXPECT_EQ(mod(y, p), mod(w, p)) << w;
        EXPECT_LE(std::llabs(y), p / 2 + 1) << w;
    }
    // Zero in either operand gives zero.
    EXPECT_EQ(f.mul(0, p / 3), 0.0);
    EXPECT_EQ(f.mul(p / 3, 0), 0.0);
    // x = 2^50 and w = p - 1 is still exact, within its bound.
    const i64 x = i64{1} << 50;
    const i64 y = integer_of(f.mul(x, p - 1));
    EXPECT_EQ(mod(y, p), mulmod(mod(x, p), p - 1, p));
    EXPECT_LE(std::fabs(static_cast<double>(y)), p / 2.0 + 3.0 * std::ldexp(static_cast<double>(x) * (p - 1), -53));
}

TEST(Vstv2PointArithmetic, ReduceIsBalanced) {
    Fixture f;
    const i64 p = f.p();
    std::mt19937_64 random(2);
    std::uniform_int_distribution<i64> xs(-(i64{1} << 51), i64{1} << 51);
    for (int n = 0; n < 20000; ++n) {
        const i64 x = xs(random);
        const i64 y = integer_of(f.reduce(x));
        ASSERT_EQ(mod(y, p), mod(x, p));
        ASSERT_LE(std::llabs(y), (p + 1) / 2);
    }
    // The tie (p + 1)/2 may come out either way.
    const i64 tie = integer_of(f.reduce((p + 1) / 2));
    EXPECT_TRUE(tie == (p + 1) / 2 || tie == -(p - 1) / 2) << tie;
}

TEST(Vstv2PointArithmetic, PackedFields) {
    Fixture f;
    const i64 p = f.p();
    km_VSTv2::Pass& pass = f.prime.pass;
    alignas(16) double block[32];
    alignas(16) unsigned char packed[192];
    auto field = [&](int k) {
        uint64_t v = 0;
        std::memcpy(&v, packed + 6 * k, 6);
        return v;
    };
    // Zero packs to 2^47; points 1 .. 8 to 2^47 + 1 .. 2^47 + 8.
    for (int k = 0; k < 32; ++k) block[k] = k < 8 ? to_point(k + 1) : 0.0;
    pass.round_to_words48(block, reinterpret_cast<double*>(packed));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(field(k), (uint64_t{1} << 47) + k + 1);
    EXPECT_EQ(field(8), uint64_t{1} << 47);
    // Fields 0 and all ones unpack to -2^22 and 2^22 - 2^-25.
    std::memset(packed, 0, sizeof packed);
    std::memset(packed + 6, 0xff, 6);
    pass.load_words48(block, reinterpret_cast<const double*>(packed));
    EXPECT_EQ(block[0], -4194304.0);
    EXPECT_EQ(block[1], 4194304.0 - point_unit);
    // Unreduced values pack as their balanced residues and come back exactly.
    std::mt19937_64 random(3);
    std::uniform_int_distribution<i64> xs(-7 * p, 7 * p);
    i64 values[32];
    for (int k = 0; k < 32; ++k) block[k] = to_point(values[k] = xs(random));
    block[0] = to_point(values[0] = p);
    pass.round_to_words48(block, reinterpret_cast<double*>(packed));
    EXPECT_EQ(integer_of(block[0]), p) << "the block is left unchanged";
    alignas(16) double back[32];
    pass.load_words48(back, reinterpret_cast<const double*>(packed));
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(mod(integer_of(back[k]), p), mod(values[k], p)) << k;
        EXPECT_LE(std::llabs(integer_of(back[k])), (p + 1) / 2) << k;
    }
    EXPECT_EQ(integer_of(back[0]), 0);
}

}  // namespace
