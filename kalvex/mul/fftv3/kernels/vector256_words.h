// The word type of the eight-group kernels: 256-bit vectors of four 64-bit
// lanes, each lane an independent word stream. AVX2 build only.
#pragma once

#include <immintrin.h>

namespace km_FFTv3::kernels {

struct vector256_words {
    using vec = __m256i;
    template <int N>
    static vec srl(vec v) { return _mm256_srli_epi64(v, N); }
    template <int N>
    static vec sll(vec v) { return _mm256_slli_epi64(v, N); }
    static vec bit_and(vec a, vec b) { return _mm256_and_si256(a, b); }
    static vec bit_or(vec a, vec b) { return _mm256_or_si256(a, b); }
};

}  // namespace km_FFTv3::kernels
