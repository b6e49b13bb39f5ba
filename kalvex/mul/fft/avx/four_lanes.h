// Four-lane complex arithmetic on point blocks, shared by the kernels of this
// folder only. A block is four consecutive points: their four real parts,
// then their four imaginary parts, so one vector holds the same part of four
// points. Every operation is spelled out with separate products and sums in a
// fixed grouping: the transforms round back to exact integers only while no
// product is fused into a sum or a sum reassociated (-ffp-contract=off, never
// -ffast-math).
//
// Loads and stores tolerate 16-byte alignment: the table memory and the
// buffers this folder allocates are 32-byte aligned, but the product memory
// that callers carve out of their own work areas is only promised 16 bytes.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kalvex/mul/fft/avx/transforms.h"

namespace km_FFTv2::four_lane {

inline constexpr std::size_t block_doubles = 8;

// Four points: their real parts in one vector, their imaginary parts in another.
struct cvec {
    __m256d re;
    __m256d im;
};

inline cvec load(const double* block) { return {_mm256_loadu_pd(block), _mm256_loadu_pd(block + 4)}; }
inline void store(double* block, cvec z) {
    _mm256_storeu_pd(block, z.re);
    _mm256_storeu_pd(block + 4, z.im);
}
// Block b of a buffer or of a twiddle row (rows use the point layout).
inline cvec load_block(const double* base, std::size_t b) { return load(base + block_doubles * b); }
inline void store_block(double* base, std::size_t b, cvec z) { store(base + block_doubles * b, z); }

inline cvec operator+(cvec a, cvec b) { return {_mm256_add_pd(a.re, b.re), _mm256_add_pd(a.im, b.im)}; }
inline cvec operator-(cvec a, cvec b) { return {_mm256_sub_pd(a.re, b.re), _mm256_sub_pd(a.im, b.im)}; }
// A real factor scales both parts alike.
inline cvec scale(cvec z, __m256d k) { return {_mm256_mul_pd(z.re, k), _mm256_mul_pd(z.im, k)}; }
inline __m256d splat(double v) { return _mm256_set1_pd(v); }

// z * w
inline cvec mul(cvec z, cvec w) {
    return {_mm256_sub_pd(_mm256_mul_pd(z.re, w.re), _mm256_mul_pd(z.im, w.im)),
            _mm256_add_pd(_mm256_mul_pd(z.im, w.re), _mm256_mul_pd(z.re, w.im))};
}
// z * conj(w)
inline cvec mul_conj(cvec z, cvec w) {
    return {_mm256_add_pd(_mm256_mul_pd(z.re, w.re), _mm256_mul_pd(z.im, w.im)),
            _mm256_sub_pd(_mm256_mul_pd(z.im, w.re), _mm256_mul_pd(z.re, w.im))};
}
inline __m256d negate(__m256d v) { return _mm256_xor_pd(v, _mm256_set1_pd(-0.0)); }
inline cvec conj(cvec z) { return {z.re, negate(z.im)}; }
// Multiplications by i and -i exchange the parts and flip one sign.
inline cvec times_i(cvec z) { return {negate(z.im), z.re}; }
inline cvec times_minus_i(cvec z) { return {z.im, negate(z.re)}; }
// u + i*v and u - i*v without forming i*v.
inline cvec add_i(cvec u, cvec v) { return {_mm256_sub_pd(u.re, v.im), _mm256_add_pd(u.im, v.re)}; }
inline cvec sub_i(cvec u, cvec v) { return {_mm256_add_pd(u.re, v.im), _mm256_sub_pd(u.im, v.re)}; }

inline cvec square(cvec z) {
    const __m256d cross = _mm256_mul_pd(z.re, z.im);
    return {_mm256_sub_pd(_mm256_mul_pd(z.re, z.re), _mm256_mul_pd(z.im, z.im)), _mm256_add_pd(cross, cross)};
}

// The pointwise step that square and multiply kernels take before their
// inverse work; done block by block on data already in cache.
struct no_pointwise {
    static void apply(double*, const double*, std::size_t) {}
};
struct square_pointwise {
    static void apply(double* points, const double*, std::size_t blocks) {
        for (std::size_t b = 0; b < blocks; ++b) store_block(points, b, square(load_block(points, b)));
    }
};
struct multiply_pointwise {
    static void apply(double* points, const double* other, std::size_t blocks) {
        for (std::size_t b = 0; b < blocks; ++b) store_block(points, b, mul(load_block(points, b), load_block(other, b)));
    }
};

// Four roots e^(2 pi i d / M), d = first .. first + 3, from a level that
// stores the quarter circle (quarter = M / 4 entries, a multiple of four, so
// the four never straddle a quadrant): the stored block turned by as many
// quarter turns as the quadrant.
inline cvec circle_block(const double* row, std::size_t quarter, std::size_t first) {
    const std::size_t quadrant = first / quarter;
    cvec root = load_block(row, (first - quadrant * quarter) / 4);
    for (std::size_t q = 0; q < quadrant; ++q) root = times_i(root);
    return root;
}

// Level j of a family header (null below level 4 and above the depth).
inline const double* level_row(const twiddle_set* family, int level) { return family->rows[level]; }

// 4x4 transposes of the real and of the imaginary vectors: lane l of output
// v is lane v of input l.
[[gnu::always_inline]] inline void transpose(__m256d& a, __m256d& b, __m256d& c, __m256d& d) {
    const __m256d ab_low = _mm256_unpacklo_pd(a, b);   // a0 b0 a2 b2
    const __m256d ab_high = _mm256_unpackhi_pd(a, b);  // a1 b1 a3 b3
    const __m256d cd_low = _mm256_unpacklo_pd(c, d);   // c0 d0 c2 d2
    const __m256d cd_high = _mm256_unpackhi_pd(c, d);  // c1 d1 c3 d3
    a = _mm256_permute2f128_pd(ab_low, cd_low, 0x20);   // a0 b0 c0 d0
    b = _mm256_permute2f128_pd(ab_high, cd_high, 0x20); // a1 b1 c1 d1
    c = _mm256_permute2f128_pd(ab_low, cd_low, 0x31);   // a2 b2 c2 d2
    d = _mm256_permute2f128_pd(ab_high, cd_high, 0x31); // a3 b3 c3 d3
}
[[gnu::always_inline]] inline void transpose(cvec& a, cvec& b, cvec& c, cvec& d) {
    transpose(a.re, b.re, c.re, d.re);
    transpose(a.im, b.im, c.im, d.im);
}

// ---- Radix-4 butterflies of the splits (Part of every driver and leaf) ----
// Forward cyclic: the reductions modulo t^q - 1, t^q + 1, t^q - i, t^q + i,
// the last two turned by w_j and its conjugate.
inline void forward_cyclic_split(cvec& a0, cvec& a1, cvec& a2, cvec& a3, cvec w) {
    const cvec sum02 = a0 + a2;
    const cvec dif02 = a0 - a2;
    const cvec sum13 = a1 + a3;
    const cvec dif13 = a1 - a3;
    a0 = sum02 + sum13;
    a1 = sum02 - sum13;
    a2 = mul(add_i(dif02, dif13), w);
    a3 = mul_conj(sub_i(dif02, dif13), w);
}
// Forward negacyclic: modulo t^(n/2) - i and t^(n/2) + i, each split once more
// with v_j and v_(j+q).
inline void forward_negacyclic_split(cvec& a0, cvec& a1, cvec& a2, cvec& a3, cvec vj, cvec vq) {
    const cvec x = mul(add_i(a0, a2), vj);
    const cvec y = mul(add_i(a1, a3), vq);
    const cvec xc = mul_conj(sub_i(a0, a2), vj);
    const cvec yc = mul_conj(sub_i(a1, a3), vq);
    a0 = x + y;
    a1 = x - y;
    a2 = xc + yc;
    a3 = xc - yc;
}
// Their inverses, each contributing a factor 4.
inline void inverse_cyclic_split(cvec& p0, cvec& p1, cvec& p2, cvec& p3, cvec w) {
    const cvec sum = p0 + p1;
    const cvec dif = p0 - p1;
    const cvec turned2 = mul_conj(p2, w);
    const cvec turned3 = mul(p3, w);
    const cvec c = turned2 + turned3;
    const cvec d = turned2 - turned3;
    p0 = sum + c;
    p2 = sum - c;
    p1 = sub_i(dif, d);
    p3 = add_i(dif, d);
}
inline void inverse_negacyclic_split(cvec& p0, cvec& p1, cvec& p2, cvec& p3, cvec vj, cvec vq) {
    const cvec a = mul_conj(p0 + p1, vj);
    const cvec b = mul_conj(p0 - p1, vq);
    const cvec c = mul(p2 + p3, vj);
    const cvec d = mul(p2 - p3, vq);
    p0 = a + c;
    p2 = times_minus_i(a - c);
    p1 = b + d;
    p3 = times_minus_i(b - d);
}

}  // namespace km_FFTv2::four_lane
