// Two-lane complex arithmetic on pair blocks, shared by the kernels of this
// folder only. Every operation is spelled out with separate products and
// sums in a fixed grouping: the kernels of all builds must give the same
// bits, so nothing may be fused or reassociated.
#pragma once

#include <emmintrin.h>

#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2::kernel {

// Two points: both real parts in one vector, both imaginary parts in the other.
struct cpair {
    __m128d re;
    __m128d im;
};

inline cpair load(const pair_t* p) {
    return {_mm_load_pd(p->real), _mm_load_pd(p->imag)};
}
inline void store(pair_t* p, cpair z) {
    _mm_store_pd(p->real, z.re);
    _mm_store_pd(p->imag, z.im);
}
// Pair b of a twiddle row: cosines of twiddles 2b, 2b+1, then their sines.
inline cpair twiddle(const double* row, std::size_t b) {
    return {_mm_load_pd(row + 4 * b), _mm_load_pd(row + 4 * b + 2)};
}
// A two-lane constant stored twice in a constants area.
inline __m128d constant(const double* at) {
    return _mm_load_pd(at);
}
inline __m128d splat(double v) {
    return _mm_set1_pd(v);
}

inline cpair operator+(cpair a, cpair b) {
    return {a.re + b.re, a.im + b.im};
}
inline cpair operator-(cpair a, cpair b) {
    return {a.re - b.re, a.im - b.im};
}
inline cpair operator-(cpair a) {
    return {-a.re, -a.im};
}
// A real constant scales both parts alike.
inline cpair operator*(__m128d k, cpair z) {
    return {k * z.re, k * z.im};
}

// z * w
inline cpair mul(cpair z, cpair w) {
    return {z.re * w.re - z.im * w.im, z.im * w.re + z.re * w.im};
}
// z * conj(w)
inline cpair mul_conj(cpair z, cpair w) {
    return {z.re * w.re + z.im * w.im, z.im * w.re - z.re * w.im};
}
// Multiplications by i and -i exchange the parts and flip one sign.
inline cpair times_i(cpair z) {
    return {-z.im, z.re};
}
inline cpair times_minus_i(cpair z) {
    return {z.im, -z.re};
}
// u + i*v and u - i*v without forming i*v.
inline cpair add_i(cpair u, cpair v) {
    return {u.re - v.im, u.im + v.re};
}
inline cpair sub_i(cpair u, cpair v) {
    return {u.re + v.im, u.im - v.re};
}
inline cpair square(cpair z) {
    return {z.re * z.re - z.im * z.im, z.re * z.im + z.im * z.re};
}
inline cpair product(cpair z, cpair y) {
    return {z.re * y.re - z.im * y.im, z.re * y.im + z.im * y.re};
}

// The pointwise operations that precede an inverse: applied to a whole block
// before its inverse, they give the same bits as doing them on first load.
inline void square_block(pair_t* points, std::size_t pairs) {
    for (std::size_t b = 0; b < pairs; ++b) {
        store(points + b, square(load(points + b)));
    }
}
inline void multiply_block(pair_t* points, const pair_t* other, std::size_t pairs) {
    for (std::size_t b = 0; b < pairs; ++b) {
        store(points + b, product(load(points + b), load(other + b)));
    }
}

}  // namespace km_FFTv2::kernel
