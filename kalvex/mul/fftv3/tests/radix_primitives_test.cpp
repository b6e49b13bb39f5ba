// The radix primitives against their defining sums, evaluated lane by lane in
// long double on random data (every lane different, so a value that crossed
// lanes would show).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "kalvex/mul/fftv3/radix_primitives.h"
#include "kalvex/mul/fftv3/tests/dft_reference.h"

namespace {

using fftv3_test::cld;
using fftv3_test::point_buffer;
using fftv3_test::unit_root;

// Evaluates the sums that define the radix-4, radix-3 and radix-5 steps in long double and
// compares them with what the primitives leave in the buffer. The tests share one pattern: fill a
// buffer from a fixed seed, copy it, run the primitive in place, then let max_error ask a callback
// for the expected value of a point and lane from the copy. Several tests carry the routine in a
// table row as a function object, so one loop serves several primitives.
constexpr long double tolerance = 1e-13L;
const cld i_unit{0, 1};

// The four points of one lane before a primitive ran.
std::array<cld, 4> lane_of(const point_buffer& b, int lane, std::size_t first = 0) {
    return {b.get(first, lane), b.get(first + 1, lane), b.get(first + 2, lane), b.get(first + 3, lane)};
}

// Horner's rule; with X = i the result is x0 - x2 + i (x1 - x3), the third output of cyclic4.
cld polynomial(const std::array<cld, 4>& x, cld X) { return x[0] + X * (x[1] + X * (x[2] + X * x[3])); }

struct four_point_case {
    const char* name;
    std::function<void(double*)> run;
    // Where the polynomial sum x_j X^j is evaluated, per output.
    std::array<long double, 4> fraction_of_circle;
};

TEST(Fftv3RadixPrimitives, FourPointTransformsEvaluateThePolynomial) {
    const double* root = fftv3_test::small_table().root;
    using fftv3_test::reversed_fraction;
    // Output q of a twisted transform with index j is expected at reversed_fraction(4 * j + q), so
    // j = 22 covers 88 to 91 and j = 37 covers 148 to 151. The even and odd variants take j of the
    // matching parity. The cyclic points satisfy X^4 = 1, the negacyclic ones, odd eighths of the
    // circle, X^4 = -1.
    const four_point_case cases[] = {
        {"cyclic4: 1, -1, i, -i", [](double* x) { km_FFTv3::cyclic4(x); }, {0.0L, 0.5L, 0.25L, 0.75L}},
        {"negacyclic4", [](double* x) { km_FFTv3::negacyclic4(x); }, {1 / 8.0L, 5 / 8.0L, 3 / 8.0L, 7 / 8.0L}},
        {"twisted4_even j=2", [root](double* x) { km_FFTv3::twisted4_even(root, x, 2); },
         {reversed_fraction(8), reversed_fraction(9), reversed_fraction(10), reversed_fraction(11)}},
        {"twisted4_odd j=3", [root](double* x) { km_FFTv3::twisted4_odd(root, x, 3); },
         {reversed_fraction(12), reversed_fraction(13), reversed_fraction(14), reversed_fraction(15)}},
        {"twisted4_even j=22", [root](double* x) { km_FFTv3::twisted4_even(root, x, 22); },
         {reversed_fraction(88), reversed_fraction(89), reversed_fraction(90), reversed_fraction(91)}},
        {"twisted4_odd j=37", [root](double* x) { km_FFTv3::twisted4_odd(root, x, 37); },
         {reversed_fraction(148), reversed_fraction(149), reversed_fraction(150), reversed_fraction(151)}},
    };
    std::mt19937_64 random(7);
    for (const four_point_case& c : cases) {
        point_buffer b(4);
        b.randomise(random);
        const point_buffer before = b;
        c.run(b.data());
        const long double error = fftv3_test::max_error(b, [&](std::size_t q, int lane) {
            return polynomial(lane_of(before, lane), unit_root(c.fraction_of_circle[q]));
        });
        EXPECT_LT(error, tolerance) << c.name;
    }
}

TEST(Fftv3RadixPrimitives, InverseCyclic4AndItsPointwiseForms) {
    std::mt19937_64 random(8);
    point_buffer x(4);
    point_buffer y(4);
    x.randomise(random);
    y.randomise(random);
    // The inputs are values at 1, -1, i and -i in that order, and output k sums them times the
    // point to the power -k: for k = 1 the third input is multiplied by 1 / i = -i.
    auto inverse4 = [](const std::array<cld, 4>& v) {
        return std::array<cld, 4>{v[0] + v[1] + v[2] + v[3], v[0] - v[1] - i_unit * v[2] + i_unit * v[3],
                                  v[0] + v[1] - v[2] - v[3], v[0] - v[1] + i_unit * v[2] - i_unit * v[3]};
    };
    struct mode_case {
        const char* name;
        std::function<void(double*)> run;
        std::function<cld(cld, cld)> pointwise;
    };
    const mode_case modes[] = {
        {"plain", [](double* p) { km_FFTv3::inverse_cyclic4(p); }, [](cld a, cld) { return a; }},
        {"square", [](double* p) { km_FFTv3::inverse_cyclic4_sqr(p); }, [](cld a, cld) { return a * a; }},
        {"multiply", [&y](double* p) { km_FFTv3::inverse_cyclic4_mul(p, y.data()); },
         [](cld a, cld b) { return a * b; }},
    };
    for (const mode_case& m : modes) {
        point_buffer b = x;
        m.run(b.data());
        const long double error = fftv3_test::max_error(b, [&](std::size_t q, int lane) {
            std::array<cld, 4> v = lane_of(x, lane);
            // The pointwise step comes before the transform; the plain mode ignores the value of
            // y.
            for (std::size_t j = 0; j < 4; ++j) v[j] = m.pointwise(v[j], y.get(j, lane));
            return inverse4(v)[q];
        });
        EXPECT_LT(error, tolerance) << m.name;
    }
    // The second operand is only read.
    point_buffer copy = y;
    point_buffer b = x;
    km_FFTv3::inverse_cyclic4_mul(b.data(), y.data());
    EXPECT_EQ(copy.get(3, 1), y.get(3, 1));

    // inverse_cyclic4 after cyclic4 gives four times the input exactly (every
    // step is a sum, a difference or a rotation of small integers).
    point_buffer ints(4);
    for (std::size_t p = 0; p < 4; ++p) {
        // Point 2 in lane 1 holds 6 - 1 = 5 and 1 + 1 - 2 = 0, so 20 and 0 must come back. Values
        // this small are exact in double, hence the equality test without tolerance.
        for (int lane = 0; lane < km_FFTv3::lanes; ++lane) ints.set(p, lane, cld(int(p) * 3 - lane, lane + 1 - int(p)));
    }
    point_buffer round = ints;
    km_FFTv3::cyclic4(round.data());
    km_FFTv3::inverse_cyclic4(round.data());
    for (std::size_t p = 0; p < 4; ++p) {
        for (int lane = 0; lane < km_FFTv3::lanes; ++lane) EXPECT_EQ(round.get(p, lane), 4.0L * ints.get(p, lane));
    }
}

TEST(Fftv3RadixPrimitives, TwistedRadix4PassOverQuarters) {
    std::mt19937_64 random(9);
    for (const uint32_t level : {2u, 3u, 6u}) {
        const std::size_t quarter = std::size_t{1} << (level - 2);
        point_buffer b(4 * quarter);
        b.randomise(random);
        const point_buffer before = b;
        // w1 is the square of w2, as 2 * 0.15 = 0.3; only under this relation are the sums below
        // the cubic at w2, -w2, i w2 and -i w2.
        const cld w1 = unit_root(0.3L);
        const cld w2 = unit_root(0.15L);
        km_FFTv3::radix4_twisted_pass(b.data(), level, {double(w1.real()), double(w1.imag())},
                                      {double(w2.real()), double(w2.imag())});
        const long double error = fftv3_test::max_error(b, [&](std::size_t p, int lane) {
            const std::size_t o = p / quarter;
            const std::size_t at = p % quarter;
            const cld x0 = before.get(at, lane), x1 = before.get(at + quarter, lane);
            const cld x2 = before.get(at + 2 * quarter, lane), x3 = before.get(at + 3 * quarter, lane);
            // Two radix-2 layers: w1 joins points two quarters apart, then w2 joins the results,
            // with an extra factor i for the difference branch because (i w2)^2 = -w1.
            const cld e = x0 + w1 * x2, f = x0 - w1 * x2, g = x1 + w1 * x3, h = x1 - w1 * x3;
            const cld out[4] = {e + w2 * g, e - w2 * g, f + i_unit * w2 * h, f - i_unit * w2 * h};
            return out[o];
        });
        EXPECT_LT(error, tolerance) << "level " << level;
    }
}

TEST(Fftv3RadixPrimitives, InverseRadix4PassCombinesBitReversedQuarters) {
    const double* tw = fftv3_test::small_table().pow2;
    std::mt19937_64 random(10);
    // Quarter rev2[j] holds the part belonging to the elements that are j modulo 4, so elements 1
    // modulo 4 sit in the third quarter.
    constexpr std::size_t rev2[4] = {0, 2, 1, 3};
    for (const uint32_t level : {3u, 4u, 5u, 8u}) {
        const std::size_t Q = std::size_t{1} << (level - 2);
        point_buffer b(4 * Q);
        b.randomise(random);
        const point_buffer before = b;
        km_FFTv3::radix4_inverse_pass(tw, b.data(), level);
        const long double error = fftv3_test::max_error(b, [&](std::size_t position, int lane) {
            const std::size_t m = position / Q;
            const std::size_t p = position % Q;
            cld sum = 0;
            for (std::size_t j = 0; j < 4; ++j) {
                // The output index is k = p + m * Q and part j is turned by -j k / (4 Q): at level
                // 3, Q is 2 and position 5 has m = 2, p = 1, k = 5, so part 3 is turned by -15/8
                // of the circle.
                sum += before.get(rev2[j] * Q + p, lane) *
                       unit_root(-static_cast<long double>(j * (p + m * Q)) / static_cast<long double>(4 * Q));
            }
            return sum;
        });
        EXPECT_LT(error, 4 * tolerance) << "level " << level;

        // The split form with the quarters given apart gives the same bits.
        point_buffer split = before;
        double* q = split.data();
        // Offsets are in doubles: a point takes a real and an imaginary part for each lane.
        const std::size_t step = Q * 2 * km_FFTv3::lanes;
        km_FFTv3::radix4_inverse_pass_split(tw, q, q + step, q + 2 * step, q + 3 * step, level);
        for (std::size_t p = 0; p < b.points(); ++p) ASSERT_EQ(split.get(p, 0), b.get(p, 0)) << p;
    }
}

// The flag forward tells the reference where the twiddle goes: after the sum for a forward pass,
// before it for an inverse one.
struct odd_pass_case {
    const char* name;
    int family;
    bool forward;
    std::function<void(const km_FFTv3::table_t&, double*, uint32_t)> run;
};

// Exponent e_m of the per-position twiddle of part m.
int twist_exponent(int family, int m) {
    // Residues above half the family are written as negative, 2 as -1 in family 3, and 3 and 4 as
    // -2 and -1 in family 5, so the twiddle of these parts is the conjugate of a positive power.
    static constexpr int three[3] = {0, 1, -1};
    static constexpr int five[5] = {0, 1, 2, -2, -1};
    return family == 3 ? three[m] : five[m];
}

TEST(Fftv3RadixPrimitives, Radix3And5PassesAgainstTheirSums) {
    const odd_pass_case cases[] = {
        {"radix3 forward", 3, true, [](const km_FFTv3::table_t& t, double* d, uint32_t M) {
             km_FFTv3::radix3_forward_pass(t.radix3, d, M);
         }},
        {"radix3 inverse", 3, false, [](const km_FFTv3::table_t& t, double* d, uint32_t M) {
             km_FFTv3::radix3_inverse_pass(t.radix3, d, M);
         }},
        {"radix5 forward", 5, true, [](const km_FFTv3::table_t& t, double* d, uint32_t M) {
             km_FFTv3::radix5_forward_pass(t.radix5, d, M);
         }},
        {"radix5 inverse", 5, false, [](const km_FFTv3::table_t& t, double* d, uint32_t M) {
             km_FFTv3::radix5_inverse_pass(t.radix5, d, M);
         }},
    };
    std::mt19937_64 random(11);
    for (const odd_pass_case& c : cases) {
        // M = 3: part of 8, the quarter-circle split falls inside the part
        // (6 of 8 for radix 3; w^2 of radix 5 rotated for 3 of 8).
        for (const uint32_t M : {3u, 4u, 7u}) {
            const std::size_t P = std::size_t{1} << M;
            const auto f = static_cast<std::size_t>(c.family);
            point_buffer b(f * P);
            b.randomise(random);
            const point_buffer before = b;
            c.run(fftv3_test::small_table(), b.data(), M);
            const long double error = fftv3_test::max_error(b, [&](std::size_t position, int lane) {
                const std::size_t m = position / P;
                const std::size_t p = position % P;
                // Position 21 with family 3 and M = 3 lies in part 2 at p = 5, so w is 5/24 of the
                // circle and the exponent -1 turns the forward output by -5/24.
                const long double w_fraction = static_cast<long double>(p) / static_cast<long double>(f * P);
                cld sum = 0;
                for (std::size_t j = 0; j < f; ++j) {
                    const cld x = before.get(j * P + p, lane);
                    const long double omega = static_cast<long double>(j * m) / static_cast<long double>(f);
                    if (c.forward) {
                        sum += x * unit_root(omega);
                    } else {
                        // Here the twiddle depends on the input part j, so it stays inside the
                        // sum; with both signs reversed, the inverse pass undoes the forward one
                        // up to the factor f.
                        sum += x * unit_root(-w_fraction * twist_exponent(c.family, int(j))) * unit_root(-omega);
                    }
                }
                return c.forward ? sum * unit_root(w_fraction * twist_exponent(c.family, int(m))) : sum;
            });
            EXPECT_LT(error, 4 * tolerance) << c.name << " M " << M;
        }
    }
}

}  // namespace
