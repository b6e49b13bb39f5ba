#include <cmath>
#include <cstring>

#include "kalvex/mul/fftv3/complex_vector.h"
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/vector.h"

namespace km_FFTv3 {

namespace {

using vec::cvec;
using vec::vd;

constexpr double sqrt_half = 0.7071067811865476;
constexpr double cos_pi_8 = 0.9238795325112867;
constexpr double sin_pi_8 = 0.3826834323650898;
// Adding 1.5 * 2^52 leaves round(x) + 2^51 in the low 52 bits of the double
// (round to nearest even), valid while |round(x)| < 2^51.
constexpr double rounding_magic = 6755399441055744.0;
constexpr int64_t mantissa_mask = 0xFFFFFFFFFFFFF;
constexpr int64_t rounding_offset = int64_t{1} << 51;

// Both passes take `lanes` consecutive positions m at a time, position i of
// the group in lane i of every vector. A pass with fewer positions than that
// per quarter has no vector to fill.
constexpr int32_t smallest_shift = 5;

// The products are the kernels' (complex_vector.h): one fused multiply-add
// per part, the same in both builds. The conjugate product is written here
// the same way.
cvec mul_conj(cvec a, cvec w) {
    return {vec::fmadd(a.re, w.re, vec::mul(a.im, w.im)), vec::fmsub(a.im, w.re, vec::mul(a.re, w.im))};
}

// Points n .. n + lanes - 1 (n a multiple of `lanes`) of the staging form:
// their real parts and their imaginary parts. Converting 32-bit integers to
// doubles is exact.
cvec load_staged(const int32_t* S, km_u64 n) {
    const int32_t* group = S + 2 * n;
#if KALVEX_FFTV3_LANES == 4
    const __m256d low = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)));
    const __m256d high = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 4)));
    return {_mm256_permute2f128_pd(low, high, 0x20), _mm256_permute2f128_pd(low, high, 0x31)};
#else
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
    return {_mm_cvtepi32_pd(pair), _mm_cvtepi32_pd(_mm_unpackhi_epi64(pair, pair))};
#endif
}

// Swaps positions and lanes: on entry v[l] holds lane l of the vector points
// of `lanes` consecutive positions (position i in lane i); on return v[h *
// lanes + i] holds the vector point of position i in half h (all four lanes
// in the 256-bit build, two per half in the 128-bit build). Its own inverse.
void transpose(vd (&v)[4]) {
#if KALVEX_FFTV3_LANES == 4
    const vd t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const vd t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const vd t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const vd t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
#else
    for (int h = 0; h < 4; h += 2) {
        const vd a = v[h];
        v[h] = _mm_unpacklo_pd(a, v[h + 1]);
        v[h + 1] = _mm_unpackhi_pd(a, v[h + 1]);
    }
#endif
}

// Where the vector point of position m, half h starts: the 128-bit build's
// second half lies c / 2 doubles after the first.
double* point_at(double* T, km_u64 c, int h, km_u64 m) {
    return T + static_cast<km_u64>(h) * (c / 2) + m * vec::point_doubles;
}

// Lane of the vector point that receives butterfly output o: outputs 0, 2, 1,
// 3 in lanes 0 to 3 (lanes 2 and 3 are the second half's in the 128-bit build).
constexpr int lane_of_output[4] = {0, 2, 1, 3};

// Writes the outputs z[o] of `lanes` consecutive positions from m into their
// lanes of the vector points.
void store_outputs(double* T, km_u64 c, km_u64 m, const cvec (&z)[4]) {
    vd re[4];
    vd im[4];
    for (int o = 0; o < 4; ++o) {
        re[lane_of_output[o]] = z[o].re;
        im[lane_of_output[o]] = z[o].im;
    }
    transpose(re);
    transpose(im);
    for (int h = 0; h < 4 / lanes; ++h) {
        for (int i = 0; i < lanes; ++i) {
            vec::store_point(point_at(T, c, h, m + static_cast<km_u64>(i)), {re[h * lanes + i], im[h * lanes + i]});
        }
    }
}

// The values of output o at `lanes` consecutive positions from m, read back
// from their lanes.
void load_outputs(const double* T, km_u64 c, km_u64 m, cvec (&y)[4]) {
    vd re[4];
    vd im[4];
    for (int h = 0; h < 4 / lanes; ++h) {
        for (int i = 0; i < lanes; ++i) {
            const cvec p =
                vec::load_point(point_at(const_cast<double*>(T), c, h, m + static_cast<km_u64>(i)));
            re[h * lanes + i] = p.re;
            im[h * lanes + i] = p.im;
        }
    }
    transpose(re);
    transpose(im);
    for (int o = 0; o < 4; ++o) y[o] = {re[lane_of_output[o]], im[lane_of_output[o]]};
}

// The twiddles of the first radix-4 step of a transform of shift k: the row
// of level k + 1. A group of `lanes` positions holds, for the outputs 0, 2,
// 1, 3 in turn, the cosines of its positions, then their sines: one vector
// point per output.
struct weights_t {
    const double* row;

    cvec at(int output, km_u64 m) const {
        constexpr int slot_of_output[4] = {0, 2, 1, 3};
        constexpr auto group = static_cast<km_u64>(lanes);
        return vec::load_point(row + (m / group) * 8 * group +
                               static_cast<km_u64>(slot_of_output[output]) * 2 * group);
    }
};

weights_t weights_of(const boundary_t& pass, int32_t shift) { return {pass.rows[shift + 1]}; }

#if KALVEX_FFTV3_LANES == 2
// round(x * scale) of every lane, exact while |round(x * scale)| < 2^51.
void round_scaled(vd x, vd scale, int64_t* out) {
    const vd d = vec::fmadd(x, scale, vec::set1(rounding_magic));
    const __m128i bits = _mm_and_si128(_mm_castpd_si128(d), _mm_set1_epi64x(mantissa_mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi64(bits, _mm_set1_epi64x(rounding_offset)));
}
#endif

#if KALVEX_FFTV3_LANES == 4
// The carry chains of the last pass four at a time: one 64-bit lane per
// chain, one field of every chain a step, so each step is three vector
// operations where the chains one field at a time took about seven scalar
// instructions and a lane extraction per field. The four chains of one part
// (real or imaginary) share a vector: a transpose turns the rounded values
// of four quarters at four positions into four steps of one field each.
//
// A chain's carry e is held as e + 2^(62 - b) and every rounded value t
// enters as t + 2^62 - 2^(62 - b), a multiple of 2^b that leaves the field
// bits alone: their sum is t + e + 2^62, positive for any |t + e| < 2^62
// (the rounding holds |t| below 2^51), so the logical shift by b is the
// arithmetic one of t + e, plus 2^(62 - b) again.
struct vector_chains {
    explicit vector_chains(int32_t bits)
        : shift(_mm_cvtsi32_si128(bits)),
          mask(_mm256_set1_epi64x((int64_t{1} << bits) - 1)),
          carry_bias(int64_t{1} << (62 - bits)),
          // The bias of the values, less the offset the rounding leaves in
          // the mantissa bits.
          value_bias(_mm256_set1_epi64x((int64_t{1} << 62) - carry_bias - rounding_offset)) {
        carries[0] = carries[1] = _mm256_set1_epi64x(carry_bias);
    }

    // The rounded values of x[0..3] (quarters 0 to 3 at positions m .. m +
    // 3), biased, as vectors of the mantissa bits.
    __m256i biased(vd x, vd scale) const {
        const vd d = vec::fmadd(x, scale, vec::set1(rounding_magic));
        const __m256i bits = _mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(mantissa_mask));
        return _mm256_add_epi64(bits, value_bias);
    }

    // Part p of the four quarters at positions m .. m + 3 into their fields.
    void step(int part, const vd (&x)[4], vd scale, int32_t* S, km_u64 positions, km_u64 m) {
        vd v[4];
        for (int j = 0; j < 4; ++j) v[j] = _mm256_castsi256_pd(biased(x[j], scale));
        transpose(v);
        __m256i e = carries[part];
        vd fields[4];
        for (int i = 0; i < 4; ++i) {
            const __m256i u = _mm256_add_epi64(_mm256_castpd_si256(v[i]), e);
            fields[i] = _mm256_castsi256_pd(_mm256_and_si256(u, mask));
            e = _mm256_srl_epi64(u, shift);
        }
        carries[part] = e;
        transpose(fields);
        // The low halves of the four 64-bit fields of a quarter, in order:
        // positions m, m + 1 at offsets 0, 1 and m + 2, m + 3 at 4, 5.
        const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        for (int j = 0; j < 4; ++j) {
            const __m128i f =
                _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(fields[j]), low_halves));
            int32_t* group = S + 2 * (static_cast<km_u64>(j) * positions + m) + 2 * static_cast<km_u64>(part);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(group), f);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(group + 4), _mm_unpackhi_epi64(f, f));
        }
    }

    // The carry out of chain part * 4 + quarter.
    int64_t carry(int chain) const {
        alignas(32) int64_t lanes_of[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes_of), carries[chain / 4]);
        return lanes_of[chain % 4] - carry_bias;
    }

    __m128i shift;
    __m256i mask;
    int64_t carry_bias;
    __m256i value_bias;
    __m256i carries[2];
};
#endif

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
    if (shift < smallest_shift) invalid_parameters();
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const weights_t weights = weights_of(pass, shift);
    const cvec r = vec::broadcast(twiddle{sqrt_half, sqrt_half});
    const cvec q = vec::broadcast(twiddle{cos_pi_8, sin_pi_8});

    for (km_u64 m = 0; m < positions; m += lanes) {
        cvec x[4];
        for (km_u64 j = 0; j < 4; ++j) x[j] = load_staged(S, j * positions + m);
        // The radix-4 step of the weighted points x_j e^{i pi j / 8}.
        const cvec rx2 = vec::mul(x[2], r);
        const cvec rx3 = vec::mul(x[3], r);
        const cvec t = vec::add(x[0], rx2);
        const cvec u = vec::sub(x[0], rx2);
        const cvec v = vec::mul(vec::add(x[1], rx3), q);
        const cvec w = vec::times_i(vec::mul(vec::sub(x[1], rx3), q));
        const cvec y[4] = {vec::add(t, v), vec::add(u, w), vec::sub(t, v), vec::sub(u, w)};
        cvec z[4];
        for (int o = 0; o < 4; ++o) z[o] = vec::mul(y[o], weights.at(o, m));
        store_outputs(T, c, m, z);
    }
}

km_u32 last_inverse_pass(const boundary_t& pass, double* T, int32_t* S, int32_t family, int32_t shift,
                         int32_t bits) {
    // Its points come from a first pass of the same shape, which needs the same.
    if (shift < smallest_shift) invalid_parameters();
    const km_u64 c = static_cast<km_u64>(family) << shift;
    const km_u64 points = c / 2;
    const km_u64 positions = points / 4;
    const weights_t weights = weights_of(pass, shift);
    const cvec r = vec::broadcast(twiddle{sqrt_half, sqrt_half});
    const cvec q = vec::broadcast(twiddle{cos_pi_8, sin_pi_8});
    const vd scale = vec::set1(pass.scales[shift]);

    // Eight carry chains, one per quarter and part, each over consecutive
    // fields: chain h starts at field h * positions. The points are rounded a
    // vector at a time; every chain then takes its `lanes` fields in order.
    int64_t carry[8] = {};
#if KALVEX_FFTV3_LANES == 4
    vector_chains chains(bits);
#else
    const int64_t field_mask = (int64_t{1} << bits) - 1;
    // Staging offsets of the fields of positions m .. m + lanes - 1 from 2m.
    constexpr km_u64 position_offset[2] = {0, 1};
#endif
    for (km_u64 m = 0; m < positions; m += lanes) {
        cvec y[4];
        load_outputs(T, c, m, y);
        for (int o = 0; o < 4; ++o) y[o] = mul_conj(y[o], weights.at(o, m));
        // Four times the inverse of the first pass's radix-4 step.
        const cvec t = vec::add(y[0], y[2]);
        const cvec v = mul_conj(vec::sub(y[0], y[2]), q);
        const cvec u = vec::add(y[1], y[3]);
        const cvec w = mul_conj(vec::sub(y[1], y[3]), q);
        const cvec w_rot = vec::times_minus_i(w);
        const cvec x[4] = {vec::add(t, u), vec::add(v, w_rot), mul_conj(vec::sub(t, u), r),
                           mul_conj(vec::sub(v, w_rot), r)};
#if KALVEX_FFTV3_LANES == 4
        const vd re[4] = {x[0].re, x[1].re, x[2].re, x[3].re};
        const vd im[4] = {x[0].im, x[1].im, x[2].im, x[3].im};
        chains.step(0, re, scale, S, positions, m);
        chains.step(1, im, scale, S, positions, m);
#else
        int64_t values[8][lanes];
        for (int j = 0; j < 4; ++j) {
            round_scaled(x[j].re, scale, values[j]);
            round_scaled(x[j].im, scale, values[4 + j]);
        }
        for (int chain = 0; chain < 8; ++chain) {
            const int part = chain / 4;
            const km_u64 first = static_cast<km_u64>(chain % 4) * positions + m;
            int32_t* group = S + 2 * first + 2 * static_cast<km_u64>(part);
            int64_t e = carry[chain];
            for (int i = 0; i < lanes; ++i) {
                const int64_t s = values[chain][i] + e;
                group[position_offset[i]] = static_cast<int32_t>(s & field_mask);
                e = s >> bits;
            }
            carry[chain] = e;
        }
#endif
    }
#if KALVEX_FFTV3_LANES == 4
    for (int chain = 0; chain < 8; ++chain) carry[chain] = chains.carry(chain);
#endif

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
