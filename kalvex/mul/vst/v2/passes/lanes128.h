// The operations of the VSTv2 point arithmetic on 128-bit vectors of two
// points that every build has (SSE2). A build's point_vector.h adds its own
// rounding and quotient estimate.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace km_VSTv2::simd {

struct Lanes128 {
    using V = __m128d;
    static constexpr int lanes = 2;
    static V load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, V x) { _mm_store_pd(p, x); }
    static V set1(double x) { return _mm_set1_pd(x); }
    // A two-lane constant vector of a record.
    static V pair(const double* p) { return _mm_load_pd(p); }
    static V bits(uint64_t pattern) { return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(pattern))); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V mask(V a, V m) { return _mm_and_pd(a, m); }
    static V lower_pairs(V a, V b) { return _mm_unpacklo_pd(a, b); }
    static V upper_pairs(V a, V b) { return _mm_unpackhi_pd(a, b); }
    // The radix-len groups of the block kernels (len vectors each): one
    // group per vector at this width.
    static constexpr int groups = 1;
    static V load_groups(const double* p, std::size_t) { return load(p); }
    static void store_groups(double* p, std::size_t, V x) { store(p, x); }
    // The first group's lanes from `chosen`, when that group is even.
    static V even_group(V chosen, V other, bool even) { return even ? chosen : other; }
    // fl(fl(w_q * x) + bias): two roundings.
    static V quotient(V w_q, V x, V bias) { return _mm_add_pd(_mm_mul_pd(w_q, x), bias); }
};

}  // namespace km_VSTv2::simd
