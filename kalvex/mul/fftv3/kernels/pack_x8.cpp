// Eight-group output kernels on 256-bit vectors (AVX2 build). Rows m and F + m
// of the integer block give, per field pair, a vector whose four lanes are the
// first output's lower half-block, the second output's lower, the first's
// upper and the second's upper; after packing, 4 x 4 blocks of words are
// transposed back into one 32-byte store per output and half-block.
#include <immintrin.h>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/vector256_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

template <int B>
void pack_eight_groups(const void* staging, void* first, void* second) {
    using P = packing<B>;
    using kernels::vector256_words;
    constexpr int half_block_bytes = 4 * P::group_bytes;
    constexpr int half_block_words = half_block_bytes / 8;
    const auto* rows = static_cast<const unsigned char*>(staging);
    __m256i pairs[2 * P::fields];
    kernels::unrolled<P::fields>([&](auto m) {
        const __m256i lower = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 32 * m));
        const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 32 * (P::fields + m)));
        pairs[2 * m] = _mm256_permute2x128_si256(lower, upper, 0x20);
        pairs[2 * m + 1] = _mm256_permute2x128_si256(lower, upper, 0x31);
    });
    const auto& masks = field_masks[kernel_packing_index(B)];
    const __m256i low_mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.low));
    const __m256i high_mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.high));
    __m256i packed[half_block_words];
    kernels::pack_pairs<B, half_block_words, vector256_words>(pairs, low_mask, high_mask,
                                                               [&](auto i, __m256i word) { packed[i] = word; });
    auto* low_out = static_cast<unsigned char*>(first);
    auto* high_out = static_cast<unsigned char*>(second);
    const auto store = [](unsigned char* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); };
    kernels::unrolled<half_block_words / 4>([&](auto q) {
        const __m256i low_01 = _mm256_unpacklo_epi64(packed[4 * q], packed[4 * q + 1]);
        const __m256i low_23 = _mm256_unpacklo_epi64(packed[4 * q + 2], packed[4 * q + 3]);
        const __m256i high_01 = _mm256_unpackhi_epi64(packed[4 * q], packed[4 * q + 1]);
        const __m256i high_23 = _mm256_unpackhi_epi64(packed[4 * q + 2], packed[4 * q + 3]);
        store(low_out + 32 * q, _mm256_permute2x128_si256(low_01, low_23, 0x20));
        store(low_out + half_block_bytes + 32 * q, _mm256_permute2x128_si256(low_01, low_23, 0x31));
        store(high_out + 32 * q, _mm256_permute2x128_si256(high_01, high_23, 0x20));
        store(high_out + half_block_bytes + 32 * q, _mm256_permute2x128_si256(high_01, high_23, 0x31));
    });
}

}  // namespace

#define KM_FFTV3_DEFINE(N)                                                        \
    void pack_b##N##_x8(const void* staging, void* first, void* second) { \
        pack_eight_groups<N>(staging, first, second);                             \
    }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
