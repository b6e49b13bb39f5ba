// The inverse drivers, leaves and radix-3/5 routines against a direct DFT with
// the negative exponent: the input lies in the order the forward transform
// leaves (bit-reversed, in residue classes for families 3 and 5), the output
// in natural order, unscaled; the square and multiply modes transform the
// pointwise square or product.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "kalvex/mul/fftv3/radix_primitives.h"
#include "kalvex/mul/fftv3/tests/dft_reference.h"

namespace {

using fftv3_test::cld;
using fftv3_test::point_buffer;

// Runs each inverse routine on random points and compares the result with a directly summed
// transform, then checks that forward followed by inverse gives the input times its length. A
// table row names a family, a level and a mode; run turns it into one routine call that overwrites
// its first operand, while element_at tells which element sits at which input position, so the
// direct sum can read the same data in natural order. Both tests take their twiddles from the
// shared small table and keep the untouched input in x for the reference.
enum class mode { plain, square, multiply };

struct inverse_case {
    const char* name;
    int family;
    uint32_t level;  // d for family 1, a for families 3 and 5
    mode how;
};

// Element held at each position: rev_a(q) in family 1; f rev_a(q) + r_t
// modulo L in part t of families 3 and 5.
std::size_t element_at(int family, uint32_t a, std::size_t position) {
    // Position 17 with family 3 and a = 3: M is 8, so part 2, offset 1 reversed to q = 4, residue
    // -1, and the element is 3 * 4 - 1 = 11.
    const std::size_t M = std::size_t{1} << a;
    const std::size_t q = fftv3_test::reverse_bits(position % M, a);
    if (family == 1) return q;
    static constexpr long residue3[3] = {0, 1, -1};
    static constexpr long residue5[5] = {0, 1, 2, -2, -1};
    const long L = family * static_cast<long>(M);
    const long r = family == 3 ? residue3[position / M] : residue5[position / M];
    // C++ % keeps the sign of the dividend, so L is added before the second %: with family 3 and a
    // = 3, position 16 gives -1, which becomes 23.
    return static_cast<std::size_t>(((family * static_cast<long>(q) + r) % L + L) % L);
}

void run(const inverse_case& c, double* T, const double* T2) {
    const km_FFTv3::table_t& t = fftv3_test::small_table();
    const uint32_t a = c.level;
    // The modes count 0 to 2, so multiplying the family by 3 leaves each pair its own key: 3 to 5,
    // 9 to 11 and 15 to 17. Reordering the enum changes these keys.
    switch (c.family * 3 + static_cast<int>(c.how)) {
        case 3: return km_FFTv3::inverse_cyclic(t.pow2, T, a);
        case 4: return km_FFTv3::inverse_cyclic_sqr(t.pow2, T, a);
        case 5: return km_FFTv3::inverse_cyclic_mul(t.pow2, T, T2, a);
        case 9: return km_FFTv3::inverse_radix3(t.pow2, t.radix3, T, a);
        case 10: return km_FFTv3::inverse_radix3_sqr(t.pow2, t.radix3, T, a);
        case 11: return km_FFTv3::inverse_radix3_mul(t.pow2, t.radix3, T, T2, a);
        case 15: return km_FFTv3::inverse_radix5(t.pow2, t.radix5, T, a);
        case 16: return km_FFTv3::inverse_radix5_sqr(t.pow2, t.radix5, T, a);
        case 17: return km_FFTv3::inverse_radix5_mul(t.pow2, t.radix5, T, T2, a);
        default: FAIL() << "no routine";
    }
}

TEST(Fftv3InverseTransform, NaturalOrderDftOfThePointwiseResult) {
    // Levels 3 and 4: the leaves alone; 5 and 6: one combining step.
    const inverse_case cases[] = {
        {"cyclic 3", 1, 3, mode::plain},         {"cyclic 4", 1, 4, mode::plain},
        {"cyclic 5", 1, 5, mode::plain},         {"cyclic 6", 1, 6, mode::plain},
        {"cyclic 8", 1, 8, mode::plain},         {"cyclic sqr 3", 1, 3, mode::square},
        {"cyclic sqr 7", 1, 7, mode::square},    {"cyclic mul 4", 1, 4, mode::multiply},
        {"cyclic mul 6", 1, 6, mode::multiply},  {"radix3 3", 3, 3, mode::plain},
        {"radix3 sqr 4", 3, 4, mode::square},    {"radix3 mul 5", 3, 5, mode::multiply},
        {"radix5 3", 5, 3, mode::plain},         {"radix5 sqr 5", 5, 5, mode::square},
        {"radix5 mul 4", 5, 4, mode::multiply},
    };
    std::mt19937_64 random(31);
    for (const inverse_case& c : cases) {
        const std::size_t L = static_cast<std::size_t>(c.family) << c.level;
        point_buffer x(L);
        point_buffer y(L);
        x.randomise(random);
        y.randomise(random);
        const point_buffer y_before = y;
        point_buffer out = x;
        run(c, out.data(), y.data());
        // The pointwise value of element n, in long double.
        std::vector<std::size_t> position_of(L);
        // Inverts element_at, which must hit each n once; otherwise an entry would keep its
        // initial 0 and the sum would read the wrong point.
        for (std::size_t p = 0; p < L; ++p) position_of[element_at(c.family, c.level, p)] = p;
        const long double error = fftv3_test::max_error(out, [&](std::size_t k, int lane) {
            cld sum = 0;
            for (std::size_t n = 0; n < L; ++n) {
                const cld a = x.get(position_of[n], lane);
                const cld b = y.get(position_of[n], lane);
                const cld value = c.how == mode::plain ? a : c.how == mode::square ? a * a : a * b;
                // The product n * k is reduced modulo L as an integer, which keeps the angle
                // within one turn and loses no precision: L = 24, n = 5, k = 7 gives -11/24.
                sum += value * fftv3_test::unit_root(-static_cast<long double>(n * k % L) / static_cast<long double>(L));
            }
            return sum;
        });
        EXPECT_LT(error, 1e-14L * static_cast<long double>(L)) << c.name;
        if (c.how == mode::multiply) {
            for (std::size_t p = 0; p < L; ++p) ASSERT_EQ(y.get(p, 0), y_before.get(p, 0)) << c.name;
        }
    }
}

TEST(Fftv3InverseTransform, UndoesTheForwardTransformTimesTheLength) {
    const km_FFTv3::table_t& t = fftv3_test::small_table();
    struct round_trip {
        const char* name;
        int family;
        uint32_t a;
    };
    const round_trip cases[] = {{"2^4", 1, 4}, {"2^5", 1, 5}, {"3 2^4", 3, 4},
                                {"3 2^5", 3, 5}, {"5 2^4", 5, 4}, {"5 2^5", 5, 5}};
    std::mt19937_64 random(32);
    for (const round_trip& c : cases) {
        const std::size_t L = static_cast<std::size_t>(c.family) << c.a;
        point_buffer x(L);
        x.randomise(random);
        point_buffer out = x;
        // The order the forward transform leaves is the one the inverse reads, so no reordering
        // goes between them, but both need the same family and exponent.
        km_FFTv3::forward_transform(t, c.family, out.data(), static_cast<int32_t>(c.a));
        km_FFTv3::inverse_transform(t, c.family, out.data(), static_cast<int32_t>(c.a));
        const long double error = fftv3_test::max_error(
            out, [&](std::size_t p, int lane) { return static_cast<long double>(L) * x.get(p, lane); });
        EXPECT_LT(error, 1e-14L * static_cast<long double>(L)) << c.name;
    }
}

}  // namespace
