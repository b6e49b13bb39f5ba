// The power-of-two drivers of the four-lane set: radix-4 splits down to the
// leaves. A split of 2^L points sees four quarters of q = 2^(L-2) points and
// handles one block of every quarter per step; cyclic splits read level L of
// family 1 (w_j), negacyclic splits level L + 1 (v_j and v_(j+q)).
//
// Cut-offs: 16 and 32 points are the leaves; 64 points are one split and four
// 16-point leaves, the split's parts still in cache.
#include "kalvex/mul/fft/avx/four_lanes.h"

namespace km_FFTv2 {
namespace {

using namespace four_lane;

constexpr std::int32_t driver_leaf16_level = 4;
constexpr std::int32_t driver_leaf32_level = 5;

std::size_t driver_quarter_blocks(std::int32_t L) { return std::size_t{1} << (L - 4); }

// Part p of a split, q = 2^(L-2) points each.
double* driver_part(double* points, std::int32_t L, int p) {
    return points + static_cast<std::size_t>(p) * block_doubles * driver_quarter_blocks(L);
}
const double* driver_part(const double* points, std::int32_t L, int p) {
    return points == nullptr ? nullptr : points + static_cast<std::size_t>(p) * block_doubles * driver_quarter_blocks(L);
}

// One pass over the four quarters: butterfly(x0, x1, x2, x3, b) on block b
// of every quarter, in place.
template <typename Butterfly>
void driver_sweep(double* points, std::int32_t L, Butterfly butterfly) {
    const std::size_t Q = driver_quarter_blocks(L);
    double* a[4] = {points, points + block_doubles * Q, points + 2 * block_doubles * Q,
                    points + 3 * block_doubles * Q};
    for (std::size_t b = 0; b < Q; ++b) {
        cvec x0 = load_block(a[0], b), x1 = load_block(a[1], b), x2 = load_block(a[2], b), x3 = load_block(a[3], b);
        butterfly(x0, x1, x2, x3, b);
        store_block(a[0], b, x0);
        store_block(a[1], b, x1);
        store_block(a[2], b, x2);
        store_block(a[3], b, x3);
    }
}

// The split of 2^L points, forward or inverse.
void driver_split(double* points, std::int32_t L, const twiddle_set* table, bool negacyclic, bool inverse) {
    const std::size_t Q = driver_quarter_blocks(L);
    if (negacyclic) {
        const double* row = level_row(table, L + 1);
        driver_sweep(points, L, [row, Q, inverse](cvec& x0, cvec& x1, cvec& x2, cvec& x3, std::size_t b) {
            const cvec vj = load_block(row, b);
            const cvec vq = load_block(row, b + Q);
            inverse ? inverse_negacyclic_split(x0, x1, x2, x3, vj, vq) : forward_negacyclic_split(x0, x1, x2, x3, vj, vq);
        });
    } else {
        const double* row = level_row(table, L);
        driver_sweep(points, L, [row, inverse](cvec& x0, cvec& x1, cvec& x2, cvec& x3, std::size_t b) {
            const cvec w = load_block(row, b);
            inverse ? inverse_cyclic_split(x0, x1, x2, x3, w) : forward_cyclic_split(x0, x1, x2, x3, w);
        });
    }
}

// The kinds of the four parts: a cyclic split leaves parts 0, 2, 3 cyclic and
// part 1 negacyclic; a negacyclic split leaves parts 1 and 3 negacyclic.
bool driver_part_negacyclic(bool negacyclic, int p) { return p == 1 || (negacyclic && p == 3); }

void driver_forward(double* points, std::int32_t L, const twiddle_set* table, bool negacyclic) {
    if (L == driver_leaf16_level) {
        negacyclic ? kmh_FFTv2_fwd16_neg_AVX(points, table) : kmh_FFTv2_fwd16_cyc_AVX(points, table);
        return;
    }
    if (L == driver_leaf32_level) {
        negacyclic ? kmh_FFTv2_fwd32_neg_AVX(points, table) : kmh_FFTv2_fwd32_cyc_AVX(points, table);
        return;
    }
    driver_split(points, L, table, negacyclic, false);
    for (int p = 0; p < 4; ++p) {
        driver_forward(driver_part(points, L, p), L - 2, table, driver_part_negacyclic(negacyclic, p));
    }
}

// The inverse side of one operation: the pointwise step happens in the leaves
// (or on the whole 64 points before their schedule), so it is done once per
// value, on data in cache.
template <typename Pointwise>
void driver_inverse_leaf(double* points, const double* other, std::int32_t L, const twiddle_set* table,
                         bool negacyclic) {
    Pointwise::apply(points, other, std::size_t{1} << (L - 2));
    if (L == driver_leaf16_level) {
        negacyclic ? kmh_FFTv2_inv16_neg_AVX(points, table) : kmh_FFTv2_inv16_cyc_AVX(points, table);
    } else {
        negacyclic ? kmh_FFTv2_inv32_neg_AVX(points, table) : kmh_FFTv2_inv32_cyc_AVX(points, table);
    }
}

template <typename Pointwise>
void driver_inverse(double* points, const double* other, std::int32_t L, const twiddle_set* table, bool negacyclic) {
    if (L <= driver_leaf32_level) {
        driver_inverse_leaf<Pointwise>(points, other, L, table, negacyclic);
        return;
    }
    for (int p = 0; p < 4; ++p) {
        driver_inverse<Pointwise>(driver_part(points, L, p), driver_part(other, L, p), L - 2, table,
                                  driver_part_negacyclic(negacyclic, p));
    }
    driver_split(points, L, table, negacyclic, true);
}

}  // namespace

void kmh_FFTv2_fwd_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_forward(points, L, table, false);
}
void kmh_FFTv2_fwd_neg_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_forward(points, L, table, true);
}
void kmh_FFTv2_inv_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_inverse<no_pointwise>(points, nullptr, L, table, false);
}
void kmh_FFTv2_inv_neg_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_inverse<no_pointwise>(points, nullptr, L, table, true);
}
void kmh_FFTv2_sqr_cyc_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_inverse<square_pointwise>(points, nullptr, L, table, false);
}
void kmh_FFTv2_sqr_neg_AVX(double* points, std::int32_t L, const twiddle_set* table) {
    driver_inverse<square_pointwise>(points, nullptr, L, table, true);
}
void kmh_FFTv2_mul_cyc_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table) {
    driver_inverse<multiply_pointwise>(points, other, L, table, false);
}
void kmh_FFTv2_mul_neg_AVX(double* points, const double* other, std::int32_t L, const twiddle_set* table) {
    driver_inverse<multiply_pointwise>(points, other, L, table, true);
}

}  // namespace km_FFTv2
