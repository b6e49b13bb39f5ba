// The operations of the VSTv2 point arithmetic on 256-bit vectors of four
// points (AVX and AVX2 builds), for the sweeps across blocks. Blocks are
// 16-byte aligned only (a block is b/2 + 1 vectors long): unaligned loads.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace km_VSTv2::simd {

struct Lanes256 {
    using V = __m256d;
    static constexpr int lanes = 4;
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V x) { _mm256_storeu_pd(p, x); }
    static V set1(double x) { return _mm256_set1_pd(x); }
    // A two-lane constant vector of a record, in both halves.
    static V pair(const double* p) { return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)); }
    static V bits(uint64_t pattern) {
        return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(pattern)));
    }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V mask(V a, V m) { return _mm256_and_pd(a, m); }
    // The pair stages of the block kernels, two vectors at a time: the
    // lower 128-bit halves of a and b side by side, the upper halves, and
    // the even and odd points of each half.
    static V lower_halves(V a, V b) { return _mm256_permute2f128_pd(a, b, 0x20); }
    static V upper_halves(V a, V b) { return _mm256_permute2f128_pd(a, b, 0x31); }
    static V lower_pairs(V a, V b) { return _mm256_unpacklo_pd(a, b); }
    static V upper_pairs(V a, V b) { return _mm256_unpackhi_pd(a, b); }
    // The radix-len groups of the block kernels: vector m of an even group
    // in the lower half, of the next (odd) group in the upper half.
    static constexpr int groups = 2;
    static V load_groups(const double* p, std::size_t group_doubles) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p)), _mm_load_pd(p + group_doubles), 1);
    }
    static void store_groups(double* p, std::size_t group_doubles, V x) {
        _mm_store_pd(p, _mm256_castpd256_pd128(x));
        _mm_store_pd(p + group_doubles, _mm256_extractf128_pd(x, 1));
    }
    // The even group's lanes from `chosen`, the odd group's from `other`.
    static V even_group(V chosen, V other, bool) { return _mm256_blend_pd(chosen, other, 0xC); }
    static V round(V x) { return _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static V quotient(V w_q, V x, V bias) { return _mm256_add_pd(_mm256_mul_pd(w_q, x), bias); }
};

}  // namespace km_VSTv2::simd
