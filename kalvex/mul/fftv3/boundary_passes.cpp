#include <cmath>
#include <cstring>

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {

namespace {

struct complex_t {
    double re;
    double im;
};

constexpr double sqrt_half = 0.7071067811865476;
constexpr double cos_pi_8 = 0.9238795325112867;
constexpr double sin_pi_8 = 0.3826834323650898;
// Adding 1.5 * 2^52 leaves round(x) + 2^51 in the low 52 bits of the double
// (round to nearest even), valid while |round(x)| < 2^51.
constexpr double rounding_magic = 6755399441055744.0;
constexpr km_u64 mantissa_mask = 0xFFFFFFFFFFFFF;
constexpr int64_t rounding_offset = int64_t{1} << 51;

// Lane of the vector point that receives butterfly output o: outputs 0, 2, 1,
// 3 in lanes 0 to 3 (lanes 2 and 3 are the second half's in the 128-bit build).
constexpr int lane_of_output[4] = {0, 2, 1, 3};

// Products written with one fused multiply-add each, the same in both builds.
complex_t mul(complex_t a, complex_t w) {
    return {std::fma(a.re, w.re, -(a.im * w.im)), std::fma(a.re, w.im, a.im * w.re)};
}
complex_t mul_conj(complex_t a, complex_t w) {
    return {std::fma(a.re, w.re, a.im * w.im), std::fma(a.im, w.re, -(a.re * w.im))};
}
complex_t add(complex_t a, complex_t b) { return {a.re + b.re, a.im + b.im}; }
complex_t sub(complex_t a, complex_t b) { return {a.re - b.re, a.im - b.im}; }
complex_t times_i(complex_t a) { return {-a.im, a.re}; }

// The position of one sub-transform's lane in the point buffer.
struct lane_place {
    double* point0;  // real part of vector point 0 in this lane
};

lane_place place(double* T, km_u64 c, int output) {
    const int lane = lane_of_output[output];
    const int half = lane / lanes;
    return {T + static_cast<km_u64>(half) * (c / 2) + (lane % lanes)};
}

constexpr km_u64 point_doubles = 2 * lanes;

// The twiddles of the first radix-4 step of a transform of shift k: the row
// of level k + 1. A group of `lanes` positions holds, for the outputs 0, 2,
// 1, 3 in turn, the cosines of its positions, then their sines.
struct weights_t {
    const double* row;

    complex_t at(int output, km_u64 m) const {
        constexpr int slot_of_output[4] = {0, 2, 1, 3};
        constexpr auto group = static_cast<km_u64>(lanes);
        const double* w = row + (m / group) * 8 * group + static_cast<km_u64>(slot_of_output[output]) * 2 * group +
                          m % group;
        return {w[0], w[group]};
    }
};

weights_t weights_of(const boundary_t& pass, int32_t shift) { return {pass.rows[shift + 1]}; }

// Adds e to the fields [first, end) from first upward while a carry is left;
// returns what is left.
int64_t add_from(int32_t* S, km_u64 half_points, km_u64 first, km_u64 end, int64_t e, int32_t bits) {
    const int64_t field_mask = (int64_t{1} << bits) - 1;
    for (km_u64 i = first; i < end && e != 0; ++i) {
        int32_t& field = S[staging_index(i, half_points)];
        const int64_t s = field + e;
        field = static_cast<int32_t>(s & field_mask);
        e = s >> bits;
    }
    return e;
}

}  // namespace

void first_forward_pass(const boundary_t& pass, double* T, const int32_t* S, int32_t family, int32_t shift) {
    if (shift < 5) invalid_parameters();
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const weights_t weights = weights_of(pass, shift);
    lane_place places[4];
    for (int o = 0; o < 4; ++o) places[o] = place(T, c, o);
    const complex_t r{sqrt_half, sqrt_half};
    const complex_t q{cos_pi_8, sin_pi_8};

    for (km_u64 m = 0; m < positions; ++m) {
        complex_t x[4];
        for (km_u64 j = 0; j < 4; ++j) {
            const km_u64 n = j * positions + m;
            x[j] = {static_cast<double>(S[staging_index(n, points)]),
                    static_cast<double>(S[staging_index(points + n, points)])};
        }
        // The radix-4 step of the weighted points x_j e^{i pi j / 8}.
        const complex_t rx2 = mul(x[2], r);
        const complex_t rx3 = mul(x[3], r);
        const complex_t t = add(x[0], rx2);
        const complex_t u = sub(x[0], rx2);
        const complex_t v = mul(add(x[1], rx3), q);
        const complex_t w = times_i(mul(sub(x[1], rx3), q));
        const complex_t y[4] = {add(t, v), add(u, w), sub(t, v), sub(u, w)};
        for (int o = 0; o < 4; ++o) {
            const complex_t z = mul(y[o], weights.at(o, m));
            double* point = places[o].point0 + m * point_doubles;
            point[0] = z.re;
            point[lanes] = z.im;
        }
    }
}

km_u32 last_inverse_pass(const boundary_t& pass, double* T, int32_t* S, int32_t family, int32_t shift,
                         int32_t bits) {
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const weights_t weights = weights_of(pass, shift);
    lane_place places[4];
    for (int o = 0; o < 4; ++o) places[o] = place(T, c, o);
    const complex_t r{sqrt_half, sqrt_half};
    const complex_t q{cos_pi_8, sin_pi_8};
    const double scale = pass.scales[shift];
    const int64_t field_mask = (int64_t{1} << bits) - 1;

    // Eight carry chains, one per quarter and part, each over consecutive
    // fields: chain h starts at field h * positions.
    int64_t carry[8] = {};
    for (km_u64 m = 0; m < positions; ++m) {
        complex_t y[4];
        for (int o = 0; o < 4; ++o) {
            const double* point = places[o].point0 + m * point_doubles;
            y[o] = mul_conj({point[0], point[lanes]}, weights.at(o, m));
        }
        // Four times the inverse of the first pass's radix-4 step.
        const complex_t t = add(y[0], y[2]);
        const complex_t v = mul_conj(sub(y[0], y[2]), q);
        const complex_t u = add(y[1], y[3]);
        const complex_t w = mul_conj(sub(y[1], y[3]), q);
        const complex_t w_rot{w.im, -w.re};  // -i * w
        const complex_t x[4] = {add(t, u), add(v, w_rot), mul_conj(sub(t, u), r), mul_conj(sub(v, w_rot), r)};
        for (int j = 0; j < 4; ++j) {
            const double parts[2] = {x[j].re, x[j].im};
            for (int part = 0; part < 2; ++part) {
                const double d = std::fma(parts[part], scale, rounding_magic);
                km_u64 pattern;
                std::memcpy(&pattern, &d, sizeof pattern);
                const int64_t value = static_cast<int64_t>(pattern & mantissa_mask) - rounding_offset;
                const int chain = part * 4 + j;
                const int64_t s = value + carry[chain];
                const km_u64 field = static_cast<km_u64>(part) * points + static_cast<km_u64>(j) * positions + m;
                S[staging_index(field, points)] = static_cast<int32_t>(s & field_mask);
                carry[chain] = s >> bits;
            }
        }
    }

    // Settle the chains in field order; the carry out of the top field comes
    // back at field 0 with its sign turned (2^(c b) = -1).
    int64_t e = add_from(S, points, 0, positions, -carry[7], bits);
    for (int chain = 0; chain < 7; ++chain) {
        e += carry[chain];
        const km_u64 first = static_cast<km_u64>(chain + 1) * positions;
        e = add_from(S, points, first, first + positions, e, bits);
    }
    // e is the carry out of the top field: the value is fields + e 2^(c b),
    // that is fields - e. Folding again ends within two rounds for any carry
    // the convolution can leave.
    e = -e;
    while (e != 0) {
        e = add_from(S, points, 0, c, e, bits);
        if (e == 1) {
            bool all_zero = true;
            for (km_u64 i = 0; i < c && all_zero; ++i) all_zero = S[i] == 0;
            // The residue 2^(c b): the fields stay zero and the top word says so.
            if (all_zero) return 1;
        }
        e = -e;
    }
    return 0;
}

}  // namespace km_FFTv3
