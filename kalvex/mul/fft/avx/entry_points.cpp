// The FFT entry points of the AVX build (fft/drivers.h): the first forward
// pass and the last inverse pass on the four-lane layout, around the kernels
// of this folder.
//
// The N integer points are four quarters of N/4. Complex point j of the
// transform is z_j = x_j + i x_(j+n) (n = N/2), weighted by v_j = e^(i pi j/N);
// the first pass folds z_j v_j with z_(j+n/2) v_(j+n/2) into a cyclic first
// half (sum) and a negacyclic second half (difference), and the last pass
// undoes that, scales by 2/N, rounds and carries.
#include <bit>

#include "kalvex/mul/fft/avx/four_lanes.h"
#include "kalvex/mul/fft/drivers.h"
#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_FFTv2 {
namespace {

using namespace four_lane;

// Smallest k (N = 2^k, 3 * 2^(k-1) or 5 * 2^(k-2)) of each family. The odd
// passes read level L - 1 of their family and level 4 is the lowest built, so
// L = k - 3 (factor 3) and L = k - 4 (factor 5) must reach 5: below that the
// passes would read a level that does not exist.
constexpr int entry_least_k_f1 = 6;
constexpr int entry_least_k_f3 = 8;
constexpr int entry_least_k_f5 = 9;

struct entry_shape {
    int factor;
    int k;
    std::size_t N;
    const twiddle_set* families;  // factors 1, 3, 5 (7 unused)
    const twiddle_set* family() const { return &families[factor == 1 ? 0 : factor == 3 ? 1 : 2]; }
    // Weights: level log2(2N/m) of the family, n entries.
    const double* weights() const { return level_row(family(), factor == 1 ? k + 1 : factor == 3 ? k : k - 1); }
    std::size_t half_points() const { return N / 4; }
};

entry_shape entry_checked_shape(int code, const void* table) {
    const entry_shape shape{code_odd_factor(code), code >> 2, code_length(code),
                            static_cast<const twiddle_set*>(table)};
    bool ok = table != nullptr;
    if (ok) {
        const std::int32_t d1 = shape.families[0].depth;
        switch (code & 3) {
            case 0: ok = shape.k >= entry_least_k_f1 && shape.k + 1 <= d1; break;
            case 2: ok = shape.k >= entry_least_k_f3 && shape.k - 2 <= d1 && shape.k <= shape.families[1].depth; break;
            case 1:
                ok = shape.k >= entry_least_k_f5 && shape.k - 3 <= d1 && shape.k - 1 <= shape.families[2].depth;
                break;
            default: ok = false; break;  // no table yields the factor 7
        }
    }
    if (!ok) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    return shape;
}

cvec entry_load_points(const std::int32_t* re, const std::int32_t* im) {
    const __m256d real = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(re)));
    const __m256d imag =
        im == nullptr ? _mm256_setzero_pd() : _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(im)));
    return {real, imag};
}

void entry_first_pass(const std::int32_t* points, double* spectrum, const entry_shape& shape, bool half) {
    const std::size_t quarter = shape.N / 4;
    const std::size_t half_blocks = quarter / 4;
    const double* weights = shape.weights();
    double* second = spectrum + block_doubles * half_blocks;
    for (std::size_t b = 0; b < half_blocks; ++b) {
        const std::size_t j = 4 * b;
        const cvec low = mul(entry_load_points(points + j, half ? nullptr : points + 2 * quarter + j),
                             load_block(weights, b));
        const cvec high = mul(entry_load_points(points + quarter + j, half ? nullptr : points + 3 * quarter + j),
                              load_block(weights, b + half_blocks));
        store_block(spectrum, b, low + high);
        store_block(second, b, low - high);
    }
}

void entry_forward(const std::int32_t* points, double* spectrum, int code, const void* table, bool half) {
    const entry_shape shape = entry_checked_shape(code, table);
    entry_first_pass(points, spectrum, shape, half);
    double* second = spectrum + 2 * shape.half_points();
    const twiddle_set* t1 = &shape.families[0];
    switch (shape.factor) {
        case 1:
            kmh_FFTv2_fwd_cyc_AVX(spectrum, shape.k - 2, t1);
            kmh_FFTv2_fwd_neg_AVX(second, shape.k - 2, t1);
            break;
        case 3: {
            const std::int32_t L = shape.k - 3;
            kmh_FFTv2_r3cyc_forward_pass_AVX(spectrum, L, shape.family());
            for (int p = 0; p < 3; ++p) kmh_FFTv2_fwd_cyc_AVX(spectrum + (std::size_t{2} << L) * p, L, t1);
            kmh_FFTv2_fwd_r3neg_AVX(second, L, t1, shape.family());
            break;
        }
        default:
            kmh_FFTv2_fwd_r5cyc_AVX(spectrum, shape.k - 4, t1, shape.family());
            kmh_FFTv2_fwd_r5neg_AVX(second, shape.k - 4, t1, shape.family());
            break;
    }
}

enum class entry_operation { inverse, square, multiply };

// The kernels of one operation on both halves (other at the same offsets).
void entry_kernels(double* spectrum, const double* other, entry_operation operation, const entry_shape& shape) {
    const std::size_t half_doubles = 2 * shape.half_points();
    double* second = spectrum + half_doubles;
    const double* other_second = other == nullptr ? nullptr : other + half_doubles;
    const twiddle_set* t1 = &shape.families[0];
    const twiddle_set* family = shape.family();
    switch (shape.factor) {
        case 1: {
            const std::int32_t L = shape.k - 2;
            switch (operation) {
                case entry_operation::inverse:
                    kmh_FFTv2_inv_cyc_AVX(spectrum, L, t1);
                    kmh_FFTv2_inv_neg_AVX(second, L, t1);
                    break;
                case entry_operation::square:
                    kmh_FFTv2_sqr_cyc_AVX(spectrum, L, t1);
                    kmh_FFTv2_sqr_neg_AVX(second, L, t1);
                    break;
                case entry_operation::multiply:
                    kmh_FFTv2_mul_cyc_AVX(spectrum, other, L, t1);
                    kmh_FFTv2_mul_neg_AVX(second, other_second, L, t1);
                    break;
            }
            break;
        }
        case 3: {
            const std::int32_t L = shape.k - 3;
            const std::size_t third = std::size_t{2} << L;
            for (int p = 0; p < 3; ++p) {
                double* part = spectrum + third * static_cast<std::size_t>(p);
                switch (operation) {
                    case entry_operation::inverse: kmh_FFTv2_inv_cyc_AVX(part, L, t1); break;
                    case entry_operation::square: kmh_FFTv2_sqr_cyc_AVX(part, L, t1); break;
                    case entry_operation::multiply:
                        kmh_FFTv2_mul_cyc_AVX(part, other + third * static_cast<std::size_t>(p), L, t1);
                        break;
                }
            }
            kmh_FFTv2_r3cyc_inverse_pass_AVX(spectrum, L, family);
            switch (operation) {
                case entry_operation::inverse: kmh_FFTv2_inv_r3neg_AVX(second, L, t1, family); break;
                case entry_operation::square: kmh_FFTv2_sqr_r3neg_AVX(second, L, t1, family); break;
                case entry_operation::multiply: kmh_FFTv2_mul_r3neg_AVX(second, other_second, L, t1, family); break;
            }
            break;
        }
        default: {
            const std::int32_t L = shape.k - 4;
            switch (operation) {
                case entry_operation::inverse:
                    kmh_FFTv2_inv_r5cyc_AVX(spectrum, L, t1, family);
                    kmh_FFTv2_inv_r5neg_AVX(second, L, t1, family);
                    break;
                case entry_operation::square:
                    kmh_FFTv2_sqr_r5cyc_AVX(spectrum, L, t1, family);
                    kmh_FFTv2_sqr_r5neg_AVX(second, L, t1, family);
                    break;
                case entry_operation::multiply:
                    kmh_FFTv2_mul_r5cyc_AVX(spectrum, other, L, t1, family);
                    kmh_FFTv2_mul_r5neg_AVX(second, other_second, L, t1, family);
                    break;
            }
            break;
        }
    }
}

// Adding 1.5 * 2^52 leaves 2^51 plus the nearest integer in the low 52 bits,
// for any value of magnitude below 2^51, negative ones included.
constexpr double entry_rounding_bias = 6755399441055744.0;  // 1.5 * 2^52
constexpr std::int64_t entry_rounding_offset = std::int64_t{1} << 51;
constexpr std::uint64_t entry_low_52_bits = (std::uint64_t{1} << 52) - 1;

// Adds the carry from the first point on until it dies out; returns what is
// left past end. Arithmetic shifts keep every point in [0, 2^b).
std::int64_t entry_propagate(std::int32_t* first, std::int32_t* end, std::int64_t carry, int b, std::int64_t mask) {
    for (std::int32_t* p = first; p != end && carry != 0; ++p) {
        const std::int64_t sum = *p + carry;
        *p = static_cast<std::int32_t>(sum & mask);
        carry = sum >> b;
    }
    return carry;
}

// Unweights, scales, rounds and carries; returns the carry out of the top.
std::int64_t entry_last_pass(std::int32_t* points, const double* spectrum, const entry_shape& shape, int b) {
    const std::size_t quarter = shape.N / 4;
    const std::size_t half_blocks = quarter / 4;
    const double* weights = shape.weights();
    const double* second = spectrum + block_doubles * half_blocks;
    const __m256d scale_by = splat(2.0 / static_cast<double>(shape.N));
    const __m256d bias = splat(entry_rounding_bias);
    const std::int64_t mask = (std::int64_t{1} << b) - 1;
    std::int32_t* quarters[4] = {points, points + quarter, points + 2 * quarter, points + 3 * quarter};
    // One carry chain per quarter, side by side; joined after the sweep.
    std::int64_t carry[4] = {0, 0, 0, 0};
    alignas(32) double biased[4][4];
    for (std::size_t block = 0; block < half_blocks; ++block) {
        const cvec first_half = load_block(spectrum, block);
        const cvec second_half = load_block(second, block);
        const cvec u = scale(mul_conj(first_half + second_half, load_block(weights, block)), scale_by);
        const cvec d = scale(mul_conj(first_half - second_half, load_block(weights, block + half_blocks)), scale_by);
        _mm256_store_pd(biased[0], _mm256_add_pd(u.re, bias));
        _mm256_store_pd(biased[1], _mm256_add_pd(d.re, bias));
        _mm256_store_pd(biased[2], _mm256_add_pd(u.im, bias));
        _mm256_store_pd(biased[3], _mm256_add_pd(d.im, bias));
        // Lane by lane across the quarters: the four chains are independent,
        // so their steps overlap.
        for (int lane = 0; lane < 4; ++lane) {
            for (int q = 0; q < 4; ++q) {
                const std::int64_t rounded =
                    static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(biased[q][lane]) & entry_low_52_bits) -
                    entry_rounding_offset;
                const std::int64_t sum = rounded + carry[q];
                quarters[q][4 * block + static_cast<std::size_t>(lane)] = static_cast<std::int32_t>(sum & mask);
                carry[q] = sum >> b;
            }
        }
    }
    std::int64_t left = carry[0];
    for (int q = 1; q < 4; ++q) {
        left = entry_propagate(quarters[q], quarters[q] + quarter, left, b, mask) + carry[q];
    }
    return left;
}

std::int64_t entry_inverse(std::int32_t* points, double* spectrum, const double* other, entry_operation operation,
                           int code, int b, const void* table, entry_shape& shape) {
    shape = entry_checked_shape(code, table);
    entry_kernels(spectrum, other, operation, shape);
    return entry_last_pass(points, spectrum, shape, b);
}

// The product modulo B^N + 1: the carry out of the top comes back negated at
// the bottom, and once more through wrap_carry if that overflows too.
std::uint32_t entry_wrap(std::int32_t* points, const entry_shape& shape, int b, std::int64_t top) {
    const std::int64_t mask = (std::int64_t{1} << b) - 1;
    std::int32_t* end = points + shape.N;
    const std::int64_t left = entry_propagate(points, end, -top, b, mask);
    if (left == 0) {
        return 0;
    }
    return wrap_carry(points, end, left, b, static_cast<std::uint32_t>(mask));
}

}  // namespace

void forward(const std::int32_t* points, double* spectrum, int code, const void* table) {
    entry_forward(points, spectrum, code, table, false);
}

void forward_half(const std::int32_t* points, double* spectrum, int code, const void* table) {
    entry_forward(points, spectrum, code, table, true);
}

void inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    entry_shape shape{};
    entry_inverse(points, spectrum, nullptr, entry_operation::inverse, code, b, table, shape);
}

void square_inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    entry_shape shape{};
    entry_inverse(points, spectrum, nullptr, entry_operation::square, code, b, table, shape);
}

void multiply_inverse(std::int32_t* points, double* A, const double* B, int code, int b, const void* table) {
    entry_shape shape{};
    entry_inverse(points, A, B, entry_operation::multiply, code, b, table, shape);
}

std::uint32_t inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    entry_shape shape{};
    const std::int64_t top = entry_inverse(points, spectrum, nullptr, entry_operation::inverse, code, b, table, shape);
    return entry_wrap(points, shape, b, top);
}

std::uint32_t square_inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    entry_shape shape{};
    const std::int64_t top = entry_inverse(points, spectrum, nullptr, entry_operation::square, code, b, table, shape);
    return entry_wrap(points, shape, b, top);
}

std::uint32_t multiply_inverse_fused(std::int32_t* points, double* A, const double* B, int code, int b,
                                     const void* table) {
    entry_shape shape{};
    const std::int64_t top = entry_inverse(points, A, B, entry_operation::multiply, code, b, table, shape);
    return entry_wrap(points, shape, b, top);
}

}  // namespace km_FFTv2
