// The block kernels of every length factor against a direct cyclic
// convolution modulo the prime: forward, then square or multiply, gives b
// times the convolution of length b.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/passes/tests/test_level.h"

namespace {

using namespace vstv2_test;

struct Block {
    std::vector<double> storage;
    explicit Block(u64 b) : storage(b + 2, 0.0) {}
    double* data() { return storage.data(); }
};

class Vstv2KernelTriples : public ::testing::TestWithParam<int> {};

TEST_P(Vstv2KernelTriples, SquareAndMultiplyGiveBTimesTheCyclicConvolution) {
    const int len = GetParam();
    // The largest prime of the factor: the tightest operand ranges.
    TestPass prime(primes_for(len, 1)[0], len, 5, 0);
    const km_VSTv2::Pass& pass = prime.pass;
    const i64 p = prime.p;
    const u64 b = static_cast<u64>(pass.b);
    std::mt19937_64 random(10 + len);
    for (int round = 0; round < 3; ++round) {
        Block x(b), y(b), square(b);
        fill_random(x.data(), b, p, random);
        fill_random(y.data(), b, p, random);
        if (round == 2)  // every point at +p/2 or -p/2
            for (u64 i = 0; i < b; ++i) x.data()[i] = to_point((i % 3 == 0 ? -1 : 1) * (p / 2));
        std::vector<i64> xs(b), ys(b);
        for (u64 i = 0; i < b; ++i) xs[i] = residue_of(x.data()[i], p), ys[i] = residue_of(y.data()[i], p);
        pass.forward_kernel(pass, x.data());
        pass.forward_kernel(pass, y.data());
        square.storage = x.storage;
        const std::vector<double> y_transformed = y.storage;
        pass.multiply_kernel(pass, x.data(), y.data());
        pass.square_kernel(pass, square.data());
        EXPECT_EQ(y.storage, y_transformed) << "the other block is only read";
        const std::vector<i64> product = cyclic_convolution(xs, ys, p), squared = cyclic_convolution(xs, xs, p);
        for (u64 i = 0; i < b; ++i) {
            ASSERT_EQ(residue_of(x.data()[i], p), mulmod(product[i], static_cast<i64>(b), p)) << "point " << i;
            ASSERT_EQ(residue_of(square.data()[i], p), mulmod(squared[i], static_cast<i64>(b), p)) << "point " << i;
        }
        EXPECT_EQ(x.storage[b], 0.0) << "the spare vector is not touched";
    }
}

TEST_P(Vstv2KernelTriples, EdgeCases) {
    const int len = GetParam();
    TestPass prime(primes_for(len, 1)[0], len, 5, 0);
    const km_VSTv2::Pass& pass = prime.pass;
    const i64 p = prime.p;
    const u64 b = static_cast<u64>(pass.b);
    // One at point 0: exactly one everywhere; a residue v in [0.6p, p):
    // exactly v - p everywhere (the products with one are not skipped).
    for (i64 v : {i64{1}, static_cast<i64>(0.6 * p), p - 1}) {
        Block x(b);
        x.data()[0] = to_point(v);
        pass.forward_kernel(pass, x.data());
        const i64 expected = v == 1 ? 1 : v - p;
        for (u64 i = 0; i < b; ++i) ASSERT_EQ(x.data()[i], to_point(expected)) << "v " << v << " point " << i;
    }
    // Zeros stay positive zeros through all three kernels.
    Block zero(b), other(b);
    pass.forward_kernel(pass, zero.data());
    pass.square_kernel(pass, zero.data());
    pass.multiply_kernel(pass, zero.data(), other.data());
    for (u64 i = 0; i < b; ++i) ASSERT_TRUE(zero.data()[i] == 0.0 && !std::signbit(zero.data()[i])) << i;
    // e_n squared: b at point 2n mod b.
    for (u64 n : {u64{1}, b / 2 + 3}) {
        Block x(b);
        x.data()[n] = point_unit;
        pass.forward_kernel(pass, x.data());
        pass.square_kernel(pass, x.data());
        for (u64 i = 0; i < b; ++i)
            ASSERT_EQ(residue_of(x.data()[i], p), i == (2 * n) % b ? static_cast<i64>(b) : 0) << n << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Vstv2KernelTriples, ::testing::Values(1, 3, 5, 7),
                         [](const auto& info) { return test_name("len%d", info.param); });

}  // namespace
