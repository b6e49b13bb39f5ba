// The radix-3 and radix-5 passes of the four-lane set: one sweep that splits
// R * 2^L points into R parts of 2^L points, which the cyclic drivers then
// finish, and the matching sweep back.
//
// Point j of part p holds S_(s_p)(j) F_p(j), where S_s is the R-point
// transform of the inputs x_q = point j + q m (m = 2^L) and F_p(j) the part's
// factor. The negacyclic passes fold their weight e^(i pi t/(R m)) into the
// pass: the inputs are first turned by e^(i pi q/R), and the factors become
// e^(i pi c_p j/(R m)), c_p = 2 s_p + 1. Parts are in the order s = 0, 1, 2,
// -2, -1 (radix 5) or 0, 1, -1 (radix 3).
#include "kalvex/mul/fft/avx/four_lanes.h"

namespace km_FFTv2 {
namespace {

using namespace four_lane;

// Doubles of the family head that hold the butterfly constants, each in four
// lanes (the twiddle builders copy them from level 4).
constexpr std::size_t head_first_constant = 4;
constexpr std::size_t head_constant_stride = 4;

__m256d odd_head_constant(const twiddle_set* family, int index) {
    return _mm256_loadu_pd(family->base + head_first_constant + head_constant_stride * static_cast<std::size_t>(index));
}

// The constants of one radix, with the input turns e^(i pi q/R) of the
// negacyclic passes.
template <int R>
struct odd_butterfly;

template <>
struct odd_butterfly<3> {
    explicit odd_butterfly(const twiddle_set* family)
        : half(odd_head_constant(family, 0)), sqrt3_half(odd_head_constant(family, 1)) {
        turns[1] = {half, sqrt3_half};            // e^(i pi/3)
        turns[2] = {negate(half), sqrt3_half};    // e^(2 i pi/3)
    }
    // S_s = sum x_q e^(+-2 pi i s q/3); out[1] is s = 1, out[2] is s = -1.
    void transform(cvec x[3], bool inverse) const {
        const cvec sum = x[1] + x[2];
        const cvec centre = x[0] - scale(sum, half);
        const cvec rotated = scale(x[1] - x[2], sqrt3_half);
        x[0] = x[0] + sum;
        x[1] = inverse ? sub_i(centre, rotated) : add_i(centre, rotated);
        x[2] = inverse ? add_i(centre, rotated) : sub_i(centre, rotated);
    }
    __m256d half;
    __m256d sqrt3_half;
    cvec turns[3];
};

template <>
struct odd_butterfly<5> {
    explicit odd_butterfly(const twiddle_set* family)
        : cos72(odd_head_constant(family, 0)),
          sin72(odd_head_constant(family, 1)),
          cos144(odd_head_constant(family, 2)),
          sin144(odd_head_constant(family, 3)) {
        turns[1] = {negate(cos144), sin144};  // e^(i pi/5) = (cos 36, sin 36)
        turns[2] = {cos72, sin72};            // e^(2 i pi/5)
        turns[3] = {negate(cos72), sin72};    // e^(3 i pi/5)
        turns[4] = {cos144, sin144};          // e^(4 i pi/5)
    }
    // S_s = sum x_q e^(+-2 pi i s q/5); out[p] is s = p mod 5.
    void transform(cvec x[5], bool inverse) const {
        const cvec a1 = x[1] + x[4];
        const cvec b1 = x[1] - x[4];
        const cvec a2 = x[2] + x[3];
        const cvec b2 = x[2] - x[3];
        const cvec t1 = x[0] + scale(a1, cos72) + scale(a2, cos144);
        const cvec t2 = x[0] + scale(a1, cos144) + scale(a2, cos72);
        const cvec u1 = scale(b1, sin72) + scale(b2, sin144);
        const cvec u2 = scale(b1, sin144) - scale(b2, sin72);
        x[0] = x[0] + a1 + a2;
        x[1] = inverse ? sub_i(t1, u1) : add_i(t1, u1);
        x[4] = inverse ? add_i(t1, u1) : sub_i(t1, u1);
        x[2] = inverse ? sub_i(t2, u2) : add_i(t2, u2);
        x[3] = inverse ? add_i(t2, u2) : sub_i(t2, u2);
    }
    __m256d cos72;
    __m256d sin72;
    __m256d cos144;
    __m256d sin144;
    cvec turns[5];
};

// Rows of the family that one pass reads, and the factors F_p of block b.
template <int R>
struct odd_factors {
    odd_factors(const twiddle_set* family, std::int32_t L, bool negacyclic) : negacyclic(negacyclic) {
        const std::size_t m = std::size_t{1} << L;
        if (negacyclic) {
            // v_j = e^(i pi j/(R m)) from level L + 1; u_j = e^(4 i pi j/(R m))
            // from level L - 1.
            upper = level_row(family, L + 1);
            upper_quarter = R * m / 2;
            lower = level_row(family, L - 1);
            lower_quarter = R * m / 8;
        } else {
            // e^(2 pi i j/(R m)) from level L, and for radix 5 its square
            // e^(4 pi i j/(R m)) from level L - 1.
            upper = level_row(family, L);
            upper_quarter = R * m / 4;
            lower = R == 5 ? level_row(family, L - 1) : nullptr;
            lower_quarter = R * m / 8;
        }
    }
    // F_p of points 4b .. 4b+3; F_0 is 1 in the cyclic passes and not stored.
    void of_block(std::size_t b, cvec f[R]) const {
        const cvec v = circle_block(upper, upper_quarter, 4 * b);
        if (negacyclic) {
            const cvec u = circle_block(lower, lower_quarter, 4 * b);
            f[0] = v;
            f[1] = mul_conj(u, v);  // c = 3
            if constexpr (R == 5) {
                f[2] = mul(u, v);  // c = 5
                f[3] = conj(f[1]);
            }
            f[R - 1] = conj(v);
        } else {
            f[1] = v;
            if constexpr (R == 5) {
                const cvec w = circle_block(lower, lower_quarter, 4 * b);
                f[2] = w;
                f[3] = conj(w);
            }
            f[R - 1] = conj(v);
        }
    }
    bool negacyclic;
    const double* upper = nullptr;
    std::size_t upper_quarter = 0;
    const double* lower = nullptr;
    std::size_t lower_quarter = 0;
};

template <int R>
void odd_pass_forward(double* points, std::int32_t L, const twiddle_set* family, bool negacyclic) {
    const odd_butterfly<R> butterfly(family);
    const odd_factors<R> factors(family, L, negacyclic);
    const std::size_t M = std::size_t{1} << (L - 2);  // blocks of a part
    for (std::size_t b = 0; b < M; ++b) {
        cvec x[R];
        for (int q = 0; q < R; ++q) x[q] = load_block(points, b + static_cast<std::size_t>(q) * M);
        if (negacyclic) {
            for (int q = 1; q < R; ++q) x[q] = mul(x[q], butterfly.turns[q]);
        }
        butterfly.transform(x, false);
        cvec f[R];
        factors.of_block(b, f);
        for (int p = negacyclic ? 0 : 1; p < R; ++p) x[p] = mul(x[p], f[p]);
        for (int p = 0; p < R; ++p) store_block(points, b + static_cast<std::size_t>(p) * M, x[p]);
    }
}

template <int R>
void odd_pass_inverse(double* points, std::int32_t L, const twiddle_set* family, bool negacyclic) {
    const odd_butterfly<R> butterfly(family);
    const odd_factors<R> factors(family, L, negacyclic);
    const std::size_t M = std::size_t{1} << (L - 2);
    for (std::size_t b = 0; b < M; ++b) {
        cvec x[R];
        for (int p = 0; p < R; ++p) x[p] = load_block(points, b + static_cast<std::size_t>(p) * M);
        cvec f[R];
        factors.of_block(b, f);
        for (int p = negacyclic ? 0 : 1; p < R; ++p) x[p] = mul_conj(x[p], f[p]);
        butterfly.transform(x, true);
        if (negacyclic) {
            for (int q = 1; q < R; ++q) x[q] = mul_conj(x[q], butterfly.turns[q]);
        }
        for (int q = 0; q < R; ++q) store_block(points, b + static_cast<std::size_t>(q) * M, x[q]);
    }
}

double* odd_part(double* points, std::int32_t L, int p) {
    return points + (static_cast<std::size_t>(p) << L) * 2;
}
const double* odd_part(const double* points, std::int32_t L, int p) {
    return points == nullptr ? nullptr : points + (static_cast<std::size_t>(p) << L) * 2;
}

template <int R>
void odd_forward(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family,
                 bool negacyclic) {
    odd_pass_forward<R>(points, L, family, negacyclic);
    for (int p = 0; p < R; ++p) kmh_FFTv2_fwd_cyc_AVX(odd_part(points, L, p), L, table);
}

enum class odd_operation { inverse, square, multiply };

template <int R>
void odd_inverse(double* points, const double* other, odd_operation operation, std::int32_t L,
                 const twiddle_set* table, const twiddle_set* family, bool negacyclic) {
    for (int p = 0; p < R; ++p) {
        double* part = odd_part(points, L, p);
        switch (operation) {
            case odd_operation::inverse: kmh_FFTv2_inv_cyc_AVX(part, L, table); break;
            case odd_operation::square: kmh_FFTv2_sqr_cyc_AVX(part, L, table); break;
            case odd_operation::multiply: kmh_FFTv2_mul_cyc_AVX(part, odd_part(other, L, p), L, table); break;
        }
    }
    odd_pass_inverse<R>(points, L, family, negacyclic);
}

}  // namespace

void kmh_FFTv2_r3cyc_forward_pass_AVX(double* points, std::int32_t L, const twiddle_set* family) {
    odd_pass_forward<3>(points, L, family, false);
}
void kmh_FFTv2_r3cyc_inverse_pass_AVX(double* points, std::int32_t L, const twiddle_set* family) {
    odd_pass_inverse<3>(points, L, family, false);
}

void kmh_FFTv2_fwd_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_forward<3>(points, L, table, family, true);
}
void kmh_FFTv2_fwd_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_forward<5>(points, L, table, family, false);
}
void kmh_FFTv2_fwd_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_forward<5>(points, L, table, family, true);
}
void kmh_FFTv2_inv_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<3>(points, nullptr, odd_operation::inverse, L, table, family, true);
}
void kmh_FFTv2_inv_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<5>(points, nullptr, odd_operation::inverse, L, table, family, false);
}
void kmh_FFTv2_inv_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<5>(points, nullptr, odd_operation::inverse, L, table, family, true);
}
void kmh_FFTv2_sqr_r3neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<3>(points, nullptr, odd_operation::square, L, table, family, true);
}
void kmh_FFTv2_sqr_r5cyc_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<5>(points, nullptr, odd_operation::square, L, table, family, false);
}
void kmh_FFTv2_sqr_r5neg_AVX(double* points, std::int32_t L, const twiddle_set* table, const twiddle_set* family) {
    odd_inverse<5>(points, nullptr, odd_operation::square, L, table, family, true);
}
void kmh_FFTv2_mul_r3neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family) {
    odd_inverse<3>(points, other, odd_operation::multiply, L, table, family, true);
}
void kmh_FFTv2_mul_r5cyc_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family) {
    odd_inverse<5>(points, other, odd_operation::multiply, L, table, family, false);
}
void kmh_FFTv2_mul_r5neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                             const twiddle_set* family) {
    odd_inverse<5>(points, other, odd_operation::multiply, L, table, family, true);
}

}  // namespace km_FFTv2
