// The first forward pass and the last inverse pass work on whole vectors of
// positions; a plain loop over one position at a time, written below with the
// same operations in the same order (every fused multiply-add a std::fma, every
// other product and sum rounded on its own), must give the same bytes: the
// points of the first pass, the fields and the top word of the last. The
// products of every build depend on those bytes being the same whatever the
// vector width.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/shared_table.h"

namespace boundary_passes_test {

using km_FFTv3::lanes;
using km_FFTv3::staging_index;

struct complex_t {
    double re;
    double im;
};

complex_t mul(complex_t a, complex_t w) {
    return {std::fma(a.re, w.re, -(a.im * w.im)), std::fma(a.re, w.im, a.im * w.re)};
}
complex_t mul_conj(complex_t a, complex_t w) {
    return {std::fma(a.re, w.re, a.im * w.im), std::fma(a.im, w.re, -(a.re * w.im))};
}
complex_t add(complex_t a, complex_t b) { return {a.re + b.re, a.im + b.im}; }
complex_t sub(complex_t a, complex_t b) { return {a.re - b.re, a.im - b.im}; }

constexpr complex_t r{0.7071067811865476, 0.7071067811865476};
constexpr complex_t q{0.9238795325112867, 0.3826834323650898};
constexpr int lane_of_output[4] = {0, 2, 1, 3};
constexpr int slot_of_output[4] = {0, 2, 1, 3};

// Real part of output o of position m in the point buffer; the imaginary
// part is `lanes` doubles further.
std::size_t point_index(km_u64 c, int o, km_u64 m) {
    const int lane = lane_of_output[o];
    return static_cast<std::size_t>((lane / lanes) * (c / 2) + m * 2 * lanes + lane % lanes);
}

complex_t weight(const double* row, int o, km_u64 m) {
    const km_u64 g = static_cast<km_u64>(lanes);
    const double* w = row + (m / g) * 8 * g + static_cast<km_u64>(slot_of_output[o]) * 2 * g + m % g;
    return {w[0], w[g]};
}

void reference_first(const km_FFTv3::boundary_t& pass, double* T, const int32_t* S, int32_t family,
                     int32_t shift) {
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const double* row = pass.rows[shift + 1];
    for (km_u64 m = 0; m < positions; ++m) {
        complex_t x[4];
        for (km_u64 j = 0; j < 4; ++j) {
            const km_u64 n = j * positions + m;
            x[j] = {static_cast<double>(S[staging_index(n, points)]),
                    static_cast<double>(S[staging_index(points + n, points)])};
        }
        const complex_t rx2 = mul(x[2], r);
        const complex_t rx3 = mul(x[3], r);
        const complex_t t = add(x[0], rx2);
        const complex_t u = sub(x[0], rx2);
        const complex_t v = mul(add(x[1], rx3), q);
        const complex_t d = mul(sub(x[1], rx3), q);
        const complex_t w{-d.im, d.re};
        const complex_t y[4] = {add(t, v), add(u, w), sub(t, v), sub(u, w)};
        for (int o = 0; o < 4; ++o) {
            const complex_t z = mul(y[o], weight(row, o, m));
            T[point_index(c, o, m)] = z.re;
            T[point_index(c, o, m) + lanes] = z.im;
        }
    }
}

// The signed fields of the last pass before any carry: round(x * scale),
// half-way cases to even, by the same fused multiply-add and bit pattern.
std::vector<int64_t> reference_rounded(const km_FFTv3::boundary_t& pass, const double* T, int32_t family,
                                       int32_t shift) {
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const double* row = pass.rows[shift + 1];
    const double scale = pass.scales[shift];
    std::vector<int64_t> fields(c);
    for (km_u64 m = 0; m < positions; ++m) {
        complex_t y[4];
        for (int o = 0; o < 4; ++o) {
            y[o] = mul_conj({T[point_index(c, o, m)], T[point_index(c, o, m) + lanes]}, weight(row, o, m));
        }
        const complex_t t = add(y[0], y[2]);
        const complex_t v = mul_conj(sub(y[0], y[2]), q);
        const complex_t u = add(y[1], y[3]);
        const complex_t w = mul_conj(sub(y[1], y[3]), q);
        const complex_t w_rot{w.im, -w.re};
        const complex_t x[4] = {add(t, u), add(v, w_rot), mul_conj(sub(t, u), r), mul_conj(sub(v, w_rot), r)};
        for (int j = 0; j < 4; ++j) {
            const double parts[2] = {x[j].re, x[j].im};
            for (int part = 0; part < 2; ++part) {
                const double d = std::fma(parts[part], scale, 6755399441055744.0);
                km_u64 pattern;
                std::memcpy(&pattern, &d, sizeof pattern);
                fields[static_cast<km_u64>(part) * points + static_cast<km_u64>(j) * positions + m] =
                    static_cast<int64_t>(pattern & 0xFFFFFFFFFFFFF) - (int64_t{1} << 51);
            }
        }
    }
    return fields;
}

// The signed fields as the number sum f_i 2^(b i) modulo 2^(c b) + 1, by GMP:
// the c normalised fields and the top word.
std::pair<std::vector<int32_t>, km_u32> gmp_normalised(const std::vector<int64_t>& f, int32_t bits) {
    mpz_t value, term, modulus;
    mpz_inits(value, term, modulus, nullptr);
    for (std::size_t i = f.size(); i-- > 0;) {
        mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(bits));
        mpz_set_si(term, f[i]);
        mpz_add(value, value, term);
    }
    mpz_setbit(modulus, static_cast<mp_bitcnt_t>(bits) * f.size());
    mpz_add_ui(modulus, modulus, 1);
    mpz_mod(value, value, modulus);
    std::vector<int32_t> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        mpz_tdiv_r_2exp(term, value, static_cast<mp_bitcnt_t>(bits));
        out[staging_index(i, f.size() / 2)] = static_cast<int32_t>(mpz_get_ui(term));
        mpz_tdiv_q_2exp(value, value, static_cast<mp_bitcnt_t>(bits));
    }
    const km_u32 top = static_cast<km_u32>(mpz_get_ui(value));
    mpz_clears(value, term, modulus, nullptr);
    return {out, top};
}

struct shape_t {
    int32_t family, shift, bits;
    km_u64 points() const { return static_cast<km_u64>(family) << shift; }
};

const km_FFTv3::boundary_t& real_pass(int32_t family) {
    return static_cast<const km_FFTv3::table_t*>(fftv3_test::shared_tables().fft_table)->boundary(family);
}

// Runs the last pass on a copy of T and checks its fields and top word
// against GMP's reduction of the reference's rounded values.
void expect_last_pass_matches(const km_FFTv3::boundary_t& pass, const shape_t& s, const std::vector<double>& T,
                              const char* what) {
    const auto expected = gmp_normalised(reference_rounded(pass, T.data(), s.family, s.shift), s.bits);
    std::vector<double> points = T;
    std::vector<int32_t> S(s.points(), 0x5A5A5A5A);
    const km_u32 top = km_FFTv3::last_inverse_pass(pass, points.data(), S.data(), s.family, s.shift, s.bits);
    EXPECT_EQ(S, expected.first) << what << " f=" << s.family << " k=" << s.shift << " b=" << s.bits;
    EXPECT_EQ(top, expected.second) << what << " f=" << s.family << " k=" << s.shift << " b=" << s.bits;
}

// Every family and shift of the shared table from the smallest the passes
// take, every field width for the last pass: random fields, fields of all
// ones that carry through every group and every chain once settled, and
// large points whose rounded values carry at every field.
TEST(Fftv3BoundaryPasses, VectorPassesGiveThePlainLoopsBytes) {
    std::mt19937_64 random(1234);
    for (int32_t family : {1, 3, 5}) {
        const km_FFTv3::boundary_t& pass = real_pass(family);
        const int32_t top_shift = std::min(pass.max_shift, 13);
        for (int32_t shift = 5; shift <= top_shift; ++shift) {
            const int32_t bits = 9 + static_cast<int32_t>((shift - 5 + family) % 13);
            const shape_t s{family, shift, bits};
            const km_u64 c = s.points();
            const int32_t field_max = (int32_t{1} << bits) - 1;
            struct staging_case {
                const char* name;
                std::vector<int32_t> S;
            };
            std::vector<staging_case> cases = {{"random fields", std::vector<int32_t>(c)},
                                               {"all ones plus one", std::vector<int32_t>(c, field_max)},
                                               {"signed fields", std::vector<int32_t>(c)}};
            for (int32_t& x : cases[0].S) x = static_cast<int32_t>(random() >> (64 - bits));
            cases[1].S[0] += 1;
            for (int32_t& x : cases[2].S) x = static_cast<int32_t>(random() >> 40) - (int32_t{1} << 23);
            for (const staging_case& sc : cases) {
                std::vector<double> got(c, -1.0);
                std::vector<double> want(c, -2.0);
                km_FFTv3::first_forward_pass(pass, got.data(), sc.S.data(), family, shift);
                reference_first(pass, want.data(), sc.S.data(), family, shift);
                ASSERT_EQ(0, std::memcmp(got.data(), want.data(), c * sizeof(double)))
                    << sc.name << " f=" << family << " k=" << shift;
                // What the unscaled sub-transforms would add: their length.
                for (double& x : got) x *= static_cast<double>(c / 8);
                expect_last_pass_matches(pass, s, got, sc.name);
            }
            std::vector<double> large(c);
            for (double& x : large) {
                const auto v = static_cast<int64_t>(random() >> 11) - (int64_t{1} << 52);
                x = std::ldexp(static_cast<double>(v), -13) * static_cast<double>(c);
            }
            for (int32_t b : {9, 15, 21}) expect_last_pass_matches(pass, {family, shift, b}, large, "large points");
        }
    }
}

// Points that round at exactly one half: with every weight 1 and the four
// outputs of a position equal to a, the last pass's fields m and N + m are 4a
// times the scale, exact for a power-of-two scale, and all the others are
// zero. Half-way values go to the even neighbour. Every family the passes
// accept, 7 included.
TEST(Fftv3BoundaryPasses, HalfWayPointsRoundToEven) {
    for (int32_t family : {1, 3, 5, 7}) {
        for (int32_t shift : {5, 6, 9}) {
            const shape_t s{family, shift, 12};
            const km_u64 c = s.points();
            const km_u64 positions = c / 8;
            std::vector<double> row(2 * c);
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i] = i % (2 * lanes) < static_cast<std::size_t>(lanes) ? 1.0 : 0.0;
            }
            km_FFTv3::boundary_t pass;
            pass.family = family;
            pass.max_shift = shift;
            pass.rows[shift + 1] = row.data();
            pass.scales[shift] = 0.125;
            std::vector<double> T(c);
            std::vector<int64_t> rounded(c, 0);
            for (km_u64 m = 0; m < positions; ++m) {
                // n + 1/2 for n from -positions / 2 up: odd and even
                // neighbours, negative and positive, alternate.
                const double half =
                    static_cast<double>(static_cast<int64_t>(m) - static_cast<int64_t>(positions / 2)) + 0.5;
                const complex_t a{2.0 * half, -6.0 * half};
                for (int o = 0; o < 4; ++o) {
                    T[point_index(c, o, m)] = a.re;
                    T[point_index(c, o, m) + lanes] = a.im;
                }
                rounded[m] = static_cast<int64_t>(std::nearbyint(half));
                rounded[c / 2 + m] = static_cast<int64_t>(std::nearbyint(-3.0 * half));
            }
            // The oracle: round half to even by the C library, reduced by GMP.
            const auto expected = gmp_normalised(rounded, s.bits);
            std::vector<int32_t> S(c, -7);
            std::vector<double> points = T;
            const km_u32 top = km_FFTv3::last_inverse_pass(pass, points.data(), S.data(), family, shift, s.bits);
            EXPECT_EQ(S, expected.first) << "f=" << family << " k=" << shift;
            EXPECT_EQ(top, expected.second) << "f=" << family << " k=" << shift;
            expect_last_pass_matches(pass, s, T, "half-way points");
        }
    }
}

}  // namespace boundary_passes_test
