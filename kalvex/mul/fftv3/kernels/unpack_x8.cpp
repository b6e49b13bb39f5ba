// Eight-group input kernels on 256-bit vectors (AVX2 build). A block is eight
// groups of each input; its lower four and upper four groups (half-blocks)
// hold fields at the same bit positions, so the four lanes of one vector carry
// word u of: first input lower, second input lower, first input upper, second
// input upper, and one schedule of immediate shifts serves all four.
#include <immintrin.h>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/vector256_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

template <int B>
void unpack_eight_groups(void* staging, const void* first, const void* second) {
    using P = packing<B>;
    using kernels::vector256_words;
    constexpr int half_block_bytes = 4 * P::group_bytes;
    constexpr int half_block_words = half_block_bytes / 8;  // a multiple of 4 for every packing
    constexpr int pairs = 2 * P::fields;
    const auto* low_in = static_cast<const unsigned char*>(first);
    const auto* high_in = static_cast<const unsigned char*>(second);
    __m256i words[half_block_words];
    kernels::unrolled<half_block_words / 4>([&](auto q) {
        const auto load = [](const unsigned char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); };
        const __m256i low_lower = load(low_in + 32 * q);
        const __m256i low_upper = load(low_in + half_block_bytes + 32 * q);
        const __m256i high_lower = load(high_in + 32 * q);
        const __m256i high_upper = load(high_in + half_block_bytes + 32 * q);
        const __m256i low_01 = _mm256_permute2x128_si256(low_lower, low_upper, 0x20);
        const __m256i low_23 = _mm256_permute2x128_si256(low_lower, low_upper, 0x31);
        const __m256i high_01 = _mm256_permute2x128_si256(high_lower, high_upper, 0x20);
        const __m256i high_23 = _mm256_permute2x128_si256(high_lower, high_upper, 0x31);
        words[4 * q] = _mm256_unpacklo_epi64(low_01, high_01);
        words[4 * q + 1] = _mm256_unpackhi_epi64(low_01, high_01);
        words[4 * q + 2] = _mm256_unpacklo_epi64(low_23, high_23);
        words[4 * q + 3] = _mm256_unpackhi_epi64(low_23, high_23);
    });
    const auto& masks = field_masks[kernel_packing_index(B)];
    const __m256i low_mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.low));
    const __m256i high_mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.high));
    __m256i extracted[pairs];
    kernels::extract_pairs<B, pairs, vector256_words>(words, low_mask, high_mask,
                                                       [&](auto k, __m256i pair) { extracted[k] = pair; });
    // Row m: units 2m and 2m + 1 of the lower half-block; row F + m the same
    // units of the upper half-block.
    auto* rows = static_cast<unsigned char*>(staging);
    kernels::unrolled<P::fields>([&](auto m) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 32 * m),
                           _mm256_permute2x128_si256(extracted[2 * m], extracted[2 * m + 1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 32 * (P::fields + m)),
                           _mm256_permute2x128_si256(extracted[2 * m], extracted[2 * m + 1], 0x31));
    });
}

}  // namespace

#define KM_FFTV3_DEFINE(N)                                                     \
    void unpack_b##N##_x8(void* staging, const void* first, const void* second) { \
        unpack_eight_groups<N>(staging, first, second);                        \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
