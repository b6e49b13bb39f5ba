// The word type of the two-group kernels: 128-bit vectors of two 64-bit lanes.
#pragma once

#include <immintrin.h>

namespace km_FFTv3::kernels {

struct vector128_words {
    using vec = __m128i;
    template <int N>
    static vec srl(vec v) { return _mm_srli_epi64(v, N); }
    template <int N>
    static vec sll(vec v) { return _mm_slli_epi64(v, N); }
    static vec bit_and(vec a, vec b) { return _mm_and_si128(a, b); }
    static vec bit_or(vec a, vec b) { return _mm_or_si128(a, b); }
};

}  // namespace km_FFTv3::kernels
