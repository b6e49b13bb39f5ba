// The 128-bit build's top recursion step, run directly through the wrappers:
// staging form -> forward split -> pointwise square or product and inverse ->
// staging form, for every radix family at several depths, against GMP's
// residue modulo 2^(c*b) + 1 (operands of half the capacity give the full
// product; operands of the whole capacity wrap around).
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

// The n words and the top word of a * b modulo 2^(32 n) + 1.
words gmp_residue(const words& a, const words& b, std::size_t n) {
    // The modulus is built from the zero that mpz_inits leaves: bit 32 n is set, then 1 is added.
    // Residues therefore run from 0 to 2^(32 n) inclusive, and that last value is why the result
    // needs a top word beyond its n words.
    mpz_t x, y, m;
    mpz_inits(x, y, m, nullptr);
    mpz_import(x, a.size(), -1, sizeof(km_u32), 0, 0, a.data());
    mpz_import(y, b.size(), -1, sizeof(km_u32), 0, 0, b.data());
    mpz_mul(x, x, y);
    mpz_setbit(m, 32 * n);
    mpz_add_ui(m, m, 1);
    mpz_mod(x, x, m);
    // mpz_export writes only the significant words, and none at all for zero, so the zeros filled
    // in here pad a short residue to its fixed length.
    words result(n + 2, 0);
    std::size_t written = 0;
    mpz_export(result.data(), &written, -1, sizeof(km_u32), 0, 0, x);
    mpz_clears(x, y, m, nullptr);
    result.resize(n + 1);
    return result;
}

// Member pointers let one loop drive all three instantiations. The family must match the wrappers
// beside it, since it sets the point count and picks the boundary they are given.
struct Wrappers {
    int family;
    void (km_FFTv3::table_t::*forward)(const km_FFTv3::boundary_t&, double*, const int32_t*, int) const;
    km_u32 (km_FFTv3::table_t::*square)(const km_FFTv3::boundary_t&, double*, int32_t*, int, int) const;
    km_u32 (km_FFTv3::table_t::*multiply)(const km_FFTv3::boundary_t&, double*, const double*, int32_t*, int, int) const;
};

const Wrappers families[] = {
    {1, &km_FFTv3::table_t::forward_split_r1, &km_FFTv3::table_t::inverse_sqr_r1, &km_FFTv3::table_t::inverse_mul_r1},
    {3, &km_FFTv3::table_t::forward_split_r3, &km_FFTv3::table_t::inverse_sqr_r3, &km_FFTv3::table_t::inverse_mul_r3},
    {5, &km_FFTv3::table_t::forward_split_r5, &km_FFTv3::table_t::inverse_sqr_r5, &km_FFTv3::table_t::inverse_mul_r5},
};

// One operand through the forward wrapper into T.
void forward(const km_FFTv3::table_t& table, const Wrappers& w, int shift, int bits, const words& operand, double* T,
             int32_t* S) {
    const km_u64 count = km_u64{static_cast<unsigned>(w.family)} << shift;
    km_FFTv3::words_to_points(bits, S, count, operand.data(), operand.size());
    (table.*w.forward)(table.boundary(w.family), T, S, shift);
}

words result_words(int bits, km_u64 count, const int32_t* S, km_u32 top) {
    // The division is exact for the sizes tested: 384 points of 16 bits fill 192 words. The extra
    // last word holds the carry word that the inverse wrapper returns apart from the points.
    words out(count * bits / 32 + 1);
    km_FFTv3::points_to_words(bits, S, count, out.data(), count * bits / 32);
    out.back() = top;
    return out;
}

TEST(XopRecursionWrappers, SquaresAndProductsOfEveryFamilyAndDepth) {
    const auto& table = *static_cast<const km_FFTv3::table_t*>(fftv3_test::shared_tables().fft_table);
    std::mt19937_64 random(9);
    constexpr int bits = 16;
    for (const Wrappers& w : families) {
        // The wrappers run their sub-transforms at depth shift - 3, so these depths reach 4 to 9
        // there.
        for (int shift = 7; shift <= 12; ++shift) {
            const km_u64 count = km_u64{static_cast<unsigned>(w.family)} << shift;
            const std::size_t capacity_words = count * bits / 32;
            // With family 1 and shift 7, 128 points hold 64 words, so the operands have 32 and
            // then 64 words.
            for (const std::size_t len : {capacity_words / 2, capacity_words}) {
                words a(len), b(len);
                for (auto& x : a) x = static_cast<km_u32>(random());
                for (auto& x : b) x = static_cast<km_u32>(random());
                // Eight bytes a point for each transform of doubles, four for the staging form,
                // which serves in turn for each operand and for the output.
                aligned_buffer T1(8 * count), T2(8 * count), S(4 * count);

                forward(table, w, shift, bits, a, T1.get<double>(), S.get<int32_t>());
                const km_u32 square_top = (table.*w.square)(table.boundary(w.family), T1.get<double>(),
                                                            S.get<int32_t>(), shift, bits);
                // Equality covers the top word too, so the wrapper must return the fully reduced
                // residue, not merely a congruent one.
                EXPECT_EQ(result_words(bits, count, S.get<int32_t>(), square_top), gmp_residue(a, a, capacity_words))
                    << "family " << w.family << " shift " << shift << " len " << len;

                // The inverse of the square worked in T1 itself, so the transform of a has to be
                // made again before the product.
                forward(table, w, shift, bits, a, T1.get<double>(), S.get<int32_t>());
                forward(table, w, shift, bits, b, T2.get<double>(), S.get<int32_t>());
                const km_u32 product_top = (table.*w.multiply)(table.boundary(w.family), T1.get<double>(),
                                                               T2.get<double>(), S.get<int32_t>(), shift, bits);
                EXPECT_EQ(result_words(bits, count, S.get<int32_t>(), product_top), gmp_residue(a, b, capacity_words))
                    << "family " << w.family << " shift " << shift << " len " << len;
            }
        }
    }
}

}  // namespace
