// The 16- and 32-point leaves of the four-lane set, fully unrolled.
//
// A 16-point buffer is four blocks a_0 .. a_3; lane j of a_q is point j + 4q.
// The radix-4 split of the drivers runs with the lanes as j (n = 16), the
// parts that the split leaves negacyclic are weighted by e^(i pi j/4), a 4x4
// transpose gathers element j of every part into vector j, and 4-point
// transforms across the vectors finish: output k lands in vector rev2(k).
#include <utility>

#include "kalvex/mul/fft/avx/four_lanes.h"

namespace km_FFTv2 {
namespace {

using namespace four_lane;

constexpr double leaf_sqrt_half = 0.7071067811865476;

// e^(i pi l/4) in lane l: the weights of a 4-point negacyclic transform.
cvec leaf_quarter_weights() {
    return {_mm256_setr_pd(1.0, leaf_sqrt_half, 0.0, -leaf_sqrt_half),
            _mm256_setr_pd(0.0, leaf_sqrt_half, 1.0, leaf_sqrt_half)};
}

const double* leaf_family1_level(const twiddle_set* table, int level) { return level_row(table, level); }

// The helpers of the 16-point schedule stay in registers only when inlined.
// The 4-point cyclic transforms across four vectors and back; forward writes
// output k into vector rev2(k) (0, 2, 1, 3), inverse reads that order.
[[gnu::always_inline]] inline void leaf_forward_across(cvec v[4]) {
    const cvec s02 = v[0] + v[2];
    const cvec d02 = v[0] - v[2];
    const cvec s13 = v[1] + v[3];
    const cvec d13 = v[1] - v[3];
    v[0] = s02 + s13;
    v[1] = s02 - s13;
    v[2] = add_i(d02, d13);
    v[3] = sub_i(d02, d13);
}
[[gnu::always_inline]] inline void leaf_inverse_across(cvec v[4]) {
    const cvec s = v[0] + v[1];  // Y0 + Y2
    const cvec d = v[0] - v[1];  // Y0 - Y2
    const cvec t = v[2] + v[3];  // Y1 + Y3
    const cvec u = v[2] - v[3];  // Y1 - Y3
    v[0] = s + t;
    v[2] = s - t;
    v[1] = sub_i(d, u);
    v[3] = add_i(d, u);
}

// The parts go into the transpose in the order 0, 2, 1, 3, so that lane l of
// every vector belongs to part (0, 2, 1, 3)[l]; back from the vectors, the
// same exchange comes before the transpose (which is its own inverse).
[[gnu::always_inline]] inline void leaf_transpose_parts(cvec a[4], bool to_parts) {
    if (to_parts) std::swap(a[1], a[2]);
    transpose(a[0], a[2], a[1], a[3]);
    if (!to_parts) std::swap(a[1], a[2]);
}

[[gnu::always_inline]] inline void leaf_load4(const double* points, cvec a[4]) {
    for (int q = 0; q < 4; ++q) a[q] = load_block(points, static_cast<std::size_t>(q));
}
[[gnu::always_inline]] inline void leaf_store4(double* points, const cvec a[4]) {
    for (int q = 0; q < 4; ++q) store_block(points, static_cast<std::size_t>(q), a[q]);
}

void leaf_forward16(double* points, const twiddle_set* table, bool negacyclic) {
    cvec a[4];
    leaf_load4(points, a);
    const cvec weights = leaf_quarter_weights();
    if (negacyclic) {
        const double* level5 = leaf_family1_level(table, 5);
        forward_negacyclic_split(a[0], a[1], a[2], a[3], load_block(level5, 0), load_block(level5, 1));
        a[1] = mul(a[1], weights);
        a[3] = mul(a[3], weights);
    } else {
        forward_cyclic_split(a[0], a[1], a[2], a[3], load_block(leaf_family1_level(table, 4), 0));
        a[1] = mul(a[1], weights);
    }
    leaf_transpose_parts(a, false);
    leaf_forward_across(a);
    leaf_store4(points, a);
}

void leaf_inverse16(double* points, const twiddle_set* table, bool negacyclic) {
    cvec a[4];
    leaf_load4(points, a);
    leaf_inverse_across(a);
    leaf_transpose_parts(a, true);
    const cvec weights = leaf_quarter_weights();
    if (negacyclic) {
        a[1] = mul_conj(a[1], weights);
        a[3] = mul_conj(a[3], weights);
        const double* level5 = leaf_family1_level(table, 5);
        inverse_negacyclic_split(a[0], a[1], a[2], a[3], load_block(level5, 0), load_block(level5, 1));
    } else {
        a[1] = mul_conj(a[1], weights);
        inverse_cyclic_split(a[0], a[1], a[2], a[3], load_block(leaf_family1_level(table, 4), 0));
    }
    leaf_store4(points, a);
}

// 32 points: a radix-2 step on top of two 16-point schedules. Cyclic: b + c
// (cyclic) and b - c (negacyclic); negacyclic: (b + i c) w_j and
// (b - i c) conj(w_j), w_j = e^(i pi j/32) from level 6, both cyclic.
void leaf_forward32(double* points, const twiddle_set* table, bool negacyclic) {
    double* upper = points + 16 * 2;  // points 16 .. 31
    const double* level6 = leaf_family1_level(table, 6);
    for (std::size_t b = 0; b < 4; ++b) {
        const cvec low = load_block(points, b);
        const cvec high = load_block(upper, b);
        if (negacyclic) {
            const cvec w = load_block(level6, b);
            store_block(points, b, mul(add_i(low, high), w));
            store_block(upper, b, mul_conj(sub_i(low, high), w));
        } else {
            store_block(points, b, low + high);
            store_block(upper, b, low - high);
        }
    }
    leaf_forward16(points, table, false);
    leaf_forward16(upper, table, !negacyclic);
}

void leaf_inverse32(double* points, const twiddle_set* table, bool negacyclic) {
    double* upper = points + 16 * 2;  // points 16 .. 31
    leaf_inverse16(points, table, false);
    leaf_inverse16(upper, table, !negacyclic);
    const double* level6 = leaf_family1_level(table, 6);
    for (std::size_t b = 0; b < 4; ++b) {
        cvec low = load_block(points, b);
        cvec high = load_block(upper, b);
        if (negacyclic) {
            const cvec w = load_block(level6, b);
            low = mul_conj(low, w);
            high = mul(high, w);
            store_block(points, b, low + high);
            store_block(upper, b, times_minus_i(low - high));
        } else {
            store_block(points, b, low + high);
            store_block(upper, b, low - high);
        }
    }
}

template <typename Pointwise>
void leaf_inverse_leaf16(double* points, const double* other, const twiddle_set* table, bool negacyclic) {
    Pointwise::apply(points, other, 4);
    leaf_inverse16(points, table, negacyclic);
}
template <typename Pointwise>
void leaf_inverse_leaf32(double* points, const double* other, const twiddle_set* table, bool negacyclic) {
    Pointwise::apply(points, other, 8);
    leaf_inverse32(points, table, negacyclic);
}

}  // namespace

void kmh_FFTv2_fwd16_cyc_AVX(double* points, const twiddle_set* table) { leaf_forward16(points, table, false); }
void kmh_FFTv2_fwd16_neg_AVX(double* points, const twiddle_set* table) { leaf_forward16(points, table, true); }
void kmh_FFTv2_fwd32_cyc_AVX(double* points, const twiddle_set* table) { leaf_forward32(points, table, false); }
void kmh_FFTv2_fwd32_neg_AVX(double* points, const twiddle_set* table) { leaf_forward32(points, table, true); }
void kmh_FFTv2_inv16_cyc_AVX(double* points, const twiddle_set* table) { leaf_inverse16(points, table, false); }
void kmh_FFTv2_inv16_neg_AVX(double* points, const twiddle_set* table) { leaf_inverse16(points, table, true); }
void kmh_FFTv2_inv32_cyc_AVX(double* points, const twiddle_set* table) { leaf_inverse32(points, table, false); }
void kmh_FFTv2_inv32_neg_AVX(double* points, const twiddle_set* table) { leaf_inverse32(points, table, true); }
void kmh_FFTv2_sqr16_cyc_AVX(double* points, const twiddle_set* table) {
    leaf_inverse_leaf16<square_pointwise>(points, nullptr, table, false);
}
void kmh_FFTv2_sqr16_neg_AVX(double* points, const twiddle_set* table) {
    leaf_inverse_leaf16<square_pointwise>(points, nullptr, table, true);
}
void kmh_FFTv2_sqr32_cyc_AVX(double* points, const twiddle_set* table) {
    leaf_inverse_leaf32<square_pointwise>(points, nullptr, table, false);
}
void kmh_FFTv2_sqr32_neg_AVX(double* points, const twiddle_set* table) {
    leaf_inverse_leaf32<square_pointwise>(points, nullptr, table, true);
}
void kmh_FFTv2_mul16_cyc_AVX(double* points, const double* other, const twiddle_set* table) {
    leaf_inverse_leaf16<multiply_pointwise>(points, other, table, false);
}
void kmh_FFTv2_mul16_neg_AVX(double* points, const double* other, const twiddle_set* table) {
    leaf_inverse_leaf16<multiply_pointwise>(points, other, table, true);
}
void kmh_FFTv2_mul32_cyc_AVX(double* points, const double* other, const twiddle_set* table) {
    leaf_inverse_leaf32<multiply_pointwise>(points, other, table, false);
}
void kmh_FFTv2_mul32_neg_AVX(double* points, const double* other, const twiddle_set* table) {
    leaf_inverse_leaf32<multiply_pointwise>(points, other, table, true);
}

}  // namespace km_FFTv2
