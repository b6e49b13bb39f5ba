// Products of the 128-bit build through its parameter objects, as the front
// end and the hybrid transform call them, against GMP: sampled rows of every
// radix family up to the largest of each (all-ones operands, the largest
// convolution values), and residues of the fused operations on sampled exact
// rows. The AVX2 build's products meet the same oracle, so the two agree.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/shared_table.h"
#include "kalvex/mul/fftv3/xop/tests/aligned_buffer.h"

namespace {

using words = std::vector<km_u32>;
using xop_test::aligned_buffer;
using fftv3_test::shared_tables;

// a * b, as a.size() + b.size() words, or modulo 2^(32 n) + 1 as n words and
// the top word when n is given.
words gmp_multiply(const words& a, const words& b, std::size_t n = 0) {
    mpz_t x, y, m;
    mpz_inits(x, y, m, nullptr);
    mpz_import(x, a.size(), -1, sizeof(km_u32), 0, 0, a.data());
    mpz_import(y, b.size(), -1, sizeof(km_u32), 0, 0, b.data());
    mpz_mul(x, x, y);
    std::size_t size = a.size() + b.size();
    if (n != 0) {
        mpz_setbit(m, 32 * n);
        mpz_add_ui(m, m, 1);
        mpz_mod(x, x, m);
        size = n + 1;
    }
    words result(size + 1, 0);
    std::size_t written = 0;
    mpz_export(result.data(), &written, -1, sizeof(km_u32), 0, 0, x);
    mpz_clears(x, y, m, nullptr);
    result.resize(size);
    return result;
}

TEST(XopProducts, SampledRowsOfEveryFamilyWithAllOnes) {
    struct sampled_row {
        int row;
        int family;
    };
    // The smallest, a middle and the largest row of each family.
    const sampled_row rows[] = {{0, 1}, {30, 1}, {97, 1}, {4, 3}, {56, 3}, {95, 3}, {9, 5}, {54, 5}, {93, 5}};
    for (const sampled_row& r : rows) {
        km_FFTv3::ctp_t shape{};
        km_FFTv3::ctp_t::from_row(shape, r.row);
        ASSERT_EQ(shape.family, r.family) << "row " << r.row;
        const auto p = km_FFTv3::btp_t::from_ctp(shape, &shared_tables());
        const words ones(static_cast<std::size_t>(shape.length) / 64, ~km_u32{0});
        words almost = ones;
        almost[0] = 0xFFFF0000u;

        aligned_buffer work(2 * p.transform_bytes + p.scratch_bytes);
        words square(2 * ones.size());
        p.sqr_c32(square.data(), ones.data(), ones.size(), work.get());
        EXPECT_EQ(square, gmp_multiply(ones, ones)) << "square, row " << r.row;

        words product(2 * ones.size());
        p.mul_c32(product.data(), ones.data(), ones.size(), almost.data(), almost.size(), work.get());
        EXPECT_EQ(product, gmp_multiply(ones, almost)) << "product, row " << r.row;
    }
}

TEST(XopProducts, FusedResiduesOnSampledExactRows) {
    std::mt19937_64 random(17);
    for (int row = 0; row < km_FFTv3::exact_rows; row += 13) {
        const km_u64 bits = km_FFTv3::exact_table[row].length;
        auto p = km_FFTv3::btp_t::init_exact(bits);
        p.tables = &shared_tables();
        const std::size_t n = bits / 32;
        words a(n), b(n);
        for (auto& x : a) x = static_cast<km_u32>(random());
        for (auto& x : b) x = static_cast<km_u32>(random());
        aligned_buffer work(20 * static_cast<std::size_t>(p.shape.points));

        words x = a;
        x.push_back(p.sqr_c32_fused(x.data(), n, work.get()));
        EXPECT_EQ(x, gmp_multiply(a, a, n)) << "square, exact row " << row;

        words y = a;
        y.push_back(p.mul_c32_fused(y.data(), b.data(), n, work.get()));
        EXPECT_EQ(y, gmp_multiply(a, b, n)) << "product, exact row " << row;
    }
}

}  // namespace
